#pragma once

#include "end_reason.h"

#include "qellib/overdue.h"

#include <cstdint>
#include <optional>

namespace qel {

struct OutgoingBounds;

// Whether a connection's write in progress has stalled: no progress for the
// stall bound, judged by the rule of every watch (Overdue). Progress is bytes
// leaving the socket: a write handed over, a part of one the system took, or
// the count of bytes that have left this end growing (the system signals
// room for more only once a good part of its buffer is free, so a peer that
// reads slowly but steadily would otherwise look stuck).
class StallWatch {
  public:
    // A write has been handed to the socket.
    void writeStarted(int64_t nowMs) { writeStartedMs_ = nowMs; }
    // Nothing is being written: no stall is pending.
    void clear() { overdue_.reset(); }
    // One pass of the timer over a write in progress; `socketProgressMs` is
    // the last progress the socket element reports, which may be a previous
    // connection's (it only ever makes this one look livelier), and
    // `bytesDelivered` the bytes that have left this end of the connection
    // so far. WriteStalled once the write has stalled.
    std::optional<EndReason> check(const WatchPass& pass, int64_t socketProgressMs,
                                   int64_t bytesDelivered, int64_t boundMs);

    // How long a write may make no progress: a few of the session's
    // Timeouts (`timeoutMs`, none when not positive), within the bounds.
    static int64_t boundMs(const OutgoingBounds& bounds, int64_t timeoutMs);

  private:
    int64_t writeStartedMs_ = 0;        // tick count the write in progress started
    std::optional<int64_t> delivered_;  // bytes delivered, as the last pass saw them
    int64_t deliveredGrewMs_ = 0;       // tick count of the pass that saw them grow
    Overdue overdue_;
};

}  // namespace qel
