#include "qellib/overdue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace qel {
namespace {

constexpr int64_t kInterval = 1'000;
constexpr int64_t kDeadline = 10'000;

struct Step {
    int64_t nowMs;
    int64_t progress;
    bool overdue;
};

// Runs the passes in order against one deadline, after a first look at
// `firstLookMs` that sees progress 0.
void expectVerdicts(const std::string& name, const std::vector<Step>& steps,
                    int64_t firstLookMs = 0) {
    Overdue watch;
    watch.look(firstLookMs, 0);
    for (const Step& step : steps) {
        EXPECT_EQ(watch.overdue(WatchPass{step.nowMs, kInterval}, kDeadline, step.progress),
                  step.overdue)
            << name << " at " << step.nowMs;
    }
}

TEST(Overdue, ComesAtTheFirstPassPastTheDeadlineThatFollowsALookInStepWithoutProgress) {
    expectVerdicts("silent", {{9'000, 0, false}, {9'999, 0, false}, {10'400, 0, true}});
    // A verdict comes at most one pass after the deadline, at an exact one too.
    expectVerdicts("exact", {{9'000, 0, false}, {10'000, 0, true}});
    // Progress between the looks starts the comparison afresh.
    expectVerdicts("moving", {{9'000, 0, false}, {10'000, 1, false}, {11'000, 2, false},
                              {12'000, 2, true}});
    // The look that starts the wait counts like a pass.
    expectVerdicts("looked in step", {{10'200, 0, true}}, 9'500);
    // Nothing before the deadline, however still.
    expectVerdicts("early", {{1'000, 0, false}, {5'000, 0, false}, {9'999, 0, false}});
}

// Our own process stood still for a while (a gap of more than one and a half
// intervals between two looks): the pass after it only looks, and the peer's
// answer, read meanwhile, counts.
TEST(Overdue, APauseOfOurOwnIsNeverThePeersSilence) {
    expectVerdicts("answered", {{9'000, 0, false}, {30'000, 0, false}, {31'000, 1, false},
                                {32'000, 1, true}});
    expectVerdicts("still silent", {{9'000, 0, false}, {30'000, 0, false}, {31'000, 0, true}});
    // One and a half intervals is still in step; a moment more is not.
    expectVerdicts("late timer", {{9'000, 0, false}, {10'500, 0, true}});
    expectVerdicts("paused", {{9'000, 0, false}, {10'501, 0, false}, {11'000, 0, true}});
    // The first look was taken long before the first pass.
    expectVerdicts("first pass late", {{20'000, 0, false}, {20'900, 0, true}});
}

TEST(Overdue, AWatchWithoutALookJudgesOnlyFromItsSecondPassAndResetForgets) {
    Overdue watch;
    EXPECT_FALSE(watch.overdue(WatchPass{kDeadline, kInterval}, kDeadline, 7));
    EXPECT_TRUE(watch.overdue(WatchPass{kDeadline + 1, kInterval}, kDeadline, 7));
    watch.reset();
    EXPECT_FALSE(watch.overdue(WatchPass{kDeadline + 2, kInterval}, kDeadline, 7));
    EXPECT_TRUE(watch.overdue(WatchPass{kDeadline + 3, kInterval}, kDeadline, 7));
}

}  // namespace
}  // namespace qel
