#pragma once

#include <algorithm>
#include <cstdint>

namespace qel {

// When a maintained connection may connect again. Only a peer that accepts
// the connection and drops it before a complete packet has arrived is backed
// off: the first such drop reconnects at once, each one after it waits 1 s,
// doubling up to 60 s, so it costs a handful of connects rather than
// thousands. A connect that fails (the peer is down) leaves the schedule as
// it is, and a complete packet from the peer starts it afresh: a link that
// carried packets and dropped is retried at once and on every pass after. An
// end this node decided (a watch or a bound) never counts as a drop.
class ReconnectBackoff {
  public:
    static constexpr int64_t FirstDelayMs = 1000;
    static constexpr int64_t LongestDelayMs = 60'000;

    bool due(int64_t nowMs) const { return nowMs >= notBeforeMs_; }

    void established() {
        established_ = true;
        packetArrived_ = false;
    }
    // A complete packet came from the peer: the peer is worth coming back to.
    void packetArrived() {
        packetArrived_ = true;
        delayMs_ = 0;
        notBeforeMs_ = 0;
    }
    // The connection ended; `byPeer` when the peer dropped it (see
    // countsAsDrop), which alone makes a reconnect wait.
    void ended(int64_t nowMs, bool byPeer) {
        if (byPeer && established_ && !packetArrived_) {
            notBeforeMs_ = nowMs + delayMs_;
            delayMs_ = delayMs_ == 0 ? FirstDelayMs : std::min(delayMs_ * 2, LongestDelayMs);
        }
        established_ = false;
        packetArrived_ = false;
    }

  private:
    int64_t delayMs_ = 0;
    int64_t notBeforeMs_ = 0;
    bool established_ = false;
    bool packetArrived_ = false;
};

}  // namespace qel
