#include "file_send.h"

#include "connection.h"
#include "error_log.h"
#include "file_packets.h"
#include "guarded.h"
#include "pending_packet.h"
#include "transfer_limits.h"
#include "transfer_range.h"

#include "platform/event_loop.h"
#include "platform/runtime_error.h"
#include "qellib/x_file.h"

#include <algorithm>
#include <utility>

namespace qel {
namespace {

constexpr int32_t MaxRoutingFailures = 5;

// The upload record of this transfer: the one under its request ID, when it
// is this receiver's.
cXFile* uploadOf(Session& own, const std::string& reqID, const std::string& destID) {
    std::shared_ptr<cXFile>* found = own.uploads.find(reqID);
    return found != nullptr && (*found)->nodeID == destID ? found->get() : nullptr;
}

int64_t timeouts(const Session& own, int64_t count) {
    return count * std::max<int64_t>(own.Timeout, 1);
}

// How long an interrupted sender waits for its receiver's answer: its
// Timeouts less the one pass of the watch by which the verdict may follow
// the wait, so that it settles within them of its question; never less
// than half of them.
int64_t answerWaitMs(const Session& own) {
    const int64_t settled = timeouts(own, transfer_limits::ReceiverAnswerTimeouts);
    return std::max(settled - transfer_limits::WatchIntervalMs, settled / 2);
}

}  // namespace

bool clsFileSend::openFile(Session& own, const std::string& path, const cXRange* range) {
    const bool opened = guarded("openFile", false, [&] {
        if (const int error = reader_.open(path); error != 0) {
            throw platform::errorFromErrno(error);
        }
        lngSize = reader_.size();
        return true;
    });
    if (!opened) {
        return false;
    }
    if (cXFile* upload = uploadOf(own, reqID, destID)) {
        upload->lngSize = lngSize;
    }
    const std::optional<ByteSpan> span = servedSpan(range, lngSize);
    if (!span) {
        end();
        return false;
    }
    emptySpan_ = span->empty();
    completedProgress = span->first - 1;
    confirmedProgress = completedProgress;
    stopReadingAt = span->last;
    return true;
}

void clsFileSend::start(Session& own) {
    if (finished()) {
        return;
    }
    if (!ids_.renew()) {
        giveUp(own, "it started again too often");
        return;
    }
    if (!emptySpan_ && confirmedProgress >= stopReadingAt) {
        finish(own);  // the receiver holds it all: its last chunk arrived
        return;
    }
    route_ = sendRouteTo(own, destID);
    chunkBytes_ = chunkSizeFor(own.filePacket);
    window_.restart(chunkBytes_);
    confirmWaitMs_ = timeouts(own, transfer_limits::ConfirmWaitTimeouts);
    completedProgress = confirmedProgress;
    writtenThrough_ = confirmedProgress;
    answerWait_.stop();
    confirmWait_.stop();
    if (route_.connection.expired()) {
        hold(own);
        return;
    }
    routingFailures = 0;
    showRouting(own, "");
    state_ = State::Sending;
    pump(own);
}

// No way to the receiver: ask it to show one (its FILECONFIRM starts the
// transfer again), or give up after the fifth time in a row.
void clsFileSend::hold(Session& own) {
    state_ = State::Holding;
    if (++routingFailures >= MaxRoutingFailures) {
        cancelAndTell(own);  // flooded, as the questions were
        showRouting(own, "Routing failed");
        return;
    }
    showRouting(own, "Re-routing");
    if (ask(own)) {
        confirmWait_.start(platform::tickCount(), confirmWaitMs_, confirmedProgress);
    }
}

// What the upload shows of the way to its receiver: "" while there is one.
void clsFileSend::showRouting(Session& own, std::string_view text) const {
    if (cXFile* upload = uploadOf(own, reqID, destID)) {
        upload->extendedStatus = text;
    }
}

// Hands chunks to the route's connection while the pacing allows.
void clsFileSend::pump(Session& own) {
    if (state_ != State::Sending) {
        return;
    }
    const std::shared_ptr<clsSocket> connection = route_.connection.lock();
    if (!connection || !connection->isConnected) {
        interrupt();  // it closed before the transfer heard of it
        return;
    }
    if (emptySpan_) {
        // An empty file: one FILE, no data, no range.
        ids_.write(-1, packetID_);
        sendTransferChunk(own, {destID, reqID, Metadata, {}, FS_Complete, packetID_, route_.paced},
                          std::string(), chunkPacket_, chunkRoom(), connection);
        finish(own);
        return;
    }
    while (state_ == State::Sending && completedProgress < stopReadingAt && windowHasRoom()) {
        if (!sendChunk(own, connection)) {
            return;
        }
    }
}

bool clsFileSend::windowHasRoom() const {
    const int64_t inFlight =
        completedProgress - (route_.paced ? confirmedProgress : writtenThrough_);
    if (inFlight <= 0) {
        return true;
    }
    const int64_t next = std::min(chunkBytes_, stopReadingAt - completedProgress);
    const int64_t limit = route_.paced
                              ? window_.limit()
                              : std::max(transfer_limits::QueuedAheadBytes, 2 * chunkBytes_);
    return inFlight + next <= limit;
}

// Reads the next chunk and hands it to `connection`. False when the
// transfer was cancelled instead.
bool clsFileSend::sendChunk(Session& own, const std::shared_ptr<clsSocket>& connection) {
    const int64_t first = completedProgress + 1;
    const int64_t count = std::min(chunkBytes_, stopReadingAt - first + 1);
    const int64_t last = first + count - 1;
    const bool complete = last >= stopReadingAt;
    std::string body = spareBuffer();
    const bool read = guarded("sendNext", false, [&] {
        reader_.copy(first, count, stopReadingAt, body);
        if (complete) {
            reader_.checkUnchanged();  // a file changed before its end never arrives complete
        }
        return true;
    });
    if (!read) {
        cancelAndTell(own);
        return false;
    }
    completedProgress = last;
    highestSent_ = std::max(highestSent_, last);
    handedBytes_ += count;
    const int64_t now = platform::tickCount();
    if (route_.paced) {
        window_.sent(last, confirmedProgress, now);
        if (!confirmWait_.running()) {
            confirmWait_.start(now, confirmWaitMs_, confirmedProgress);
        }
    }
    if (cXFile* upload = uploadOf(own, reqID, destID); upload && upload->Status != FS_Canceled) {
        upload->Status = FS_Transferring;
    }
    ids_.write(last, packetID_);
    const ContentRangeText range(first, last, lngSize);
    sendTransferChunk(own,
                      {destID, reqID, Metadata, range.view(), complete ? FS_Complete : FS_Transferring,
                       packetID_, route_.paced},
                      std::move(body), chunkPacket_, chunkRoom(), connection);
    return true;
}

void clsFileSend::confirmed(Session& own, std::string_view confirmedID) {
    const std::optional<int64_t> named = ids_.confirmedLastByte(confirmedID);
    switch (state_) {
        case State::Done:
            return;
        case State::Sending:
            // One that names no chunk answers an earlier question: nothing new.
            if (named) {
                holdsThrough(*named);
                if (delivered()) {
                    finish(own);
                } else {
                    pump(own);
                }
            }
            return;
        case State::Holding:
        case State::Interrupted:
        case State::Asking:
            // The receiver was heard by a way open now: it goes on after
            // what it holds.
            if (named) {
                holdsThrough(*named);
            }
            start(own);
            return;
    }
}

// The receiver holds every byte through `lastByte`: chunks arrive in order
// on a route, and every (re)start begins after bytes the receiver holds. A
// byte never sent is no byte it holds.
void clsFileSend::holdsThrough(int64_t lastByte) {
    if (lastByte <= confirmedProgress || lastByte > highestSent_) {
        return;
    }
    confirmedProgress = lastByte;
    completedProgress = std::max(completedProgress, confirmedProgress);
    const int64_t now = platform::tickCount();
    window_.confirmed(confirmedProgress, now);
    // What is still unconfirmed is waited for from now.
    if (completedProgress == confirmedProgress) {
        confirmWait_.stop();
    } else if (confirmWait_.running()) {
        confirmWait_.start(now, confirmWaitMs_, confirmedProgress);
    }
}

// Whether the last chunk has arrived (paced) or been written out.
bool clsFileSend::delivered() const {
    return (route_.paced ? confirmedProgress : writtenThrough_) >= stopReadingAt;
}

void clsFileSend::written(Session& own, clsPendingPkt& chunk,
                          const std::shared_ptr<clsSocket>& connection) {
    if (!chunk.needsConfirmation) {
        keepBuffer(std::move(chunk.strBody));  // nothing sends it again
    }
    if (state_ != State::Sending || route_.connection.lock() != connection ||
        !ids_.ofCurrentStart(chunk.ID) || !chunk.fileProgress) {
        return;  // not a chunk of this (re)start
    }
    // The receiver can confirm nothing it has not been sent: once the first
    // chunk it has yet to confirm leaves this end (late, when this process
    // stood still with it), its confirmation is waited for from then.
    const bool firstAwaitedLeft =
        writtenThrough_ <= confirmedProgress && *chunk.fileProgress > confirmedProgress;
    writtenThrough_ = std::max(writtenThrough_, *chunk.fileProgress);
    if (route_.paced) {
        if (firstAwaitedLeft && confirmWait_.running()) {
            confirmWait_.start(platform::tickCount(), confirmWaitMs_, confirmedProgress);
        }
        return;
    }
    if (delivered()) {
        finish(own);
    } else {
        pump(own);
    }
}

bool clsFileSend::rides(const std::shared_ptr<clsSocket>& connection) const {
    return state_ == State::Sending && route_.connection.lock() == connection;
}

void clsFileSend::interrupt() {
    if (state_ != State::Sending) {
        return;
    }
    state_ = State::Interrupted;
    confirmWait_.stop();
}

void clsFileSend::settle(Session& own, const WatchPass& pass) {
    switch (state_) {
        case State::Interrupted:
            if (!own.connected) {
                giveUp(own, "its connection closed and no connection is left to reach the receiver");
                return;
            }
            state_ = State::Asking;
            // Waited for from the question: a pause of this process before
            // it went takes nothing from the receiver's time.
            if (ask(own)) {
                answerWait_.start(pass.nowMs, answerWaitMs(own), confirmedProgress);
            }
            return;
        case State::Asking:
            if (!own.connected || answerWait_.overdue(pass, confirmedProgress)) {
                giveUp(own, "its connection closed and the receiver was not heard since");
            } else if (!askedByRoute_ && chunkRoute(own, destID)) {
                ask(own);  // a way to the receiver opened since the question was flooded
            }
            return;
        case State::Sending:
        case State::Holding:
            if (confirmWait_.overdue(pass, confirmedProgress)) {
                giveUp(own, "no confirmation came");
            }
            return;
        case State::Done:
            return;
    }
}

// Asks the receiver where it stands, by the route to it or, without one,
// flooded: its FILECONFIRM names the last byte it holds. False when the
// transfer was given up instead.
bool clsFileSend::ask(Session& own) {
    if (!ids_.renew()) {
        giveUp(own, "it asked its receiver too often");
        return false;
    }
    ids_.writeQuestion(packetID_);
    askedByRoute_ = chunkRoute(own, destID) != nullptr;
    sendReqConfirm(reqID, destID, packetID_);
    return true;
}

void clsFileSend::giveUp(Session& own, std::string_view why) {
    debugPrint("Transfer " + reqID + " to " + destID + " cancelled: " + std::string(why));
    cancelAndTell(own);
}

void clsFileSend::finish(Session& own) {
    end();
    if (cXFile* upload = uploadOf(own, reqID, destID); upload && upload->Status != FS_Canceled) {
        upload->Status = FS_Complete;
    }
}

void clsFileSend::Cancel(Session& own) {
    guarded("Cancel", [&] {
        end();
        if (cXFile* upload = uploadOf(own, reqID, destID)) {
            upload->Status = FS_Canceled;
        }
    });
}

void clsFileSend::cancelAndTell(Session& own) {
    Cancel(own);
    sendFileRefusal(reqID, destID);
}

void clsFileSend::dropQuietly() {
    end();
}

void clsFileSend::end() {
    state_ = State::Done;
    confirmWait_.stop();
    answerWait_.stop();
    window_.close();
    spareBuffers_.clear();
    chunkRooms_.clear();
    guarded("closeFile", [&] { reader_.close(); });
}

void clsFileSend::keepBuffer(std::string&& buffer) {
    const auto kept = static_cast<int64_t>(spareBuffers_.size());
    if (!finished() && buffer.capacity() > 0 &&
        (kept + 1) * std::max<int64_t>(chunkBytes_, 1) <= transfer_limits::SpareChunkBytes) {
        buffer.clear();
        spareBuffers_.push_back(std::move(buffer));
    }
}

// The pending packet the next chunk is written into: the oldest chunk's, once
// nothing but this transfer holds it (chunks are written out in order), else
// a new one, kept while the transfer keeps fewer than a window's worth.
std::shared_ptr<clsPendingPkt> clsFileSend::chunkRoom() {
    if (!chunkRooms_.empty() && chunkRooms_.front().use_count() == 1) {
        std::shared_ptr<clsPendingPkt> room = std::move(chunkRooms_.front());
        chunkRooms_.pop_front();
        room->reuse();
        chunkRooms_.push_back(room);
        return room;
    }
    auto room = std::make_shared<clsPendingPkt>();
    if (static_cast<int64_t>(chunkRooms_.size()) < transfer_limits::KeptChunkRooms) {
        chunkRooms_.push_back(room);
    }
    return room;
}

std::string clsFileSend::spareBuffer() {
    if (spareBuffers_.empty()) {
        return std::string();
    }
    std::string buffer = std::move(spareBuffers_.back());
    spareBuffers_.pop_back();
    return buffer;
}

}  // namespace qel
