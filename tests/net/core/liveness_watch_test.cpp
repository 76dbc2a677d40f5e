#include "liveness_watch.h"
#include "library_state.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qel {
namespace {

using Verdict = LivenessWatch::Verdict;

constexpr int64_t kQuiet = 1'000;
constexpr int64_t kAnswer = 500;

TEST(LivenessWatch, APeerHandedPacketsThatSendsNothingIsProbedThenTakenForHung) {
    LivenessWatch watch;
    EXPECT_EQ(watch.check(1'000'000, 0, kQuiet, kAnswer), Verdict::Alive);  // handed nothing
    watch.wrote(100);
    watch.wrote(900);  // its silence counts from the first packet
    EXPECT_EQ(watch.check(100 + kQuiet - 1, 0, kQuiet, kAnswer), Verdict::Alive);
    EXPECT_EQ(watch.check(100 + kQuiet, 0, kQuiet, kAnswer), Verdict::Probe);
    watch.probed(2'000);
    watch.wrote(2'000);  // the PING itself
    EXPECT_EQ(watch.check(2'000 + kAnswer - 1, 0, kQuiet, kAnswer), Verdict::Alive);
    EXPECT_EQ(watch.check(2'000 + kAnswer, 0, kQuiet, kAnswer), Verdict::Hung);
}

TEST(LivenessWatch, APeerThatAnswersStaysHoweverQuiet) {
    LivenessWatch watch;
    int64_t now = 0;
    for (int round = 0; round < 5; ++round) {
        watch.wrote(now);
        now += kQuiet;
        ASSERT_EQ(watch.check(now, 0, kQuiet, kAnswer), Verdict::Probe) << round;
        watch.probed(now);
        now += kAnswer - 1;
        watch.heard();  // the PONG
        EXPECT_EQ(watch.check(now + 100 * kQuiet, 0, kQuiet, kAnswer), Verdict::Alive) << round;
    }
}

// While a backlog of ours waits to leave, the peer is reading slowly, not
// silent: its silence, and the wait for its answer, count from the last pass
// that saw no backlog. A packet or two just handed over are none.
TEST(LivenessWatch, APeerWithBytesOfOursStillWaitingIsNotSilentYet) {
    LivenessWatch watch;
    watch.wrote(0);
    int64_t now = 0;
    for (int pass = 0; pass < 10; ++pass) {
        now += kQuiet;
        EXPECT_EQ(watch.check(now, 1024 * 1024, kQuiet, kAnswer), Verdict::Alive) << pass;
    }
    EXPECT_EQ(watch.check(now + kQuiet, LivenessWatch::BacklogBytes, kQuiet, kAnswer),
              Verdict::Probe);
    watch.probed(now + kQuiet);
    EXPECT_EQ(watch.check(now + kQuiet + kAnswer, LivenessWatch::BacklogBytes + 1, kQuiet, kAnswer),
              Verdict::Alive);  // the PING waits behind a backlog
    EXPECT_EQ(watch.check(now + kQuiet + 2 * kAnswer - 1, 0, kQuiet, kAnswer), Verdict::Alive);
    EXPECT_EQ(watch.check(now + kQuiet + 2 * kAnswer, 0, kQuiet, kAnswer), Verdict::Hung);
}

TEST(LivenessWatch, TheBoundsAreTimeoutsWithinTheStallBounds) {
    OutgoingBounds bounds;
    bounds.minStallMs = 5'000;
    bounds.maxStallMs = 60'000;
    bounds.stallTimeouts = 4;
    struct Case {
        int64_t timeoutMs;
        int64_t quiet;
        int64_t answer;
    };
    for (const Case& c :
         {Case{0, 60'000, 60'000}, Case{300, 5'000, 5'000}, Case{1'500, 6'000, 5'000},
          Case{10'000, 40'000, 20'000}, Case{60'000, 60'000, 60'000}}) {
        EXPECT_EQ(LivenessWatch::quietBoundMs(bounds, c.timeoutMs), c.quiet) << c.timeoutMs;
        EXPECT_EQ(LivenessWatch::answerBoundMs(bounds, c.timeoutMs), c.answer) << c.timeoutMs;
    }
    bounds.minStallMs = 0;
    EXPECT_EQ(LivenessWatch::quietBoundMs(bounds, 300), 1'200);
    EXPECT_EQ(LivenessWatch::answerBoundMs(bounds, 300), 600);
}

}  // namespace
}  // namespace qel
