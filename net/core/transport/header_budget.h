#pragma once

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
// cannot hold connections by sending nothing at all.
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

    // What a connection reads at once while it receives a header, or waits
    // for one: connections holding unfinished headers then hold little
    // beyond what the budget counts. A body is read in whole pieces.
    static constexpr int64_t HeaderReadPieceBytes = 16 * 1024;

    HeaderBudget() = default;
    HeaderBudget(const HeaderBudget&) = delete;
    HeaderBudget& operator=(const HeaderBudget&) = delete;

    // `connection` holds `bytes` of a header whose end has not come. Beyond
    // the byte bound the connection holding most (the one waiting longest,
    // among equals) is closed, until the rest are within it.
    void note(const std::shared_ptr<clsSocket>& connection, int64_t bytes, int64_t nowMs);
    // The connection holds no unfinished header (any more).
    void forget(const clsSocket& connection);
    // `connection` was accepted at `nowMs`: its first packet is awaited.
    void accepted(const std::shared_ptr<clsSocket>& connection, int64_t nowMs);
    // `connection` has received a whole packet. The first one of an accepted
    // connection proves its peer to the accept limits (see SocketControl).
    void packetCompleted(clsSocket& connection);
    // Closes the connections whose header, or accepted connections whose
    // first packet, has waited past its time, as two calls in a row see it
    // (a process that was stopped for a while sees every header overdue
    // before the rest of it is delivered). Once the connections closed for
    // their headers held much, the memory they freed is given back to the
    // system.
    void closeOverdue(int64_t nowMs);

    int64_t heldBytes() const { return heldBytes_; }
    size_t unfinishedHeaders() const { return entries_.size(); }
    size_t awaitedFirstPackets() const { return firstPackets_.size(); }

    Bounds bounds;  // tests shorten them

  private:
    struct Entry {
        std::weak_ptr<clsSocket> connection;
        int64_t since = 0;  // tick count of the header's first byte
        int64_t bytes = 0;
        bool overdue = false;  // seen past its time by the last call
    };

    struct Awaited {
        std::weak_ptr<clsSocket> connection;
        int64_t since = 0;     // tick count of the accept
        bool overdue = false;  // seen past its time by the last call
    };

    // Drops the entries of connections that are gone.
    void forgetGone();
    // The accepted connections still silent past their time, as two calls in
    // a row see it; drops those closed meanwhile.
    std::vector<std::shared_ptr<clsSocket>> silentPastTime(int64_t nowMs);
    std::shared_ptr<clsSocket> biggest();
    void close(const std::shared_ptr<clsSocket>& connection);

    std::unordered_map<const clsSocket*, Entry> entries_;
    int64_t heldBytes_ = 0;
    int64_t closedBytes_ = 0;  // held by the connections closed since memory was last given back
    std::unordered_map<const clsSocket*, Awaited> firstPackets_;  // accepted, none complete yet
};

}  // namespace qel
