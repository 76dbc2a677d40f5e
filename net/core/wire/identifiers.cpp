#include "identifiers.h"

namespace qel {
namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

// The random base of this process's packet IDs and how many it has made.
struct PacketIdSequence {
    platform::Guid base = platform::newGuid();
    uint64_t made = 0;
};

}  // namespace

std::string formatGuid(const platform::Guid& guid) {
    return std::string(PacketId(guid).text());
}

std::string newID() {
    return formatGuid(platform::newGuid());
}

PacketId::PacketId(const platform::Guid& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
        digits_[2 * i] = HexDigits[bytes[i] >> 4];
        digits_[2 * i + 1] = HexDigits[bytes[i] & 0x0F];
    }
}

PacketId newPacketID() {
    static PacketIdSequence sequence;
    platform::Guid id = sequence.base;
    // The low 8 bytes, big-endian, plus the count (wrapping).
    uint64_t low = 0;
    for (size_t i = 8; i < id.size(); ++i) {
        low = low << 8 | id[i];
    }
    low += sequence.made++;
    for (size_t i = id.size(); i-- > 8;) {
        id[i] = static_cast<uint8_t>(low);
        low >>= 8;
    }
    return PacketId(id);
}

}  // namespace qel
