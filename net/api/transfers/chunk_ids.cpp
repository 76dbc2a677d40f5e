/*
 * Builds and parses a transfer's 32-digit hexadecimal packet IDs: a random 48-bit tag and a 16-bit
 * start number make the first 16 digits, cached in prefix_, and a byte offset makes the last 16.
 * renew bumps the number and rewrites prefix_. write and answerNaming put an offset after a
 * prefix. confirmedLastByte and ofCurrentStart read IDs back against the tag and number held.
 */
#include "chunk_ids.h"

#include "platform/identity.h"

namespace qel {
namespace {

constexpr uint64_t TagMask = (uint64_t{1} << 48) - 1;
constexpr uint32_t MaxStarts = 0xFFFF;
constexpr size_t PrefixDigits = 16;  // tag and (re)start
constexpr size_t IDDigits = 32;
constexpr char Digits[] = "0123456789ABCDEF";

// A new random tag: the halves of a new GUID folded together, so that every
// bit of it counts however the GUID is made.
uint64_t newTag() {
    const platform::Guid guid = platform::newGuid();
    uint64_t folded = 0;
    for (size_t i = 0; i < guid.size(); ++i) {
        // Byte i is XORed in at bits 8*(i%8), so bytes eight apart share a lane; the mask then
        // keeps 48 bits.
        folded ^= uint64_t{guid[i]} << (8 * (i % 8));
    }
    return folded & TagMask;
}

void writeHex(std::string& text, size_t at, uint64_t value, size_t digits) {
    // Digits are written right to left, lowest first, and bits beyond `digits` are dropped: 0x1F
    // with 4 digits gives "001F".
    for (size_t i = digits; i-- > 0; value >>= 4) {
        text[at + i] = Digits[value & 0x0F];
    }
}

// Only upper-case digits pass, matching what writeHex writes; an empty text reads as 0.
std::optional<uint64_t> readHex(std::string_view text) {
    uint64_t value = 0;
    for (const char c : text) {
        value <<= 4;
        if (c >= '0' && c <= '9') {
            value |= static_cast<uint64_t>(c - '0');
        } else if (c >= 'A' && c <= 'F') {
            value |= static_cast<uint64_t>(c - 'A' + 10);
        } else {
            return std::nullopt;
        }
    }
    return value;
}

uint64_t prefixOf(uint64_t tag, uint32_t start) {
    // A 48-bit tag shifted by 16, plus a number up to 0xFFFF, fills exactly the 64 bits of 16 hex
    // digits.
    return (tag << 16) | start;
}

}  // namespace

ChunkIDs::ChunkIDs() : tag_(newTag()), prefix_(PrefixDigits, '0') {
    writeHex(prefix_, 0, prefixOf(tag_, start_), PrefixDigits);
}

bool ChunkIDs::renew() {
    // Stopping at 0xFFFF keeps the number within its four digits, so it never carries into the
    // tag.
    if (start_ == MaxStarts) {
        return false;
    }
    ++start_;
    writeHex(prefix_, 0, prefixOf(tag_, start_), PrefixDigits);
    return true;
}

void ChunkIDs::write(int64_t lastByte, std::string& id) const {
    id.resize(IDDigits);
    id.replace(0, PrefixDigits, prefix_);
    // A negative offset is written as its 64-bit pattern: -1 becomes sixteen F's, which
    // confirmedLastByte reads back as -1.
    writeHex(id, PrefixDigits, static_cast<uint64_t>(lastByte), IDDigits - PrefixDigits);
}

std::optional<int64_t> ChunkIDs::confirmedLastByte(std::string_view confirmationID) const {
    if (confirmationID.size() != IDDigits + 2 || !confirmationID.ends_with("RF")) {
        return std::nullopt;
    }
    const std::optional<uint64_t> prefix = readHex(confirmationID.substr(0, PrefixDigits));
    const std::optional<uint64_t> last =
        readHex(confirmationID.substr(PrefixDigits, IDDigits - PrefixDigits));
    // Any number up to the current one is accepted, so a confirmation of a chunk from an earlier
    // (re)start still counts.
    if (!prefix || !last || (*prefix >> 16) != tag_ || (*prefix & 0xFFFF) > start_) {
        return std::nullopt;
    }
    return static_cast<int64_t>(*last);
}

bool ChunkIDs::ofCurrentStart(std::string_view packetID) const {
    // The digits are written upper-case only: the text compares as the number.
    return packetID.size() == IDDigits && packetID.starts_with(prefix_);
}

std::string answerNaming(std::string_view questionID, int64_t heldThrough) {
    // All 32 characters must be hex digits; only the question's first 16 are kept, and its last 16
    // are replaced by the held byte.
    if (questionID.size() != IDDigits || !readHex(questionID)) {
        return std::string();
    }
    std::string id(questionID);
    writeHex(id, PrefixDigits, static_cast<uint64_t>(heldThrough), IDDigits - PrefixDigits);
    return id;
}

}  // namespace qel
