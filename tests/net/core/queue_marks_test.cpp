#include "queue_marks.h"
#include "library_state.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qel {
namespace {

OutgoingBounds smallBounds() {
    OutgoingBounds bounds;
    bounds.floodSoftMarkBytes = 1'000;
    bounds.relayMarkBytes = 4'000;
    bounds.maxQueuedBytes = 10'000;
    bounds.maxQueuedBytesInAll = 20'000;
    bounds.maxRelayedBytesInAll = 12'000;
    return bounds;
}

TEST(QueueMarks, CopiesAreTakenByAnIdleQueueAndWithinTheirMark) {
    const OutgoingBounds bounds = smallBounds();
    struct Case {
        int64_t queued;
        int64_t copy;
        bool flood;  // else relayed towards its destination
        bool taken;
    };
    for (const Case& c : {Case{0, 9'000, true, true}, Case{500, 500, true, true},
                          Case{500, 501, true, false}, Case{1'000, 1, true, false},
                          Case{0, 9'000, false, true}, Case{3'000, 1'000, false, true},
                          Case{3'000, 1'001, false, false}}) {
        QueuedInAll inAll;
        QueueMarks queue(inAll);
        queue.add(c.queued, false);
        const bool taken = c.flood ? queue.takesFloodCopy(c.copy, true, bounds)
                                   : queue.takesRelayedCopy(c.copy, bounds);
        EXPECT_EQ(taken, c.taken) << c.queued << "+" << c.copy << (c.flood ? " flood" : " relayed");
    }
}

// Every queue counts in all: past the bound in all nothing is copied, and
// packets relayed for others take at most their share of it, however idle
// the queue.
TEST(QueueMarks, CopiesStayWithinTheBoundsInAll) {
    const OutgoingBounds bounds = smallBounds();
    QueuedInAll inAll;
    QueueMarks busy(inAll);
    QueueMarks other(inAll);
    QueueMarks idle(inAll);
    busy.add(8'000, true);
    other.add(3'000, true);
    EXPECT_EQ(inAll.bytes, 11'000);
    EXPECT_EQ(inAll.relayed, 11'000);
    EXPECT_TRUE(idle.takesRelayedCopy(1'000, bounds));
    EXPECT_FALSE(idle.takesRelayedCopy(1'001, bounds));  // the relayed share
    EXPECT_FALSE(idle.takesFloodCopy(1'001, true, bounds));
    EXPECT_TRUE(idle.takesFloodCopy(1'001, false, bounds));  // one of the node's own
    other.add(8'000, false);
    EXPECT_EQ(other.ownBytes(), 8'000);
    EXPECT_FALSE(idle.takesFloodCopy(1'001, false, bounds));  // the bound in all
    EXPECT_TRUE(idle.overBoundInAll(1'001, bounds));
    EXPECT_FALSE(idle.overBoundInAll(1'000, bounds));

    // What a queue held leaves the count in all with it.
    busy.remove(3'000, true);
    EXPECT_EQ(inAll.relayed, 8'000);
    busy.emptied();
    other.reset();
    EXPECT_EQ(inAll.bytes, 0);
    EXPECT_EQ(inAll.relayed, 0);
}

TEST(QueueMarks, MarksAndDropReportsFollowTheQueue) {
    const OutgoingBounds bounds = smallBounds();
    QueuedInAll inAll;
    QueueMarks queue(inAll);
    queue.add(1'000, false);
    EXPECT_FALSE(queue.overSoftMark(bounds));
    queue.add(1, false);
    EXPECT_TRUE(queue.overSoftMark(bounds));
    EXPECT_FALSE(queue.overBound(bounds));
    queue.add(9'000, false);
    EXPECT_TRUE(queue.overBound(bounds));

    // Dropping is reported once until the queue drains to half the soft mark.
    EXPECT_TRUE(queue.startDroppingCopies());
    EXPECT_FALSE(queue.startDroppingCopies());
    queue.remove(9'500, false);  // 501 left
    EXPECT_FALSE(queue.settleIfDrained(bounds));
    EXPECT_FALSE(queue.startDroppingCopies());
    queue.remove(1, false);
    EXPECT_TRUE(queue.settleIfDrained(bounds));
    EXPECT_TRUE(queue.startDroppingCopies());

    // Emptied keeps the dropping state; a reset forgets it too.
    queue.emptied();
    EXPECT_EQ(queue.bytes(), 0);
    EXPECT_FALSE(queue.startDroppingCopies());
    queue.reset();
    EXPECT_TRUE(queue.startDroppingCopies());
}

}  // namespace
}  // namespace qel
