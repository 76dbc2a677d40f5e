#include "core/transfers/sender_silence.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tornel {
namespace {

using Verdict = SenderSilence::Verdict;

constexpr int64_t kInterval = 500;
constexpr SenderSilence::Bounds kBounds{1'000, 6'000};

// One pass of the watch, or something the download noted before it.
struct Step {
    enum Kind { Pass, Heard, Lost };
    Kind kind;
    int64_t nowMs;
    Verdict expected = Verdict::None;
    bool awaitsBlocks = true;
};

// Runs the steps in order over a sender first heard at 0.
void expectVerdicts(const std::string& name, const std::vector<Step>& steps) {
    SenderSilence sender;
    sender.heard(0);
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::Heard:
                sender.heard(step.nowMs);
                break;
            case Step::Lost:
                sender.connectionLost(step.nowMs);
                break;
            case Step::Pass:
                EXPECT_EQ(
                    sender.check(qel::WatchPass{step.nowMs, kInterval}, kBounds, step.awaitsBlocks),
                    step.expected)
                    << name << " at " << step.nowMs;
                break;
        }
    }
}

// A sender that really went is judged at the first pass past its deadline
// (so at most a pass after it), never before.
TEST(SenderSilence, ASenderUnheardIsJudgedAtTheFirstPassPastItsDeadline) {
    expectVerdicts(
        "silent", {{Step::Pass, 5'500}, {Step::Pass, 5'999}, {Step::Pass, 6'400, Verdict::Silent}});
    expectVerdicts("gone", {{Step::Lost, 2'000},
                            {Step::Pass, 2'500},
                            {Step::Pass, 2'999},
                            {Step::Pass, 3'400, Verdict::Gone}});
    // Blocks keep a sender alive; the connection's closing counts from the
    // first closing, and a block after it ends that wait.
    expectVerdicts("heard", {{Step::Pass, 5'500},
                             {Step::Heard, 5'800},
                             {Step::Pass, 6'000},
                             {Step::Pass, 11'500},
                             {Step::Pass, 11'900, Verdict::Silent}});
    expectVerdicts("heard after the closing", {{Step::Lost, 2'000},
                                               {Step::Pass, 2'500},
                                               {Step::Heard, 2'700},
                                               {Step::Pass, 3'000},
                                               {Step::Pass, 3'500}});
    expectVerdicts("closed again", {{Step::Lost, 2'000},
                                    {Step::Pass, 2'500},
                                    {Step::Lost, 2'900},
                                    {Step::Pass, 3'000, Verdict::Gone}});
}

// Which verdicts apply is the download's: one that awaits no blocks (the
// owner is asked, the MD5 is awaited) is never silent, but its sender may
// still be gone; once it awaits blocks again, its first pass only looks.
TEST(SenderSilence, ADownloadThatAwaitsNoBlocksIsNeverSilent) {
    expectVerdicts("asked", {{Step::Pass, 6'500, Verdict::None, false},
                             {Step::Pass, 7'000, Verdict::None, false},
                             {Step::Lost, 7'200},
                             {Step::Pass, 7'500, Verdict::None, false},
                             {Step::Pass, 8'000, Verdict::None, false},
                             {Step::Pass, 8'500, Verdict::Gone, false}});
    expectVerdicts("awaited again", {{Step::Pass, 6'500, Verdict::None, false},
                                     {Step::Pass, 7'000},
                                     {Step::Pass, 7'500, Verdict::Silent}});
    SenderSilence neverHeard;
    EXPECT_EQ(neverHeard.check({1'000, kInterval}, kBounds, true), Verdict::None);
    EXPECT_EQ(neverHeard.check({6'999, kInterval}, kBounds, true), Verdict::None);
    EXPECT_EQ(neverHeard.check({7'000, kInterval}, kBounds, true), Verdict::Silent);
}

// The program stood still (a gap of more than one and a half intervals
// between two passes) while the sender went on: the pass after the pause
// only looks, and the blocks read after it keep the download, whether its
// sender was awaited on an open connection or after the last one closed.
TEST(SenderSilence, APauseOfTheProgramIsNeverTheSendersSilence) {
    expectVerdicts("blocks waited unread", {{Step::Pass, 5'500},
                                            {Step::Pass, 20'000},
                                            {Step::Heard, 20'010},
                                            {Step::Pass, 20'500},
                                            {Step::Pass, 21'000}});
    expectVerdicts("it came back another way", {{Step::Lost, 2'000},
                                                {Step::Pass, 2'400},
                                                {Step::Pass, 9'000},
                                                {Step::Heard, 9'100},
                                                {Step::Pass, 9'500}});
    // Nothing came meanwhile: the pass after the first in step judges.
    expectVerdicts("really gone", {{Step::Lost, 2'000},
                                   {Step::Pass, 2'400},
                                   {Step::Pass, 9'000},
                                   {Step::Pass, 9'500, Verdict::Gone}});
}

}  // namespace
}  // namespace tornel
