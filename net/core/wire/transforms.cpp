/*
 * Transforms packet bodies in place: a repeating-key XOR, and zlib compression and inflation. Each
 * function returns a WireStatus instead of raising an error. A function replaces the body only
 * after its step has succeeded, so a failure leaves the body as it was. BodyCompressor first
 * chooses a level with levelFor, then deflates with one of its two kept deflaters. decompressData
 * checks the claimed length against its limits before any inflation.
 */
#include "transforms.h"

#include "byte_entropy.h"
#include "input_limits.h"

#include "platform/runtime_error.h"
#include "platform/zlib_stream.h"

#include <algorithm>

namespace qel {
namespace {

WireStatus invalid(std::string description) {
    return WireStatus::failure(platform::rt::InvalidProcedureCall, std::move(description));
}

}  // namespace

WireStatus encryptData(std::string& data, std::string_view key) {
    if (key.empty()) {
        return invalid("Cannot encrypt with an empty key");
    }
    size_t k = 0;
    for (char& byte : data) {
        byte = static_cast<char>(byte ^ key[k]);
        // Wraps the key index, so a 3-byte key is used at positions 0, 1, 2, 0, 1 and so on.
        k = k + 1 == key.size() ? 0 : k + 1;
    }
    return {};
}

WireStatus compressData(std::string& data, int level) {
    if (data.empty()) {
        return invalid("Cannot compress an empty body");
    }
    std::optional<std::string> compressed = platform::zlib::compress(data, level);
    if (!compressed) {
        return invalid("Compression failed");
    }
    data = std::move(*compressed);
    return {};
}

std::optional<int> BodyCompressor::levelFor(std::string_view body) {
    // Small bodies skip the entropy sample and always take level 9.
    if (body.size() <= SmallBodyBytes) {
        return 9;
    }
    // Far cheaper than deflating a sample, which is slowest on exactly the
    // data that does not shrink.
    constexpr uint64_t IncompressibleBits = byte_entropy::bitsPerByte(7, 1);  // 7.5
    if (byte_entropy::sampledEntropy(body) >= IncompressibleBits) {
        return std::nullopt;
    }
    return 1;
}

WireStatus BodyCompressor::compress(std::string& body, bool& compressed) {
    // Cleared first, so every early return reports false.
    compressed = false;
    if (body.empty()) {
        return invalid("Cannot compress an empty body");
    }
    const std::optional<int> level = levelFor(body);
    if (!level) {
        return {};
    }
    // Level 1 selects the fast deflater; the only other level levelFor returns is 9, which selects
    // small_.
    if (!(*level == 1 ? fast_ : small_).compressInPlace(body)) {
        return invalid("Compression failed");
    }
    compressed = true;
    return {};
}

WireStatus decompressData(std::string& data, int64_t originalLength, int64_t maxLength) {
    platform::zlib::Inflater inflater;
    return decompressData(inflater, data, originalLength, maxLength);
}

WireStatus decompressData(platform::zlib::Inflater& inflater, std::string& data,
                          int64_t originalLength, int64_t maxLength) {
    // Uses the tighter of the caller's cap and the global cap. For example, with maxLength 1000, a
    // claimed 5000 is refused as a skipped body before anything is allocated.
    if (!data.empty() && originalLength > std::min(maxLength, limits::MaxDecompressedBytes)) {
        return WireError{platform::rt::OutOfMemory,
                         "Packet dropped: a body inflating to " + std::to_string(originalLength) +
                             " bytes is skipped",
                         platform::Refusal::BodySkipped};
    }
    // A length of 0 with non-empty data passes this check and is left for inflateExactly to judge.
    if (data.empty() || originalLength < 0) {
        return invalid("Cannot decompress body: Original-Length " + std::to_string(originalLength) +
                       " for " + std::to_string(data.size()) + " bytes");
    }
    std::optional<std::string> inflated = inflater.inflateExactly(data, originalLength);
    if (!inflated) {
        return invalid("Cannot decompress body to its Original-Length " +
                       std::to_string(originalLength));
    }
    data = std::move(*inflated);
    return {};
}

}  // namespace qel
