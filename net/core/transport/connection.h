#pragma once

#include "connection_services.h"
#include "end_reason.h"
#include "liveness_watch.h"
#include "pending_packet.h"
#include "queue_marks.h"
#include "reconnect_backoff.h"
#include "session.h"
#include "stall_watch.h"
#include "stream_framing.h"

#include "qellib/overdue.h"

#include "platform/socket_control.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qel {

// One TCP connection of the library: its socket control (an element of the
// connection manager's array, which outlives it), the session it works for,
// where it goes, the stream being received and the packets being written.
//
// A connection writes one packet at a time: a packet handed to it while a
// write is in progress waits, first in first out, until the control reports
// the write complete. Its event operations (sendComplete, dataArrival,
// connectionEstab, closeConnection) make its own session current for their
// work and restore the caller's afterwards; a connection whose session is
// gone is closed instead. Send and sendPending run in the current session.
//
// What pauses its reading: packets that found no room to nest
// (ReceiveNesting); its packets then wait in the stream, in order. A relay
// never pauses the connection a relayed packet came from: that would hold up
// every other packet of its peer too; a relayed transfer is paced by its
// receiver's confirmations instead. What ends it, besides a close by either
// side: a broken stream, a queue of the node's own unwritten packets over the
// bound (QueueMarks, which also decides when copies are dropped), a
// write that stalls (StallWatch), a peer that answers nothing, not even a
// PING (LivenessWatch), a header whose end does not come (HeaderBudget),
// text waiting for room beyond the largest packet, and its session going
// away.
class clsSocket : public std::enable_shared_from_this<clsSocket> {
  public:
    // What one arrival goes on to read of what comes while it is handled,
    // after an arrival of at least ReadOnAfterBytes.
    static constexpr int64_t MaxBytesReadOnInOneArrival = 1024 * 1024;
    static constexpr int64_t ReadOnAfterBytes = 64 * 1024;
    // Small packets (of at most MaxGroupedPacketBytes) that wait together
    // leave in one write of at most MaxGroupBytes.
    static constexpr int64_t MaxGroupedPacketBytes = 4 * 1024;
    static constexpr int64_t MaxGroupBytes = 64 * 1024;

    clsSocket(SessionHandle session, std::string connectionID, platform::SocketControl& sck,
              std::shared_ptr<ConnectionServices> services);
    clsSocket(const clsSocket&) = delete;
    clsSocket& operator=(const clsSocket&) = delete;

    const SessionHandle session;  // the session that made the connection
    bool Maintain = false;        // reconnect when it drops
    std::string connectionID;     // key in the connection table, and the control's tag
    std::string remoteNodeID;     // the peer, once a packet of its own came over this connection
    std::string Address;          // host and port (or the host alone) it goes to
    std::string originalAddress;  // the address as the caller gave it
    bool isConnected = false;     // reported established and not yet reported closed
    bool opened = false;          // this node opened it (an outgoing connection)

    PacketFramer incoming;  // the stream being received, with the packet in progress

    std::shared_ptr<clsPendingPkt> packetOut;               // handed to the control most recently
    bool Sending = false;                                   // a write is in progress
    std::deque<std::shared_ptr<clsPendingPkt>> outPending;  // waiting for the write, oldest first

    ReconnectBackoff backoff;  // when a maintained connection may connect again

    // Whether the link may carry packets for nodes beyond its peer: not once
    // its peer was closed as hung (PeerSilent), until the peer has sent a
    // whole packet on it again; a frozen process's system still completes
    // a connect, and the link must not swallow routed traffic meanwhile.
    bool carriesRoutedTraffic() const { return !hungUntilAnswer_; }

    // A blocking connect waiting on this connection, watched by the
    // connection timer: begun with its time-out, ended when the wait ends.
    void beginBlockingConnect(int64_t nowMs, int64_t timeoutMs) {
        blockingConnect_ = BlockingConnect{nowMs, timeoutMs, false};
    }
    void endBlockingConnect() { blockingConnect_.reset(); }
    bool awaitedByBlockingConnect() const { return blockingConnect_.has_value(); }
    // Whether the blocking connect has run longer than its time-out (marked
    // once seen, never cleared while it waits).
    bool blockingConnectOverdue(int64_t nowMs);

    // The element carrying the connection; null once the connection manager
    // has detached it, after which the connection reads as closed and drops
    // whatever it is asked to send.
    platform::SocketControl* sck() const { return sck_; }
    platform::SocketState state() const;
    void detach();

    // Writes the packet now, or queues it behind the write in progress. A
    // connection that is not connected drops it. A packet of the node's own
    // over the connection's bound closes it (its peer does not read), and
    // past the bound in all closes the connections holding most of the
    // node's own first. A packet relayed for another node is dropped instead
    // over the relay mark or past the bounds in all: a relay never closes a
    // reader for what others send it.
    void Send(const std::shared_ptr<clsPendingPkt>& Pend);
    // A copy of a packet flooded to every connection: dropped for this one
    // while its queue is over the flood's soft mark, or past the bounds in
    // all, so that a peer that stops reading neither swells the node nor
    // pauses the connection the flood came from; the flood still reaches
    // every other connection.
    void sendFloodCopy(const std::shared_ptr<clsPendingPkt>& Pend);
    // Hands the packet to the control. A write the control refuses is
    // reported and leaves the connection free to write the next one.
    void sendPending(const std::shared_ptr<clsPendingPkt>& Pend);

