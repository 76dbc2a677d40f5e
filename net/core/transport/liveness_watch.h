#pragma once

#include <cstdint>
#include <optional>

namespace qel {

struct OutgoingBounds;

// Whether a neighbour still answers. Small packets never fill a connection's
// buffers, so a hung peer (a stopped process, a laptop whose lid closed)
// shows no stalled write: it only stops sending anything back. A neighbour
// that has been handed packets and sent nothing since for the quiet bound is
// asked with a PING; one that sends nothing within the answer bound after
// the PING is taken for hung. One that answers stays, however quiet. While
// a backlog of ours waits to leave this end, the peer is a slow reader (whose
// stalls the StallWatch judges) and its silence is not counted: it can
// answer only once it has read up to the PING. The packets just handed over
// are no backlog.
class LivenessWatch {
  public:
    enum class Verdict { Alive, Probe, Hung };
    static constexpr int64_t BacklogBytes = 64 * 1024;

    // Something was handed to the peer: its silence counts from the first
    // packet after it last sent anything.
    void wrote(int64_t nowMs) {
        if (!quietSinceMs_) {
            quietSinceMs_ = nowMs;
        }
    }
    // Bytes came from the peer: it is alive, nothing is awaited.
    void heard() {
        quietSinceMs_.reset();
        probedAtMs_.reset();
    }
    void probed(int64_t nowMs) { probedAtMs_ = nowMs; }

    // One pass of the connection timer; `bytesWaiting` is what of ours has
    // not left this end yet.
    Verdict check(int64_t nowMs, int64_t bytesWaiting, int64_t quietMs, int64_t answerMs);

    // The quiet bound: a few of the session's Timeouts, as a stalled write
    // may take; the answer bound: two Timeouts. Both within the stall bounds.
    static int64_t quietBoundMs(const OutgoingBounds& bounds, int64_t timeoutMs);
    static int64_t answerBoundMs(const OutgoingBounds& bounds, int64_t timeoutMs);

  private:
    std::optional<int64_t> quietSinceMs_;  // tick count of the first packet not answered
    std::optional<int64_t> probedAtMs_;    // tick count the PING left (or went out)
};

}  // namespace qel
