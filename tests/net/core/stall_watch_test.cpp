#include "stall_watch.h"
#include "library_state.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

namespace qel {
namespace {

constexpr int64_t kBound = 1'000;
constexpr int64_t kInterval = 500;

// One pass over the watch at `nowMs`: whether it found the write stalled.
bool stalledAt(StallWatch& watch, int64_t nowMs, int64_t socketProgressMs = 0,
               int64_t delivered = 0) {
    const std::optional<EndReason> verdict =
        watch.check(WatchPass{nowMs, kInterval}, socketProgressMs, delivered, kBound);
    EXPECT_TRUE(!verdict || *verdict == EndReason::WriteStalled);
    return verdict.has_value();
}

TEST(StallWatch, AStallCountsAtTheFirstPassPastTheBoundAfterAPassThatSawNoProgress) {
    StallWatch watch;
    watch.writeStarted(100);
    EXPECT_FALSE(stalledAt(watch, 100 + kBound - 1));  // within the bound
    EXPECT_TRUE(stalledAt(watch, 100 + kBound));       // the pass before saw no progress

    // The first pass only looks, even past the bound.
    StallWatch late;
    late.writeStarted(0);
    EXPECT_FALSE(stalledAt(late, 3 * kBound));
    EXPECT_TRUE(stalledAt(late, 3 * kBound + kInterval));

    // Progress between the passes starts the count afresh.
    StallWatch moving;
    moving.writeStarted(0);
    EXPECT_FALSE(stalledAt(moving, kBound - 100));
    EXPECT_FALSE(stalledAt(moving, kBound + 10, 10));
    EXPECT_TRUE(stalledAt(moving, kBound + 10 + kInterval, 10));

    // A pass that saw nothing being written forgets the look before.
    StallWatch cleared;
    cleared.writeStarted(0);
    EXPECT_FALSE(stalledAt(cleared, kBound - 1));
    cleared.clear();
    EXPECT_FALSE(stalledAt(cleared, kBound + 1));
    EXPECT_TRUE(stalledAt(cleared, kBound + 2));
}

// This process stood still between two passes: the pass after the pause only
// looks, and bytes that left meanwhile count at the next.
TEST(StallWatch, APauseOfOurOwnIsNoStall) {
    StallWatch watch;
    watch.writeStarted(0);
    EXPECT_FALSE(stalledAt(watch, kBound - 1));
    EXPECT_FALSE(stalledAt(watch, 20 * kBound));
    EXPECT_FALSE(stalledAt(watch, 20 * kBound + kInterval, 0, 4096));
}

TEST(StallWatch, TheLatestOfTheWritesStartAndTheSocketsProgressCounts) {
    StallWatch watch;
    watch.writeStarted(5'000);
    // The socket's older progress (a previous connection's) does not make it stalled.
    EXPECT_FALSE(stalledAt(watch, 5'000 + kBound - 1));
    EXPECT_FALSE(stalledAt(watch, 5'000 + kBound - 1));
    // The socket's newer progress keeps it alive.
    EXPECT_FALSE(stalledAt(watch, 9'000 + kBound - 1, 9'000));
    EXPECT_FALSE(stalledAt(watch, 9'000 + kBound - 1, 9'000));
}

// A peer that reads slowly but steadily takes bytes between every two passes,
// though the socket reports no progress (the system signals room only once a
// good part of its buffer is free): never a stall. Once it stops taking
// bytes, the stall counts from the last pass that saw them grow.
TEST(StallWatch, BytesLeavingTheSocketAreProgress) {
    StallWatch watch;
    watch.writeStarted(0);
    int64_t delivered = 0;
    int64_t now = 0;
    for (int pass = 0; pass < 10; ++pass) {
        now += kInterval;
        delivered += 64 * 1024;
        EXPECT_FALSE(stalledAt(watch, now, 0, delivered)) << pass;
    }
    EXPECT_FALSE(stalledAt(watch, now + kBound - 1, 0, delivered));
    EXPECT_TRUE(stalledAt(watch, now + kBound, 0, delivered));
}

TEST(StallWatch, TheBoundIsAFewTimeoutsWithinTheLibrarysBounds) {
    OutgoingBounds bounds;
    bounds.minStallMs = 5'000;
    bounds.maxStallMs = 60'000;
    bounds.stallTimeouts = 4;
    struct Case {
        int64_t timeoutMs;
        int64_t expected;
    };
    for (const Case& c : {Case{0, 60'000}, Case{-1, 60'000}, Case{100, 5'000}, Case{3'000, 12'000},
                          Case{30'000, 60'000}}) {
        EXPECT_EQ(StallWatch::boundMs(bounds, c.timeoutMs), c.expected) << c.timeoutMs;
    }
    // A maximum set below the minimum leaves the minimum.
    bounds.maxStallMs = 1'000;
    EXPECT_EQ(StallWatch::boundMs(bounds, 100), 5'000);
}

}  // namespace
}  // namespace qel
