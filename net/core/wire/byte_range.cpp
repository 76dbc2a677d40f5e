/*
 * Turns range text such as "10-20/100" into three numbers. readRange splits it at the first '-'
 * and the first '/' and converts each trimmed part with rangePart. parseRange runs readRange
 * inside guarded, so a thrown error ends as a null range, and makeRange only stores the values.
 */
#include "byte_range.h"

#include "guarded.h"
#include "numbers.h"

#include "platform/runtime_error.h"

namespace qel {
namespace {

int64_t rangePart(std::string_view text) {
    if (text.empty()) {
        return -1;
    }
    const int64_t value = toInt64(text);
    // An empty part was already turned into -1 above; a written part below 0 throws.
    if (value < 0) {
        throw platform::RuntimeError(platform::rt::InvalidProcedureCall);
    }
    return value;
}

}  // namespace

std::optional<RangeParts> readRange(std::string_view text) {
    const size_t dash = text.find('-');
    const size_t slash = text.find('/');
    // A '/' before the first '-' means the dash sits in the length, as in "5/-1", so the text is
    // refused.
    if (dash == std::string_view::npos || (slash != std::string_view::npos && dash > slash)) {
        throw platform::RuntimeError(platform::rt::InvalidProcedureCall);
    }
    const std::string_view start = trimBlanks(text.substr(0, dash));
    const std::string_view rest = text.substr(dash + 1);
    const size_t restSlash = rest.find('/');
    const std::string_view end = trimBlanks(rest.substr(0, restSlash));
    const std::string_view length = restSlash == std::string_view::npos
                                        ? std::string_view()
                                        : trimBlanks(rest.substr(restSlash + 1));
    // "-" and "-/" give none here; "-5" gives start -1, end 5, length -1.
    if (start.empty() && end.empty() && length.empty()) {
        return std::nullopt;
    }
    return RangeParts{rangePart(start), rangePart(end), rangePart(length)};
}

std::shared_ptr<cXRange> parseRange(std::string_view text) {
    return guarded("", std::shared_ptr<cXRange>(), [text]() -> std::shared_ptr<cXRange> {
        const std::optional<RangeParts> parts = readRange(text);
        return parts ? makeRange(parts->start, parts->end, parts->length) : nullptr;
    });
}

std::shared_ptr<cXRange> makeRange(int64_t lngStart, int64_t lngEnd, int64_t lngLen) {
    auto range = std::make_shared<cXRange>();
    range->lngStart = lngStart;
    range->lngEnd = lngEnd;
    range->lngLen = lngLen;
    return range;
}

}  // namespace qel