    // One pass of the connection timer over the connection's watches: a
    // write in progress that has made no progress for a few of the session's
    // Timeouts (WriteStalled: the peer has stopped reading, see StallWatch),
    // or a peer that has been handed packets, sent nothing back for a few
    // Timeouts, was asked with a PING and answered nothing within two more
    // (PeerSilent: it is hung, see LivenessWatch). Asks the quiet peer on
    // the way. The verdict; the caller ends the connection for it.
    std::optional<EndReason> watch(const WatchPass& pass);

    // The control has written the last packet out: a file chunk is handed
    // to the transfer engine (which may send the next one), then the next
    // waiting packet is written.
    void sendComplete();
    // Reads every byte waiting in the control into the stream being received
    // and hands on the packets it completes.
    void dataArrival(int64_t bytesWaiting);
    // An outgoing connect has completed: raises connectionEstab (once) and,
    // when the session announces itself, sends this node's information.
    void connectionEstab();
    // The one place where a connection ends, for `reason`: closes it (once),
    // raises connectionClosed and lets the transfers that rode it settle; a
    // maintained connection is reconnected unless its session is
    // disconnecting. A close the node asks for (ClosedHere) is never
    // reconnected, and also stops a connect still in progress.
    void end(EndReason reason);
    // end(ClosedHere) when `userInitiated`, else end(ClosedByPeer).
    void closeConnection(bool userInitiated);
    // The peer's side has ended (closed, reset, failed): the complete packets
    // it sent before are handled first, even those waiting for room, and the
    // connection is closed once they are.
    void peerEnded();

    // Forgets what was being received and written: the stream starts afresh
    // and nothing is left marked as in progress or waiting for room.
    void resetStreams();

    // Bytes handed to the connection and not yet written.
    int64_t queuedBytes() const { return queued_.bytes(); }
    // Packets wait in the stream for the handling of packets to have room
    // (see ReceiveNesting): the connection is read no further meanwhile, so
    // its peer is held back by the connection's own window. Each gives
    // whether the connection has just started or stopped waiting.
    bool waitForRoom();
    bool stopWaitingForRoom();
    bool waitingForRoom() const { return waitingForRoom_; }
    // Whether the stream holds text not yet cut into packets.
    bool hasWaitingText() const { return incoming.bufferedBytes() > 0; }
    // Hands on the packets waiting in the stream, in the connection's own
    // session, as far as there is room; whether it handed on any.
    bool handleWaitingPackets();

  private:
    struct BlockingConnect {
        int64_t startedMs = 0;  // tick count
        int64_t timeoutMs = 0;
        bool timedOut = false;
    };

    platform::SocketControl* sck_;
    std::optional<BlockingConnect> blockingConnect_;
    QueueMarks queued_;
    bool waitingForRoom_ = false;
    std::string arrival_;            // the bytes of the arrival being taken in
    bool closeWhenHandled_ = false;  // the peer has ended: close once its packets are handled
    bool hungUntilAnswer_ = false;   // closed as hung, no packet since
    // The packets of the write in progress (packetOut the last), completed together.
    std::vector<std::shared_ptr<clsPendingPkt>> writeGroup_;
    std::vector<std::shared_ptr<clsPendingPkt>> spareGroup_;  // empty; its room serves the next write

    StallWatch stallWatch_;
    LivenessWatch liveness_;

    template <class Work>
    void inSessionFrame(Work&& work);
    void queueCopy(const std::shared_ptr<clsPendingPkt>& Pend, bool taken);
    void queueOwn(const std::shared_ptr<clsPendingPkt>& Pend);
    bool makeRoomInAll(int64_t size);
    void queueForWrite(const std::shared_ptr<clsPendingPkt>& Pend);
    std::optional<EndReason> stallVerdict(const WatchPass& pass, int64_t timeoutMs);
    std::optional<EndReason> livenessVerdict(const WatchPass& pass, int64_t timeoutMs);
    void closeControl();
    void writeNextWaiting();
    void closeForGoneSession();
    static bool carriesFileChunk(const clsPendingPkt& packet);
    void paceUpload(Session& own, clsPendingPkt& chunk);
    void takeArrival(int64_t bytesWaiting);
    void receive();
    void writeGroup();
    static bool joinsGroup(const clsPendingPkt& packet);
    bool handleBuffered();
    void closeIfPeerEnded();
    void watchUnfinishedHeader();
    bool reportFramingErrors();

    static bool mayWaitForArrival(const clsPendingPkt& packet);
    class HeldConfirmations {
      public:
        explicit HeldConfirmations(clsSocket& connection);
        ~HeldConfirmations();
        HeldConfirmations(const HeldConfirmations&) = delete;
        HeldConfirmations& operator=(const HeldConfirmations&) = delete;

      private:
        clsSocket& connection_;
    };

    std::shared_ptr<ConnectionServices> services_;
    bool reportingFramingErrors_ = false;
    bool holdingConfirmations_ = false;  // see HeldConfirmations
};

// Sets the current session's `connected`: whether one of its connections is connected.
void updateConnectedState();

}  // namespace qel
