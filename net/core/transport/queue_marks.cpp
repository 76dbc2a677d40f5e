/*
 * Keeps each queue's own count and relayed share in step with the shared QueuedInAll totals, and
 * answers the mark checks. Every change is applied to both counts, so the totals always equal the
 * sum over all queues.
 */
#include "queue_marks.h"

#include "library_state.h"

namespace qel {

void QueueMarks::add(int64_t size, bool relayed) {
    bytes_ += size;
    inAll_->bytes += size;
    if (relayed) {
        relayed_ += size;
        inAll_->relayed += size;
    }
}

// `relayed` must match the flag the packet was added with, or the relayed counts drift apart from
// the byte counts.
void QueueMarks::remove(int64_t size, bool relayed) {
    bytes_ -= size;
    inAll_->bytes -= size;
    if (relayed) {
        relayed_ -= size;
        inAll_->relayed -= size;
    }
}

// Only this queue's own share is taken out of the totals, so other queues' bytes stay counted.
// This must happen before the counts are zeroed.
void QueueMarks::emptied() {
    inAll_->bytes -= bytes_;
    inAll_->relayed -= relayed_;
    bytes_ = 0;
    relayed_ = 0;
}

bool QueueMarks::overBound(const OutgoingBounds& bounds) const {
    return bytes_ > bounds.maxQueuedBytes;
}

bool QueueMarks::overSoftMark(const OutgoingBounds& bounds) const {
    return bytes_ > bounds.floodSoftMarkBytes;
}

bool QueueMarks::overBoundInAll(int64_t size, const OutgoingBounds& bounds) const {
    return inAll_->bytes + size > bounds.maxQueuedBytesInAll;
}

bool QueueMarks::settleIfDrained(const OutgoingBounds& bounds) {
    // For example, a soft mark of 1 MiB resumes copies only once the queue is at 512 KiB or less.
    // Above that, droppingCopies_ stays set and the next drop is not reported again.
    if (bytes_ > bounds.floodSoftMarkBytes / 2) {
        return false;
    }
    droppingCopies_ = false;
    return true;
}

bool QueueMarks::withinBoundsInAll(int64_t size, bool relayed,
                                   const OutgoingBounds& bounds) const {
    return !overBoundInAll(size, bounds) &&
           (!relayed || inAll_->relayed + size <= bounds.maxRelayedBytesInAll);
}

bool QueueMarks::takesFloodCopy(int64_t size, bool relayed, const OutgoingBounds& bounds) const {
    // The `bytes_ <= 0` case lets an idle queue take a copy larger than the mark by itself.
    return (bytes_ <= 0 || bytes_ + size <= bounds.floodSoftMarkBytes) &&
           withinBoundsInAll(size, relayed, bounds);
}

bool QueueMarks::takesRelayedCopy(int64_t size, const OutgoingBounds& bounds) const {
    return (bytes_ <= 0 || bytes_ + size <= bounds.relayMarkBytes) &&
           withinBoundsInAll(size, true, bounds);
}

bool QueueMarks::startDroppingCopies() {
    // True only on the change from taking copies to dropping them; later calls return false until
    // settleIfDrained or reset clears the flag.
    const bool first = !droppingCopies_;
    droppingCopies_ = true;
    return first;
}

}  // namespace qel
