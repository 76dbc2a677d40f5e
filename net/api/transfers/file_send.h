#pragma once

#include "block_reader.h"
#include "chunk_ids.h"
#include "packet.h"
#include "send_route.h"
#include "send_window.h"
#include "session.h"
#include "transfer_wait.h"

#include "qellib/types.h"
#include "qellib/variant.h"
#include "qellib/x_range.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qel {

class clsSocket;
struct clsPendingPkt;

// One file being sent to one node as FILE chunks: a served GET or a push.
//
// Each (re)start chooses a route (send_route.h): the connection every chunk
// of it rides, and whether the receiver's confirmations pace the chunks.
// Paced, every chunk is flagged "RF" and chunks go while those unconfirmed
// stay within a window that grows with the round trip and the rate
// (send_window.h). Otherwise a few chunks wait on the connection behind the
// one it writes, and each written one lets the next go.
//
// Its bytes are tracked in three marks that mean the same whatever paces
// it: the last byte handed to a connection since the (re)start
// (completedProgress), the last byte the receiver holds as far as it has
// said (confirmedProgress: by its confirmations, or by its answer when
// asked where it stands), and the last byte to send (stopReadingAt). Every
// (re)start goes on from the first byte the receiver does not hold: when
// the connection of a route closes, the receiver is asked (REQCONFIRM) by
// whatever way is left, and answers with the ID of the last chunk it holds
// (chunk_ids.h). A receiver that answers otherwise (another make) holds, as
// far as the sender knows, what it confirmed.
//
// The file stays open until the transfer has ended, and is read in blocks
// (block_reader.h). Every operation works in the session given, which is
// the current one.
class clsFileSend {
  public:
    enum class State {
        Sending,      // chunks go on its route as the pacing allows
        Holding,      // no route: the receiver was asked (REQCONFIRM) to show one
        Interrupted,  // the connection of its route closed: it waits to be settled
        Asking,       // interrupted, and the receiver was asked where it stands
        Done,         // its last chunk arrived, or it was cancelled
    };

    int64_t lngSize = 0;             // the file's size, from the open file
    int64_t completedProgress = -1;  // the last byte handed to a connection; first byte - 1 before
    int64_t confirmedProgress = -1;  // the last byte the receiver holds; first byte - 1 before
    int64_t stopReadingAt = -1;      // the last byte to send
    int32_t routingFailures = 0;     // (re)starts in a row that found no route
    std::string reqID;
    std::string destID;  // the receiver
    Variant Metadata = std::string();

    // Opens the file read-only (never created) and sets the bytes to send:
    // what `range` selects of it (transfer_range.h), the whole file when it
    // is null. False when the file cannot be opened (reported, source
    // "openFile") or the range selects nothing; nothing is sent then.
    bool openFile(Session& own, const std::string& path, const cXRange* range);

    // (Re)starts from the first byte the receiver does not hold, on the
    // route there is now; without one, the receiver is asked to show one
    // and the upload shows "Re-routing", and the fifth (re)start in a row
    // without a route cancels the transfer ("Routing failed"). The last
    // chunk goes with status complete, an empty file as one FILE without
    // data. A read that fails or comes up short (the file shrank), or a
    // file that changed since it was opened (size, modification time, or
    // another file now at its path), cancels the transfer and tells the
    // receiver.
    void start(Session& own);
    // The receiver's FILECONFIRM naming `confirmedID` (a chunk's "ID"
    // followed by "RF"). Sending, a chunk's confirmation stands for it and
    // every byte before it: the next chunks go as the window allows, or the
    // transfer ends with its last chunk confirmed. Holding or interrupted,
    // any answer shows a way to the receiver: the transfer starts again,
    // after the chunk it names.
    void confirmed(Session& own, std::string_view confirmedID);
    // `connection` has written out `chunk`, a FILE of this transfer. Paced
    // by the connection's writes, the next chunks go (or the transfer ends
    // with its last one written). The chunk's buffer serves a later chunk.
    void written(Session& own, clsPendingPkt& chunk, const std::shared_ptr<clsSocket>& connection);

    // Whether its route is `connection` while it sends.
    bool rides(const std::shared_ptr<clsSocket>& connection) const;
    // The connection of its route closed: it waits to be settled.
    void interrupt();
    // One pass of the transfer watch: an interrupted sender asks its
    // receiver where it stands, or gives up at once when no connection is
    // left to carry an answer; one whose receiver has not answered in time
    // (so that it settles within a Timeout of the question), or that waited
    // too long for a FILECONFIRM, gives up and tells the receiver. Each
    // wait is judged by the rule of every watch (TransferWait): what counts
    // as progress is the receiver's word, the bytes it confirms, and a
    // confirmation is waited for from when the first chunk awaiting it left
    // this end; any answer to a question starts the transfer again and ends
    // the wait.
    void settle(Session& own, const WatchPass& pass);

    // Stops the transfer: nothing more is sent, the file is closed and the
    // upload's status becomes cancelled.
    void Cancel(Session& own);
    // Cancel, and tell the receiver with a FILE of status cancelled.
    void cancelAndTell(Session& own);
    // Stops without a word and leaves the upload record alone: a new
    // transfer under the same request ID takes over.
    void dropQuietly();

    State state() const { return state_; }
    bool finished() const { return state_ == State::Done; }
    // The route of the (re)start under way.
    const SendRoute& route() const { return route_; }
    // The chunk bytes handed to connections over every (re)start.
    int64_t handedBytes() const { return handedBytes_; }

  private:
    void pump(Session& own);
    bool windowHasRoom() const;
    bool sendChunk(Session& own, const std::shared_ptr<clsSocket>& connection);
    void hold(Session& own);
    void showRouting(Session& own, std::string_view text) const;
    bool ask(Session& own);
    void holdsThrough(int64_t lastByte);
    bool delivered() const;
    void giveUp(Session& own, std::string_view why);
    void finish(Session& own);
    void end();
    void keepBuffer(std::string&& buffer);
    std::string spareBuffer();
    std::shared_ptr<clsPendingPkt> chunkRoom();

    State state_ = State::Sending;
    SendRoute route_;
    ChunkIDs ids_;
    SendWindow window_;
    BlockReader reader_;
    bool emptySpan_ = false;       // an empty file, sent as one FILE without data
    int64_t chunkBytes_ = 0;       // the chunk size of the (re)start
    int64_t confirmWaitMs_ = 0;    // how long a FILECONFIRM is waited for
    int64_t writtenThrough_ = -1;  // the last byte its connection has written out
    int64_t highestSent_ = -1;     // the last byte ever handed to a connection
    int64_t handedBytes_ = 0;
    bool askedByRoute_ = false;  // the question went by a route, not flooded
    TransferWait confirmWait_;   // for a FILECONFIRM, or the answer to a REQCONFIRM
    TransferWait answerWait_;    // for the receiver's answer after an interruption
    std::string packetID_;       // the ID of the chunk being sent
    clsPacket chunkPacket_;      // the packet of the chunk being sent, its room kept for the next
    std::vector<std::string> spareBuffers_;
    std::deque<std::shared_ptr<clsPendingPkt>> chunkRooms_;  // the pending packets of its chunks, oldest first
};

}  // namespace qel
