#include "liveness_watch.h"
#include "library_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace qel {
namespace {

constexpr int64_t kQuiet = 1'000;
constexpr int64_t kAnswer = 500;
constexpr int64_t kInterval = 250;

// One pass over the watch at `nowMs`: whether it took the peer for hung.
bool hungAt(LivenessWatch& watch, int64_t nowMs, int64_t unread = 0, int64_t waiting = 0) {
    const std::optional<EndReason> verdict =
        watch.check(WatchPass{nowMs, kInterval}, unread, waiting, kAnswer);
    EXPECT_TRUE(!verdict || *verdict == EndReason::PeerSilent);
    return verdict.has_value();
}

TEST(LivenessWatch, APeerHandedPacketsThatSendsNothingIsProbedThenTakenForHung) {
    LivenessWatch watch;
    EXPECT_FALSE(hungAt(watch, 1'000'000));  // handed nothing
    EXPECT_FALSE(watch.probeDue(1'000'000, kQuiet));
    watch.wrote(100);
    watch.wrote(900);  // its silence counts from the first packet
    EXPECT_FALSE(watch.probeDue(100 + kQuiet - 1, kQuiet));
    EXPECT_TRUE(watch.probeDue(100 + kQuiet, kQuiet));
    watch.probed(2'000);
    watch.wrote(2'000);  // the PING itself
    EXPECT_FALSE(watch.probeDue(5'000, kQuiet));  // asked once
    EXPECT_FALSE(hungAt(watch, 2'000 + kAnswer - 1));
    EXPECT_TRUE(hungAt(watch, 2'000 + kAnswer));
}

TEST(LivenessWatch, APeerThatAnswersStaysHoweverQuiet) {
    LivenessWatch watch;
    int64_t now = 0;
    for (int round = 0; round < 5; ++round) {
        watch.wrote(now);
        now += kQuiet;
        ASSERT_TRUE(watch.probeDue(now, kQuiet)) << round;
        watch.probed(now);
        now += kAnswer - 1;
        watch.heard(40);  // the PONG
        EXPECT_FALSE(hungAt(watch, now + 100 * kQuiet)) << round;
        EXPECT_FALSE(hungAt(watch, now + 100 * kQuiet + 1)) << round;
    }
}

// The answer came while this process stood still: it waits unread when the
// watch next looks, and counts as an answer. So do bytes that arrived just
// before a pass and are not read yet.
TEST(LivenessWatch, AnAnswerThatWaitsUnreadIsAnAnswer) {
    LivenessWatch watch;
    watch.wrote(0);
    watch.probed(kQuiet);
    EXPECT_FALSE(hungAt(watch, kQuiet + kInterval));
    EXPECT_FALSE(hungAt(watch, kQuiet + 40 * kAnswer, 60));  // after the pause: unread
    EXPECT_FALSE(hungAt(watch, kQuiet + 40 * kAnswer + kInterval, 60));
    watch.heard(60);
    EXPECT_FALSE(hungAt(watch, kQuiet + 40 * kAnswer + 2 * kInterval));
    EXPECT_FALSE(hungAt(watch, kQuiet + 40 * kAnswer + 3 * kInterval));

    // Stood still with nothing from the peer: the pass after the pause only
    // looks, the next one judges.
    LivenessWatch hung;
    hung.wrote(0);
    hung.probed(kQuiet);
    EXPECT_FALSE(hungAt(hung, kQuiet + 40 * kAnswer));
    EXPECT_TRUE(hungAt(hung, kQuiet + 40 * kAnswer + kInterval));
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
        EXPECT_FALSE(hungAt(watch, now, 0, 1024 * 1024)) << pass;
        EXPECT_FALSE(watch.probeDue(now, kQuiet)) << pass;
    }
    now += kQuiet;
    EXPECT_FALSE(hungAt(watch, now, 0, LivenessWatch::BacklogBytes));
    ASSERT_TRUE(watch.probeDue(now, kQuiet));
    watch.probed(now);
    // The PING waits behind a backlog.
    EXPECT_FALSE(hungAt(watch, now + kAnswer, 0, LivenessWatch::BacklogBytes + 1));
    EXPECT_FALSE(hungAt(watch, now + 2 * kAnswer - 1));
    EXPECT_TRUE(hungAt(watch, now + 2 * kAnswer));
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
