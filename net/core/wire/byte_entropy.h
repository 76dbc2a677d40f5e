#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// Whether a body looks incompressible, judged by the entropy of the bytes of
// a few slices of it, in integer arithmetic alone: the test runs for every
// chunk of a file, and calls into the maths library there cost more than the
// rest of the chunk's way out once a GUI library has used the wide vector
// registers.
namespace qel::byte_entropy {

// The bytes sampled: this many from the start, the middle and the end.
inline constexpr size_t SliceBytes = 256;
inline constexpr size_t SampledBytes = 3 * SliceBytes;
// Fractional bits of the fixed-point numbers below.
inline constexpr int FractionBits = 16;

// log2(x) for x >= 1 in fixed point with FractionBits fractional bits,
// truncated: the integer part from the highest set bit, then one fractional
// bit per squaring of the mantissa.
constexpr uint64_t fixedLog2(uint64_t x) {
    uint64_t whole = 0;
    while ((x >> (whole + 1)) != 0) {
        ++whole;
    }
    constexpr int MantissaBits = 30;  // a mantissa in [1, 2) squared stays below 2^62
    uint64_t mantissa =
        whole <= MantissaBits ? x << (MantissaBits - whole) : x >> (whole - MantissaBits);
    uint64_t result = whole << FractionBits;
    for (int bit = FractionBits - 1; bit >= 0; --bit) {
        mantissa = (mantissa * mantissa) >> MantissaBits;
        if (mantissa >= (uint64_t{2} << MantissaBits)) {
            mantissa >>= 1;
            result |= uint64_t{1} << bit;
        }
    }
    return result;
}

// count × log2(count) in fixed point for every count a sample can hold.
using CountTable = std::array<uint32_t, SampledBytes + 1>;
constexpr CountTable countTimesLog2() {
    CountTable table{};
    for (size_t count = 1; count < table.size(); ++count) {
        table[count] = static_cast<uint32_t>(count * fixedLog2(count));
    }
    return table;
}

// Bits a byte in fixed point (FractionBits fractional bits).
constexpr uint64_t bitsPerByte(uint64_t whole, uint64_t halves = 0) {
    return (whole << FractionBits) + (halves << (FractionBits - 1));
}

// The entropy of the bytes sampled from `body`, in bits a byte in fixed
// point: all of a body no longer than the sample, else slices of its start,
// middle and end. Compressed and random data come close to 8 bits a byte,
// text and most other data stay well below. 0 for an empty body.
uint64_t sampledEntropy(std::string_view body);

}  // namespace qel::byte_entropy
