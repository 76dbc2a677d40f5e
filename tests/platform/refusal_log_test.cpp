// Refusals reach the installed writer a few lines a minute of each kind.
#include "platform/refusal_log.h"

#include "platform/event_loop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::Refusal;
using platform::RefusalLinesPerMinute;

// The fixture turns every refusal into one string "kind name: line" in lines, so tests compare
// whole text; the destructor installs an empty writer because the installed lambda captures this
// and would point at a destroyed fixture once the test ends.
class RefusalLog : public ::testing::Test {
  protected:
    RefusalLog() {
        platform::installRefusalWriter([this](Refusal kind, std::string_view line) {
            lines.push_back(std::string(platform::refusalName(kind)) + ": " + std::string(line));
        });
    }
    ~RefusalLog() override { platform::installRefusalWriter({}); }

    // Time as the refusal log sees it moves only when the test calls advance(), so the minute
    // boundary is crossed exactly: 59999 stays inside the first minute and one more reaches it.
    platform::ScopedTestClock clock;
    std::vector<std::string> lines;
};

TEST_F(RefusalLog, EachKindWritesAFewLinesAMinuteAndThenTellsWhatWentUnwritten) {
    for (int i = 0; i < 100; ++i) {
        platform::logRefusal(Refusal::HeaderCut, "header " + std::to_string(i));
    }
    platform::logRefusal(Refusal::BodySkipped, "body 0");  // a kind of its own
    // The 100 HeaderCut calls yield only RefusalLinesPerMinute lines, and the one BodySkipped call
    // still writes because each kind keeps its own count.
    ASSERT_EQ(static_cast<int>(lines.size()), RefusalLinesPerMinute + 1);
    EXPECT_EQ(lines.front(), "Header cut: header 0");
    EXPECT_EQ(lines[RefusalLinesPerMinute - 1],
              "Header cut: header " + std::to_string(RefusalLinesPerMinute - 1));
    EXPECT_EQ(lines.back(), "Body skipped: body 0");

    // Still within the minute of the first line: nothing more.
    clock.advance(59999);
    platform::logRefusal(Refusal::HeaderCut, "header 100");
    EXPECT_EQ(static_cast<int>(lines.size()), RefusalLinesPerMinute + 1);
    clock.advance(1);
    platform::logRefusal(Refusal::HeaderCut, "header 101");
    // Calls header 0 to header 101 are 102 in all; RefusalLinesPerMinute were written and header
    // 101 is written now, so 101 - RefusalLinesPerMinute went unwritten, 96 if the limit were 5.
    EXPECT_EQ(lines.back(), "Header cut: header 101 (" +
                                std::to_string(101 - RefusalLinesPerMinute) +
                                " more refused before without a line)");
}

}  // namespace
