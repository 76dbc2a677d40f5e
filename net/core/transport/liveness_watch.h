#pragma once

#include "end_reason.h"

#include "qellib/overdue.h"

#include <cstdint>
#include <optional>

namespace qel {

struct OutgoingBounds;

// Whether a neighbour still answers. Small packets never fill a connection's
// buffers, so a hung peer (a stopped process, a laptop whose lid closed)
// shows no stalled write: it only stops sending anything back. A neighbour
// that has been handed packets and sent nothing since for the quiet bound is
// asked with a PING; one that sends nothing within the answer bound after
// the PING is taken for hung, by the rule of every watch (Overdue), so that
// an answer that came while this process itself stood still is read before
// anything is decided. One that answers stays, however quiet. While a
// backlog of ours waits to leave this end, the peer is a slow reader (whose
// stalls the StallWatch judges) and its silence is not counted: it can
// answer only once it has read up to the PING. The packets just handed over
// are no backlog.
class LivenessWatch {
  public:
    static constexpr int64_t BacklogBytes = 64 * 1024;

    // Something was handed to the peer: its silence counts from the first
    // packet after it last sent anything.
    void wrote(int64_t nowMs) {
        if (!quietSinceMs_) {
            quietSinceMs_ = nowMs;
        }
    }
    // `bytes` came from the peer and were read: it is alive, nothing is awaited.
    void heard(int64_t bytes) {
        heardBytes_ += bytes;
        quietSinceMs_.reset();
        probedAtMs_.reset();
        answer_.reset();
    }

    // One pass of the connection timer; `unreadBytes` is what the peer sent
    // that waits to be read (an answer all the same), `bytesWaiting` what of
    // ours has not left this end yet. PeerSilent once the peer has not
    // answered the PING in time.
    std::optional<EndReason> check(const WatchPass& pass, int64_t unreadBytes,
                                   int64_t bytesWaiting, int64_t answerMs);
    // Whether the peer has been quiet for `quietMs` and is to be asked now;
    // the PING that asks it is then `probed` at `nowMs`.
    bool probeDue(int64_t nowMs, int64_t quietMs) const {
        return quietSinceMs_ && !probedAtMs_ && nowMs - *quietSinceMs_ >= quietMs;
    }
    void probed(int64_t nowMs) {
        probedAtMs_ = nowMs;
        answer_.look(nowMs, heardBytes_);
    }

    // The quiet bound: a few of the session's Timeouts, as a stalled write
    // may take; the answer bound: two Timeouts. Both within the stall bounds.
    static int64_t quietBoundMs(const OutgoingBounds& bounds, int64_t timeoutMs);
    static int64_t answerBoundMs(const OutgoingBounds& bounds, int64_t timeoutMs);

  private:
    int64_t heardBytes_ = 0;               // read from the peer so far
    std::optional<int64_t> quietSinceMs_;  // tick count of the first packet not answered
    std::optional<int64_t> probedAtMs_;    // tick count the PING left (or went out)
    Overdue answer_;                       // the wait for anything after the PING
};

}  // namespace qel
