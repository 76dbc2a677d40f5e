#pragma once

#include "platform/identity.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace qel {

// A GUID as 32 upper-case hexadecimal digits: the first 32-bit part, the two
// 16-bit parts, then the last 8 bytes, all zero-padded.
std::string formatGuid(const platform::Guid& guid);

// A new identifier (node, packet, request and connection IDs, keys) from a new GUID.
std::string newID();

// A packet ID in the form of newID, held without an allocation.
class PacketId {
  public:
    static constexpr size_t Digits = 32;
    explicit PacketId(const platform::Guid& bytes);
    std::string_view text() const { return {digits_.data(), digits_.size()}; }

  private:
    std::array<char, Digits> digits_{};
};

// A new packet ID, made without a system call: every packet carries one.
// The first asks the system for a random 128-bit base; each ID after it
// counts its low 64 bits on. So IDs never repeat within a process (for 2^64
// of them), and those of other nodes and of other runs differ by their
// random bases, as duplicate suppression needs.
PacketId newPacketID();

}  // namespace qel
