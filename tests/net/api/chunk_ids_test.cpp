#include "chunk_ids.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <optional>
#include <string>

namespace qel {
namespace {

std::string chunkID(const ChunkIDs& ids, int64_t lastByte) {
    std::string id;
    ids.write(lastByte, id);
    return id;
}

// A chunk's ID names its last byte and its (re)start: its confirmation reads
// back that byte for every (re)start so far, and only the current (re)start's
// chunks count as its own when written out.
TEST(ChunkIDsTest, AChunksIDNamesItsLastByteAndItsStart) {
    ChunkIDs ids;
    ASSERT_TRUE(ids.renew());
    const std::string first = chunkID(ids, 10239);
    ASSERT_EQ(first.size(), 32U);
    EXPECT_EQ(first.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    EXPECT_TRUE(ids.ofCurrentStart(first));
    EXPECT_EQ(ids.confirmedLastByte(first + "RF"), std::optional<int64_t>(10239));

    ASSERT_TRUE(ids.renew());
    const std::string again = chunkID(ids, 10239);
    EXPECT_NE(again, first);  // a chunk sent again is a packet of its own
    EXPECT_FALSE(ids.ofCurrentStart(first));
    EXPECT_TRUE(ids.ofCurrentStart(again));
    EXPECT_EQ(ids.confirmedLastByte(first + "RF"), std::optional<int64_t>(10239));
    EXPECT_EQ(ids.confirmedLastByte(chunkID(ids, (int64_t{1} << 40) + 5) + "RF"),
              std::optional<int64_t>((int64_t{1} << 40) + 5));
}

TEST(ChunkIDsTest, IDsOfAnotherTransferOrForm) {
    ChunkIDs ids;
    ChunkIDs other;
    ASSERT_TRUE(ids.renew());
    ASSERT_TRUE(other.renew());
    const std::string own = chunkID(ids, 99);
    std::string lowerCase = own;
    for (char& c : lowerCase) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    const struct {
        std::string id;
        bool ofCurrentStart;
        bool confirms;  // with "RF" after it
    } cases[] = {
        {own, true, true},
        {chunkID(other, 99), false, false},
        {own.substr(0, 31), false, false},
        {own + "0", false, false},
        {lowerCase, lowerCase == own, lowerCase == own},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(ids.ofCurrentStart(c.id), c.ofCurrentStart);
        EXPECT_EQ(ids.confirmedLastByte(c.id + "RF").has_value(), c.confirms);
    }
    EXPECT_FALSE(ids.confirmedLastByte(own).has_value());  // without "RF"
}

// The receiver's answer to a question names the byte it holds through, under
// the question's own tag and number.
TEST(ChunkIDsTest, AnAnswerNamesTheByteHeldUnderTheQuestionsNumber) {
    ChunkIDs ids;
    ASSERT_TRUE(ids.renew());
    std::string question;
    ids.writeQuestion(question);
    const std::string answer = answerNaming(question, 20479);
    ASSERT_EQ(answer.size(), 32U);
    EXPECT_EQ(answer.substr(0, 16), question.substr(0, 16));
    EXPECT_EQ(ids.confirmedLastByte(answer + "RF"), std::optional<int64_t>(20479));
    EXPECT_EQ(answerNaming("not an ID", 5), "");
}

}  // namespace
}  // namespace qel
