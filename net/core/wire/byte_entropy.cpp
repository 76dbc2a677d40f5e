#include "byte_entropy.h"

namespace qel::byte_entropy {
namespace {

constexpr CountTable CountTimesLog2 = countTimesLog2();

// The table's largest entry, SampledBytes × log2(SampledBytes), must fit.
static_assert(uint64_t{SampledBytes} * fixedLog2(SampledBytes) < (uint64_t{1} << 32));
static_assert(fixedLog2(1) == 0 && fixedLog2(2) == bitsPerByte(1) &&
              fixedLog2(1024) == bitsPerByte(10));

void count(std::string_view bytes, std::array<uint32_t, 256>& counts) {
    for (const char byte : bytes) {
        ++counts[static_cast<unsigned char>(byte)];
    }
}

}  // namespace

uint64_t sampledEntropy(std::string_view body) {
    std::array<uint32_t, 256> counts{};
    if (body.size() <= SampledBytes) {
        count(body, counts);
    } else {
        count(body.substr(0, SliceBytes), counts);
        count(body.substr(body.size() / 2 - SliceBytes / 2, SliceBytes), counts);
        count(body.substr(body.size() - SliceBytes), counts);
    }
    const size_t total = body.size() < SampledBytes ? body.size() : SampledBytes;
    if (total == 0) {
        return 0;
    }
    // H = log2 N - (1/N) Σ c log2 c = (N log2 N - Σ c log2 c) / N.
    uint64_t sum = 0;
    for (const uint32_t c : counts) {
        sum += CountTimesLog2[c];
    }
    return (CountTimesLog2[total] - sum) / total;
}

}  // namespace qel::byte_entropy
