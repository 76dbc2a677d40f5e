#include "core_fixture.h"

#include "byte_entropy.h"
#include "identifiers.h"
#include "input_limits.h"
#include "transforms.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <unordered_set>

namespace qel::test {
namespace {

using TransformsTest = CoreTest;

TEST(Identifiers, AreThirtyTwoUpperCaseHexDigits) {
    const platform::Guid low = {0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07,
                                0x08, 0x09, 0x0a, 0x0b, 0x0c, 0x0d, 0xfe, 0xff};
    EXPECT_EQ(formatGuid(low), "000102030405060708090A0B0C0DFEFF");

    const std::regex shape("[0-9A-F]{32}");
    std::set<std::string> seen;
    for (int i = 0; i < 10000; ++i) {
        const std::string id = newID();
        ASSERT_TRUE(std::regex_match(id, shape)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 10000U);
}

// Packet IDs are made without the system's help after the first: they keep
// the shape of identifiers and never repeat.
TEST(Identifiers, PacketIdsHaveTheShapeOfIdentifiersAndNeverRepeat) {
    const std::regex shape("[0-9A-F]{32}");
    constexpr size_t kIds = 300000;
    std::unordered_set<std::string> seen;
    seen.reserve(kIds);
    for (size_t i = 0; i < kIds; ++i) {
        std::string id(newPacketID().text());
        if (i % 997 == 0) {
            ASSERT_TRUE(std::regex_match(id, shape)) << id;
        }
        seen.insert(std::move(id));
    }
    EXPECT_EQ(seen.size(), kIds);
}

TEST_F(TransformsTest, XorWithAKeyTwiceRestoresTheBody) {
    std::string data(3, '\0');
    EXPECT_TRUE(encryptData(data, "AB"));
    EXPECT_EQ(data, "ABA");
    EXPECT_TRUE(decryptData(data, "AB"));
    EXPECT_EQ(data, std::string(3, '\0'));

    std::string body = "unchanged";
    EXPECT_EQ(reportedLine(encryptData(body, "")), "Error 5: Cannot encrypt with an empty key");
    EXPECT_EQ(body, "unchanged");
}

TEST_F(TransformsTest, CompressionRoundTrips) {
    std::mt19937 random(7);
    std::string noise(300000, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    const std::string bodies[] = {"x", std::string(1 << 20, 'a') + "tail", noise,
                                  std::string("\0\r\n\xff", 4)};
    for (const std::string& original : bodies) {
        std::string body = original;
        ASSERT_TRUE(compressData(body, 9));
        if (original.size() > 1000 && original != noise) {
            EXPECT_LT(body.size(), original.size() / 100);
        }
        ASSERT_TRUE(decompressData(body, static_cast<int64_t>(original.size())));
        EXPECT_EQ(body, original);
    }
    EXPECT_TRUE(errorsOfNode().empty());
}

TEST_F(TransformsTest, BadLengthsAndCorruptBodiesAreRefused) {
    const std::string original(5000, 'q');
    std::string compressed = original;
    ASSERT_TRUE(compressData(compressed, 9));
    const auto size = static_cast<int64_t>(original.size());

    const std::string cannot = "Error 5: Cannot";
    const std::string skipped = "Error 7: Packet dropped: a body inflating to ";
    const struct {
        int64_t length;
        std::string line;
    } rows[] = {
        {size - 1, cannot},                                        // too small
        {size + 1, cannot},                                        // too large
        {-1, cannot},                                              // negative
        {limits::MaxDecompressedBytes + 1, skipped},               // beyond the limit
        {int64_t{1} << 40, skipped},                               // a bomb
        {static_cast<int64_t>(compressed.size()) * 2000, cannot},  // more than those bytes hold
    };
    for (const auto& row : rows) {
        std::string body = compressed;
        EXPECT_TRUE(reportedLine(decompressData(body, row.length)).starts_with(row.line))
            << row.length;
        EXPECT_EQ(body, compressed) << row.length;
    }
    EXPECT_TRUE(errorsOfNode().empty());  // returned, never reported

    std::string corrupt = compressed;
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[2] ^= 0x55;
    EXPECT_FALSE(decompressData(corrupt, size));

    std::string empty;
    EXPECT_FALSE(compressData(empty, 9));
    EXPECT_FALSE(decompressData(empty, 0));
    EXPECT_TRUE(empty.empty());
}

// The entropy of the sampled bytes in integers agrees with the maths
// library's to a thousandth of a bit, whatever the bytes.
TEST(CompressionChoice, SampledEntropyInIntegersAgreesWithTheMathsLibrary) {
    std::mt19937 random(5);
    std::string noise(10 * 1024, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    std::string halves(10 * 1024, 'a');
    for (size_t i = 0; i < halves.size(); i += 2) {
        halves[i] = 'b';
    }
    std::string words;
    while (words.size() < 20000) {
        words += "a node sends its chunks to another ";
    }
    const auto reference = [](std::string_view body) {
        const size_t slice = byte_entropy::SliceBytes;
        std::array<int, 256> counts{};
        for (const size_t at : {size_t{0}, body.size() / 2 - slice / 2, body.size() - slice}) {
            for (const char c : body.substr(at, slice)) {
                ++counts[static_cast<unsigned char>(c)];
            }
        }
        double bits = 0;
        for (const int count : counts) {
            if (count > 0) {
                const double share = count / (3.0 * slice);
                bits -= share * std::log2(share);
            }
        }
        return bits;
    };
    for (const std::string& body : {noise, halves, words, std::string(5000, 'z')}) {
        const double fixed = static_cast<double>(byte_entropy::sampledEntropy(body)) /
                             (1 << byte_entropy::FractionBits);
        EXPECT_NEAR(fixed, reference(body), 0.001) << body.substr(0, 8);
    }
}

// Small bodies compress as they always did; larger ones at the fastest level,
// and not at all when a sample of them would not shrink.
TEST(CompressionChoice, SmallBodiesAtNineLargeOnesFastOrNotAtAll) {
    std::mt19937 random(11);
    const auto noise = [&random](size_t size) {
        std::string bytes(size, '\0');
        for (char& c : bytes) {
            c = static_cast<char>(random());
        }
        return bytes;
    };
    std::string text;
    while (text.size() < 64 * 1024) {
        text += "every chunk of the file is confirmed once written\n";
    }
    // Compressible only in the middle: the sample still sees it.
    const std::string mixed = noise(30000) + std::string(4000, 'm') + noise(30000);
    const struct {
        std::string body;
        std::optional<int> level;
    } cases[] = {
        {"x", 9},
        {noise(BodyCompressor::SmallBodyBytes), 9},
        {text.substr(0, BodyCompressor::SmallBodyBytes + 1), 1},
        {text, 1},
        {noise(10 * 1024), std::nullopt},
        {noise(256 * 1024), std::nullopt},
        {mixed, 1},
        {std::string(mixed.size(), 'm'), 1},
    };
    BodyCompressor compressor;
    for (const auto& c : cases) {
        EXPECT_EQ(compressor.levelFor(c.body), c.level) << c.body.size();
        std::string body = c.body;
        bool compressed = false;
        ASSERT_TRUE(compressor.compress(body, compressed));
        EXPECT_EQ(compressed, c.level.has_value());
        if (compressed) {
            ASSERT_TRUE(decompressData(body, static_cast<int64_t>(c.body.size())));
        }
        EXPECT_EQ(body, c.body);
    }
    std::string empty;
    bool compressed = true;
    EXPECT_FALSE(compressor.compress(empty, compressed));
    EXPECT_FALSE(compressed);
}

}  // namespace
}  // namespace qel::test
