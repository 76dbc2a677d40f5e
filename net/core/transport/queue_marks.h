#pragma once

#include <cstdint>

namespace qel {

struct OutgoingBounds;

// The bytes every connection of the process holds to send, together, and the
// part of them relayed for other nodes: the bounds in all of OutgoingBounds
// are checked against it before a packet is queued.
struct QueuedInAll {
    int64_t bytes = 0;
    int64_t relayed = 0;
};

// The bytes handed to a connection and not yet written (the packet being
// written and the waiting ones), against the marks of OutgoingBounds, each
// counted in all too. Over the bound a packet of the node's own finds the
// peer taken to have stopped reading. Copies are dropped instead: a copy of
// a flood over the soft mark, until the queue has written down to half of
// it; a packet relayed towards its destination over the relay mark; and
// either past the bounds in all.
class QueueMarks {
  public:
    // `inAll` outlives the queue; what the queue holds leaves it when the
    // queue is emptied or reset (a connection is, when it closes).
    explicit QueueMarks(QueuedInAll& inAll) : inAll_(&inAll) {}
    QueueMarks(const QueueMarks&) = delete;
    QueueMarks& operator=(const QueueMarks&) = delete;

    int64_t bytes() const { return bytes_; }
    // Of them, the node's own packets (not relayed for others).
    int64_t ownBytes() const { return bytes_ - relayed_; }
    void add(int64_t size, bool relayed);
    void remove(int64_t size, bool relayed);
    // Every waiting packet is gone.
    void emptied();
    // The queue starts afresh: empty, taking flooded copies again.
    void reset() {
        emptied();
        droppingCopies_ = false;
    }

    bool overBound(const OutgoingBounds& bounds) const;
    bool overSoftMark(const OutgoingBounds& bounds) const;
    // Whether a packet of the node's own of `size` would take every queue
    // together over the bound in all.
    bool overBoundInAll(int64_t size, const OutgoingBounds& bounds) const;
    // Whether the queue is down to half the soft mark; once it is, flooded
    // copies are taken again.
    bool settleIfDrained(const OutgoingBounds& bounds);
    // An idle queue takes any copy of a flood, however large; a busy one
    // only while the copy keeps it within the soft mark. Both only within
    // the bounds in all (`relayed`: the copy is another node's packet).
    bool takesFloodCopy(int64_t size, bool relayed, const OutgoingBounds& bounds) const;
    // The same for a packet relayed towards its destination, within the relay mark.
    bool takesRelayedCopy(int64_t size, const OutgoingBounds& bounds) const;
    // A copy is dropped; whether it is the first since the queue last
    // drained (reported once per crossing of a mark).
    bool startDroppingCopies();

  private:
    bool withinBoundsInAll(int64_t size, bool relayed, const OutgoingBounds& bounds) const;

    QueuedInAll* inAll_;
    int64_t bytes_ = 0;
    int64_t relayed_ = 0;
    bool droppingCopies_ = false;
};

}  // namespace qel
