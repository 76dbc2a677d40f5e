#pragma once

#include "end_reason.h"

#include "qellib/overdue.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace qel {

class clsSocket;

// The packet headers that connections are receiving and have not seen the
// end of yet. Each may wait for its end only so long, and together they may
// hold only so many bytes: a peer could otherwise open many connections and
// keep each one a byte short of a header's end, holding a header's worth of
// memory on every one for as long as it liked. An accepted connection's
// first packet is awaited the same time from its accept, so that a peer
// cannot hold connections by sending nothing at all. The budget only
// decides: its owner ends the connections it names, each for its reason.
class HeaderBudget {
  public:
    struct Bounds {
        // Held by every unfinished header together; the buffers that hold them
        // take up to about twice that, with their room to grow.
        int64_t maxBytes = int64_t{8} * 1024 * 1024;
        // From a header's first byte to its end, and from an accept to the
        // end of the connection's first packet.
        int64_t maxWaitMs = 10'000;
    };

    // A connection the budget gives up, and why.
    struct Verdict {
        std::shared_ptr<clsSocket> connection;
        EndReason reason;
    };

    // What a connection reads at once while it receives a header, or waits
    // for one: connections holding unfinished headers then hold little
    // beyond what the budget counts. A body is read in whole pieces.
    static constexpr int64_t HeaderReadPieceBytes = 16 * 1024;

    HeaderBudget() = default;
    HeaderBudget(const HeaderBudget&) = delete;
    HeaderBudget& operator=(const HeaderBudget&) = delete;

    // `connection` holds `bytes` of a header whose end has not come. Beyond
    // the byte bound, the connections holding most (the one waiting longest,
    // among equals) are given up (HeadersOverBudget) until the rest are
    // within it; they leave the budget at once.
    std::vector<Verdict> note(const std::shared_ptr<clsSocket>& connection, int64_t bytes,
                              int64_t nowMs);
    // The connection holds no unfinished header (any more).
    void forget(const clsSocket& connection);
    // `connection` was accepted at `nowMs`: its first packet is awaited.
    void accepted(const std::shared_ptr<clsSocket>& connection, int64_t nowMs);
    // `connection` has received a whole packet. The first one of an accepted
    // connection proves its peer to the accept limits (see SocketControl).
    void packetCompleted(clsSocket& connection);
    // One pass of the connection timer: the connections whose header
    // (HeaderTooSlow), or accepted connections whose first packet
    // (SilentSinceAccept), has waited past its time (see Overdue).
    std::vector<Verdict> overdue(const WatchPass& pass);
    // Once the connections given up for their headers held much, the memory
    // they freed is given back to the system.
    void returnFreedMemory();

    int64_t heldBytes() const { return heldBytes_; }
    size_t unfinishedHeaders() const { return entries_.size(); }
    size_t awaitedFirstPackets() const { return firstPackets_.size(); }

    Bounds bounds;  // tests shorten them

  private:
    struct Entry {
        std::weak_ptr<clsSocket> connection;
        int64_t since = 0;  // tick count of the header's first byte
        int64_t bytes = 0;
        Overdue end;  // the wait for the header's end
    };

    struct Awaited {
        std::weak_ptr<clsSocket> connection;
        int64_t since = 0;  // tick count of the accept
        Overdue packet;     // the wait for the first whole packet
    };

    // Drops the entries of connections that are gone.
    void forgetGone();
    std::vector<Verdict> silentPastTime(const WatchPass& pass);
    std::vector<Verdict> headersPastTime(const WatchPass& pass);
    std::shared_ptr<clsSocket> biggest();
    void giveUp(const std::shared_ptr<clsSocket>& connection);

    std::unordered_map<const clsSocket*, Entry> entries_;
    int64_t heldBytes_ = 0;
    int64_t givenUpBytes_ = 0;  // held by the connections given up since memory was last given back
    std::unordered_map<const clsSocket*, Awaited> firstPackets_;  // accepted, none complete yet
};

}  // namespace qel
