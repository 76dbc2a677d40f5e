#include "connection.h"

#include "error_log.h"
#include "event_raisers.h"
#include "guarded.h"
#include "input_limits.h"
#include "library_state.h"
#include "receive_nesting.h"
#include "socket_host.h"

#include "platform/event_loop.h"
#include "platform/runtime_error.h"
#include "platform/scoped_assignment.h"

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace qel {

using platform::SocketState;

clsSocket::clsSocket(SessionHandle session, std::string connectionID, platform::SocketControl& sck,
                     std::shared_ptr<ConnectionServices> services)
    : session(std::move(session)),
      connectionID(std::move(connectionID)),
      sck_(&sck),
      queued_(library().queuedInAll),
      services_(std::move(services)) {}

platform::SocketState clsSocket::state() const {
    return sck_ != nullptr ? sck_->state() : SocketState::Closed;
}

void clsSocket::detach() {
    Maintain = false;
    isConnected = false;
    endBlockingConnect();
    resetStreams();
    sck_ = nullptr;
}

bool clsSocket::blockingConnectOverdue(int64_t nowMs) {
    if (!blockingConnect_) {
        return false;
    }
    BlockingConnect& wait = *blockingConnect_;
    wait.timedOut = wait.timedOut || nowMs - wait.startedMs > wait.timeoutMs;
    return wait.timedOut;
}

void clsSocket::closeControl() {
    if (sck_ != nullptr && sck_->state() != SocketState::Closed) {
        sck_->close();
    }
}

template <class Work>
void clsSocket::inSessionFrame(Work&& work) {
    // Held for the frame: the work may drop the connection's last other owner.
    const std::shared_ptr<clsSocket> self = shared_from_this();
    CurrentSessionGuard restore;
    const SessionPtr own = SessionTable::live(session);
    if (!own || !restore.switchTo(session)) {
        closeForGoneSession();
        return;
    }
    guarded("", [&] { work(*own); });
}

void clsSocket::closeForGoneSession() {
    Maintain = false;
    isConnected = false;
    closeControl();
    resetStreams();
}

void clsSocket::resetStreams() {
    incoming.reset();
    std::string().swap(arrival_);  // the room its arrivals took is given back
    closeWhenHandled_ = false;
    const bool wasWaiting = std::exchange(waitingForRoom_, false);  // gone with the stream
    library().headerBudget.forget(*this);
    packetOut.reset();
    writeGroup_.clear();
    Sending = false;
    outPending.clear();
    queued_.reset();
    stallWatch_ = StallWatch();
    liveness_ = LivenessWatch();
    if (wasWaiting && sck_ != nullptr && sck_->state() == SocketState::Connected) {
        sck_->setReadPaused(false);
    }
}

bool clsSocket::waitForRoom() {
    if (waitingForRoom_) {
        return false;
    }
    waitingForRoom_ = true;
    if (sck_ != nullptr) {
        sck_->setReadPaused(true);
    }
    return true;
}

bool clsSocket::stopWaitingForRoom() {
    if (!waitingForRoom_) {
        return false;
    }
    waitingForRoom_ = false;
    // Resuming delivers an arrival, which goes on with the packets held back.
    if (sck_ != nullptr) {
        sck_->setReadPaused(false);
    }
    return true;
}

void clsSocket::Send(const std::shared_ptr<clsPendingPkt>& Pend) {
    guarded("", [&] {
        if (!Pend || state() != SocketState::Connected) {
            return;
        }
        if (Pend->forwarded) {
            queueCopy(Pend, queued_.takesRelayedCopy(Pend->wireSize(), library().outgoingBounds));
        } else {
            queueOwn(Pend);
        }
    });
}

void clsSocket::sendFloodCopy(const std::shared_ptr<clsPendingPkt>& Pend) {
    guarded("", [&] {
        if (!Pend || state() != SocketState::Connected) {
            return;
        }
        queueCopy(Pend, queued_.takesFloodCopy(Pend->wireSize(), Pend->forwarded,
                                               library().outgoingBounds));
    });
}

void clsSocket::queueCopy(const std::shared_ptr<clsPendingPkt>& Pend, bool taken) {
    if (taken) {
        queueForWrite(Pend);
    } else if (queued_.startDroppingCopies()) {
        debugPrint("Connection " + connectionID +
                   " drops copies of packets: its peer reads slowly, or the queues hold "
                   "what they may");
    }
}

void clsSocket::queueOwn(const std::shared_ptr<clsPendingPkt>& Pend) {
    const OutgoingBounds& bounds = library().outgoingBounds;
    const int64_t size = Pend->wireSize();
    if (queued_.bytes() + size > bounds.maxQueuedBytes) {
        end(EndReason::QueueOverBound);
        return;
    }
    if (queued_.overBoundInAll(size, bounds) && !makeRoomInAll(size)) {
        return;  // this connection held most of ours unread, and is closed
    }
    queueForWrite(Pend);
}

// Every queue together is at its bound: the connections holding most of the
// node's own packets unread (not a relayed copy, which is only ever dropped)
// are closed until `size` more fits. Whether this connection is still open.
// With nothing of the node's own left to close for, the packet is taken:
// relayed copies hold no more than their share.
bool clsSocket::makeRoomInAll(int64_t size) {
    const OutgoingBounds& bounds = library().outgoingBounds;
    while (queued_.overBoundInAll(size, bounds)) {
        std::shared_ptr<clsSocket> most;
        for (const std::shared_ptr<clsSocket>& other : library().connectionTable.snapshot()) {
            if (other->queued_.ownBytes() > 0 &&
                (!most || other->queued_.ownBytes() > most->queued_.ownBytes())) {
                most = other;
            }
        }
        if (!most) {
            return true;
        }
        logError(platform::rt::OutOfMemory,
                 "Connection " + most->connectionID + " closed: every connection together holds " +
                     std::to_string(library().queuedInAll.bytes) +
                     " bytes to send, and it most of this node's own");
        most->end(EndReason::QueueOverBound);
        if (most.get() == this) {
            return false;
        }
    }
    return state() == SocketState::Connected;
}

// Hands the admitted packet to the control now, or queues it behind the write
// in progress.
void clsSocket::queueForWrite(const std::shared_ptr<clsPendingPkt>& Pend) {
    if (library().debugMode) {
        debugPrint("<< OUTGOING <<<<<<<<<<\r\n" + Pend->strPacket + Pend->strBody);
    }
    queued_.add(Pend->wireSize(), Pend->forwarded);
    if (Sending || (holdingConfirmations_ && mayWaitForArrival(*Pend))) {
        outPending.push_back(Pend);
    } else if (!outPending.empty()) {
        outPending.push_back(Pend);  // behind the confirmations held, in order
        writeNextWaiting();
    } else {
        sendPending(Pend);
    }
}

// A file chunk's confirmation, which the chunk's sender only counts: it may
// wait for the rest of the arrival that carried the chunk.
bool clsSocket::mayWaitForArrival(const clsPendingPkt& packet) {
    return packet.strBody.empty() && packet.Method == "FILECONFIRM";
}

void clsSocket::sendPending(const std::shared_ptr<clsPendingPkt>& Pend) {
    writeGroup_.clear();
    writeGroup_.push_back(Pend);
    writeGroup();
}

// Hands the packets of writeGroup_ to the control as one write; packetOut is
// the last of them. A write the control refuses is reported and leaves the
// connection free to write the next one.
void clsSocket::writeGroup() {
    Sending = true;
    packetOut = writeGroup_.back();
    const int64_t now = platform::tickCount();
    stallWatch_.writeStarted(now);
    liveness_.wrote(now);
    const bool written = guarded("", false, [&] {
        if (sck_ == nullptr) {
            return false;
        }
        std::array<std::string_view, platform::SocketControl::MaxPieces> pieces;
        size_t count = 0;
        for (const std::shared_ptr<clsPendingPkt>& packet : writeGroup_) {
            pieces[count++] = packet->strPacket;
            pieces[count++] = packet->strBody;
        }
        sck_->sendData(std::span(pieces.data(), count));
        return true;
    });
    if (!written) {
        Sending = false;  // no completion will come for it
        for (const std::shared_ptr<clsPendingPkt>& packet : writeGroup_) {
            queued_.remove(packet->wireSize(), packet->forwarded);
        }
        writeGroup_.clear();
        queued_.settleIfDrained(library().outgoingBounds);
    }
}

// Small packets that wait together (confirmations, answers, notices, a
// file's short last chunk) leave in one write, each chunk's transfer hearing
// of it when the write completes. A larger one, such as a full file chunk,
// leaves alone: its transfer's window times round trips by single chunks,
// and chunks handed over in bursts made it misjudge them.
bool clsSocket::joinsGroup(const clsPendingPkt& packet) {
    return packet.wireSize() <= MaxGroupedPacketBytes;
}

// Writes the oldest waiting packet, with the small ones waiting right behind
// a small one, skipping any the control refuses; once the control is no
// longer connected, the waiting packets are dropped.
void clsSocket::writeNextWaiting() {
    while (!Sending && !outPending.empty()) {
        if (state() != SocketState::Connected) {
            outPending.clear();
            queued_.emptied();
            return;
        }
        writeGroup_.clear();
        int64_t bytes = 0;
        do {
            bytes += outPending.front()->wireSize();
            writeGroup_.push_back(std::move(outPending.front()));
            outPending.pop_front();
        } while (!outPending.empty() && joinsGroup(*writeGroup_.front()) &&
                 joinsGroup(*outPending.front()) &&
                 writeGroup_.size() < platform::SocketControl::MaxPieces / 2 &&
                 bytes + outPending.front()->wireSize() <= MaxGroupBytes);
        writeGroup();
    }
}

bool clsSocket::carriesFileChunk(const clsPendingPkt& packet) {
    return !packet.reqID.empty() && packet.fileProgress.has_value();
}

void clsSocket::paceUpload(Session& own, clsPendingPkt& chunk) {
    if (!services_) {
        return;
    }
    // Held: the engine may send on this connection.
    const std::shared_ptr<ConnectionServices> services = services_;
    services->fileChunkWritten(own, chunk, shared_from_this());
}

std::optional<EndReason> clsSocket::watch(const WatchPass& pass) {
    if (!isConnected || sck_ == nullptr) {
        return std::nullopt;
    }
    const SessionPtr own = SessionTable::live(session);
    const int64_t timeoutMs = own ? int64_t{own->Timeout} : 0;
    if (const std::optional<EndReason> stalled = stallVerdict(pass, timeoutMs)) {
        return stalled;
    }
    return livenessVerdict(pass, timeoutMs);
}

std::optional<EndReason> clsSocket::stallVerdict(const WatchPass& pass, int64_t timeoutMs) {
    if (!Sending) {
        stallWatch_.clear();
        return std::nullopt;
    }
    return stallWatch_.check(pass, socketHost().lastSendProgress(sck_->index()),
                             sck_->bytesDelivered(),
                             StallWatch::boundMs(library().outgoingBounds, timeoutMs));
}

std::optional<EndReason> clsSocket::livenessVerdict(const WatchPass& pass, int64_t timeoutMs) {
    const OutgoingBounds& bounds = library().outgoingBounds;
    if (const std::optional<EndReason> silent =
            liveness_.check(pass, sck_->bytesReceived(), queued_.bytes() + sck_->bytesUnsent(),
                            LivenessWatch::answerBoundMs(bounds, timeoutMs))) {
        return silent;
    }
    if (liveness_.probeDue(pass.nowMs, LivenessWatch::quietBoundMs(bounds, timeoutMs))) {
        liveness_.probed(pass.nowMs);
        inSessionFrame([this](Session&) {
            if (services_) {
                const std::shared_ptr<ConnectionServices> services = services_;
                services->probe(shared_from_this());
            }
        });
    }
    return std::nullopt;
}

void clsSocket::sendComplete() {
    inSessionFrame([this](Session& own) {
        if (!Sending) {
            return;  // nothing of ours in flight (the write was dropped by a close)
        }
        // Held: pacing an upload may write on this connection. The spare
        // list's room serves the next write, so a write allocates no list.
        std::vector<std::shared_ptr<clsPendingPkt>> written =
            std::exchange(writeGroup_, std::move(spareGroup_));
        for (const std::shared_ptr<clsPendingPkt>& packet : written) {
            queued_.remove(packet->wireSize(), packet->forwarded);
        }
        queued_.settleIfDrained(library().outgoingBounds);
        // Each file chunk written goes to its transfer in order, as if it
        // had been written alone.
        for (const std::shared_ptr<clsPendingPkt>& packet : written) {
            if (carriesFileChunk(*packet) && SessionTable::live(session)) {
                paceUpload(own, *packet);
            }
        }
        written.clear();  // the packets go now; the list's room stays for a later write
        spareGroup_ = std::move(written);
        Sending = false;
        writeNextWaiting();
    });
}

void clsSocket::dataArrival(int64_t bytesWaiting) {
    inSessionFrame([this, bytesWaiting](Session&) {
        const HeldConfirmations held(*this);
        takeArrival(bytesWaiting);
        // Nothing new once waiting for room ends: the packets held back go on.
        if (!arrival_.empty() || incoming.bufferedBytes() > 0) {
            receive();
        }
        // A peer that sends faster than its packets are handled has sent
        // more meanwhile: that is handled in this delivery too, up to a
        // bound that leaves the other connections their turn, so a steady
        // stream costs no wait for the next event per piece. After a small
        // arrival the stream was caught up with, and is not read again.
        int64_t last = bytesWaiting;
        for (int64_t taken = 0; last >= ReadOnAfterBytes && taken < MaxBytesReadOnInOneArrival;
             taken += last) {
            if (!isConnected || waitingForRoom_ || reportingFramingErrors_ || sck_ == nullptr ||
                !SessionTable::live(session)) {
                return;
            }
            last = sck_->readWaiting();
            if (last == 0) {
                return;
            }
            takeArrival(last);
            receive();
        }
    });
}

// While an arrival is handled, the confirmations of the file chunks it
// carries wait, to leave together in one write when it is done. A nested
// arrival's end lets them go too: what a handler's wait holds back never
// waits for that handler.
clsSocket::HeldConfirmations::HeldConfirmations(clsSocket& connection) : connection_(connection) {
    connection_.holdingConfirmations_ = true;
}

clsSocket::HeldConfirmations::~HeldConfirmations() {
    connection_.holdingConfirmations_ = false;
    if (!connection_.Sending) {
        connection_.writeNextWaiting();
    }
}

// Takes what the control holds into arrival_; the arrival buffer goes round
// between the control, the stream and here, so a steady stream reuses the
// same three buffers.
void clsSocket::takeArrival(int64_t bytesWaiting) {
    library().counters.bytesIn += bytesWaiting;
    if (sck_ != nullptr) {
        sck_->takeData(arrival_);
    } else {
        arrival_.clear();
    }
    if (!arrival_.empty()) {
        liveness_.heard(static_cast<int64_t>(arrival_.size()));
    }
}

void clsSocket::connectionEstab() {
    inSessionFrame([this](Session& own) {
        if (isConnected) {
            return;
        }
        isConnected = true;
        opened = true;
        backoff.established();
        resetStreams();
        std::string address = Address;
        enmConMode mode = mode_Outgoing;
        std::string id = connectionID;
        if (!raiseConnectionEstab(SessionTable::live(session), address, mode, id)) {
            return;  // the handler shut the node down
        }
        updateConnectedState();
        if (own.announceSelf && services_) {
            services_->sendInfo("BROADCAST", shared_from_this());
        }
    });
}

void clsSocket::closeConnection(bool userInitiated) {
    end(userInitiated ? EndReason::ClosedHere : EndReason::ClosedByPeer);
}

// Every way a connection ends comes here, once: the control closes, the
// node hears connectionClosed, the transfers that rode it settle, and a
// maintained connection comes back (unless the node closed it or is
// disconnecting).
void clsSocket::end(EndReason reason) {
    const bool userInitiated = reason == EndReason::ClosedHere;
    if (isConnected) {
        debugPrint("Connection " + connectionID + " closed: " + std::string(whyEnded(reason)));
    }
    inSessionFrame([this, reason, userInitiated](Session& own) {
        if (userInitiated) {
            Maintain = false;
        }
        if (!isConnected) {
            // Never established: a connect still in progress stops, silently.
            closeControl();
            resetStreams();
            return;
        }
        isConnected = false;
        const bool hung = reason == EndReason::PeerSilent;
        hungUntilAnswer_ = hungUntilAnswer_ || hung;
        // The control closes at once (its unsent bytes still flush in the
        // background), so there is nothing to wait for.
        closeControl();
        resetStreams();
        if (hung && services_) {
            // Its routes go with it, before anyone hears of the close.
            const std::shared_ptr<ConnectionServices> services = services_;
            services->neighbourHung(own, remoteNodeID);
        }
        std::string address = Address;
        std::string nodeID = remoteNodeID;
        std::string id = connectionID;
        if (!raiseConnectionClosed(SessionTable::live(session), address, nodeID, id)) {
            return;
        }
        updateConnectedState();
        backoff.ended(platform::tickCount(), countsAsDrop(reason));
        if (services_) {
            // Held: the services outlive a change of the library's own.
            const std::shared_ptr<ConnectionServices> services = services_;
            services->connectionClosed(own, shared_from_this());
            if (Maintain && !own.disconnecting) {
                services->reconnect(shared_from_this());
            }
        }
    });
}

void clsSocket::peerEnded() {
    inSessionFrame([this](Session&) {
        if (!isConnected) {
            end(EndReason::ClosedByPeer);
            return;
        }
        closeWhenHandled_ = true;
        if (reportingFramingErrors_) {
            return;  // the cut under way goes on, and closes once it is done
        }
        handleBuffered();
    });
}

// Once the stream holds nothing more to hand on, an ended peer's connection closes.
void clsSocket::closeIfPeerEnded() {
    if (closeWhenHandled_ && isConnected) {
        end(EndReason::ClosedByPeer);
    }
}

// Reports what the framing found wrong, after the cut. A later arrival on
// this connection while an Error handler waits only joins the stream, so the
// packets still leave it in byte order. False when the node went away meanwhile.
bool clsSocket::reportFramingErrors() {
    std::vector<WireError> errors = incoming.takeErrors();
    if (errors.empty()) {
        return true;
    }
    {
        const platform::ScopedAssignment reporting(reportingFramingErrors_, true);
        for (const WireError& error : errors) {
            logError(error);
        }
    }
    if (!SessionTable::live(session)) {
        closeForGoneSession();
        return false;
    }
    return true;
}

// Takes the text that just arrived (in arrival_) and hands every packet it completes to
// the receive pipeline, in order. A broken stream closes the connection; a
// connection whose session is gone meanwhile is closed and read no further.
// Text waiting for room grows no further than the largest packet: beyond,
// the connection is closed (reported).
void clsSocket::receive() {
    guarded("", [&] {
        LibraryState& lib = library();
        if (lib.debugMode) {
            debugPrint(">> INCOMING >>>>>>>>>>\r\n" + arrival_);
        }
        // A handler waiting below may take the next arrival into arrival_:
        // it is given up to the stream here and not touched after.
        incoming.appendTrading(arrival_);
        if (waitingForRoom_ && incoming.bufferedBytes() > limits::MaxHeldStreamBytes) {
            logError(platform::rt::OutOfMemory,
                     "Connection closed: " + std::to_string(incoming.bufferedBytes()) +
                         " bytes wait while packet handlers wait");
            end(EndReason::HeldTextOverBound);
            return;
        }
        if (reportingFramingErrors_) {
            return;  // the cut under way takes it once its errors are reported
        }
        handleBuffered();
        watchUnfinishedHeader();
    });
}

// A header the stream could not cut for want of its end, with nothing else
// keeping it from being cut, counts against the budget of unfinished headers.
// Until a body comes, the connection reads small pieces.
void clsSocket::watchUnfinishedHeader() {
    HeaderBudget& budget = library().headerBudget;
    const bool unfinished = isConnected && !waitingForRoom_ && !incoming.packetIn().HeaderDone &&
                            incoming.bufferedBytes() > 0;
    if (sck_ != nullptr) {
        sck_->setReadPiece(incoming.packetIn().HeaderDone ? 0 : HeaderBudget::HeaderReadPieceBytes);
    }
    if (!unfinished) {
        budget.forget(*this);
        return;
    }
    // Held: ending this connection may drop its last other owner.
    const std::shared_ptr<clsSocket> self = shared_from_this();
    for (const HeaderBudget::Verdict& givenUp :
         budget.note(self, incoming.heldBytes(), platform::tickCount())) {
        givenUp.connection->end(givenUp.reason);
    }
}

bool clsSocket::handleWaitingPackets() {
    bool handled = false;
    inSessionFrame([this, &handled](Session&) {
        if (!reportingFramingErrors_) {
            handled = handleBuffered();
            watchUnfinishedHeader();
        }
    });
    return handled;
}

// Cuts the packets the stream holds and hands each to the receive pipeline,
// one after another, while handling may nest one level deeper; otherwise the
// rest stays in the stream, in order, and the connection is held until there
// is room. A handler that waits lets the next packets of this stream be
// handled inside its wait, still in byte order. Whether a packet was handed on.
bool clsSocket::handleBuffered() {
    // Held: the pipeline may drop the connection's last other owner.
    const std::shared_ptr<clsSocket> self = shared_from_this();
    ReceiveNesting& nesting = library().receiveNesting;
    bool handled = false;
    for (;;) {
        if (!hasWaitingText()) {
            closeIfPeerEnded();
            return handled;
        }
        if (waitingForRoom_) {
            return handled;  // the rest waits, in order, for room to nest
        }
        if (!nesting.roomForOneMore()) {
            nesting.hold(self);
            return handled;
        }
        clsPacket packet;
        const PacketFramer::Cut cut = incoming.next(packet);
        if (!reportFramingErrors()) {
            return handled;
        }
        if (cut == PacketFramer::Cut::NeedMore) {
            closeIfPeerEnded();  // a packet cut short by the end is no packet
            return handled;
        }
        if (cut == PacketFramer::Cut::Broken) {
            end(EndReason::BrokenStream);
            return handled;
        }
        library().headerBudget.packetCompleted(*this);
        backoff.packetArrived();
        hungUntilAnswer_ = false;
        if (library().debugMode) {
            debugPrint("** PROCESS " + packet.Method);
        }
        if (services_) {
            const ReceiveNesting::Level level(nesting, *this);
            guarded("", [&] { services_->processPacket(packet, self); });
        }
        incoming.keepBody(std::move(packet.Data));
        handled = true;
        // The handler may have waited: its node may be gone, and this
        // connection closed (which empties its stream) or fed meanwhile.
        if (!SessionTable::live(session)) {
            closeForGoneSession();
            return handled;
        }
    }
}

void updateConnectedState() {
    guarded("", [] {
        const SessionPtr& current = currentSession();
        if (!current) {
            return;
        }
        current->connected = false;
        for (const std::shared_ptr<clsSocket>& connection : library().connectionTable.snapshot()) {
            if (connection->session.lock() == current &&
                connection->state() == SocketState::Connected) {
                current->connected = true;
                return;
            }
        }
    });
}

}  // namespace qel
