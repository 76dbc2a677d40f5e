/*
 * Turns a request's cXRange into the inclusive span served of a file, writes the Range and
 * Content-Range texts, and bounds a configured chunk size; each function works from its arguments
 * alone.
 */
#include "transfer_range.h"

#include <algorithm>
#include <charconv>

namespace qel {

std::optional<ByteSpan> servedSpan(const cXRange* requested, int64_t size) {
    // For a file of size 0 this is -1, so a request with no range returns {0, -1}: empty, but
    // returned before the emptiness check.
    const int64_t lastByte = size - 1;
    if (requested == nullptr || (requested->lngStart < 0 && requested->lngEnd < 0)) {
        return ByteSpan{0, lastByte};
    }
    // For size 100: "-150" gives {0, 99}, "50-" gives {50, 99}, and "120-" gives {120, 99}, which
    // is empty and refused.
    ByteSpan span{std::max<int64_t>(requested->lngStart, 0), lastByte};
    if (requested->lngEnd >= 0) {
        span.last = std::min(requested->lngEnd, lastByte);
    }
    if (span.empty()) {
        return std::nullopt;
    }
    return span;
}

std::string rangeText(const cXRange& range) {
    std::string text = range.lngStart >= 0 ? std::to_string(range.lngStart) + "-" : "-";
    if (range.lngEnd >= 0) {
        text += std::to_string(range.lngEnd);
    }
    return text;
}

ContentRangeText::ContentRangeText(int64_t first, int64_t last, int64_t size) {
    char* at = text_.data();
    char* const end = text_.data() + text_.size();
    at = std::to_chars(at, end, first).ptr;
    *at++ = '-';
    at = std::to_chars(at, end, last).ptr;
    *at++ = '/';
    at = std::to_chars(at, end, size).ptr;
    length_ = static_cast<size_t>(at - text_.data());
}

int64_t chunkSizeFor(int64_t configured) {
    // For example, 100 becomes 1024, and 32 MiB becomes 16 MiB.
    if (configured <= 0) {
        return DefaultChunkSize;
    }
    return std::clamp(configured, MinChunkSize, MaxChunkSize);
}

}  // namespace qel
