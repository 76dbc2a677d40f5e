#pragma once

#include "session.h"
#include "transfer_limits.h"

#include "qellib/overdue.h"
#include "qellib/types.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// The receiving side's record of its running transfers (the session's
// `runningRequests`): the files this node asked for and the pushes whose
// first FILE reached it, each with its sender, until it ends. When the
// connection a transfer's packets came by closes, its sender has a grace
// period to come back by another route; after it, the transfer is given up
// and the application hears of it as a cancel (transfer_settler.h). Every
// store here is bounded: a peer's pushes per peer and in all, this node's
// own requests in all (the oldest giving way).
namespace qel {

class clsSocket;

// This node asked `nodeID` for a file under `reqID`, from byte `firstByte`
// on; the GET went on `via` (null when it was flooded).
void noteRequestMade(Session& own, const std::string& reqID, const std::string& nodeID,
                     const std::shared_ptr<clsSocket>& via, int64_t firstByte);

// A FILE (with its status) or REQCONFIRM (no status) of `reqID` came from
// `source` over `connection`. A packet of the transfer's own sender keeps
// it standing; a FILE that ends it (complete or cancelled) ends the record;
// the first FILE of an unknown transfer starts the record of a push.
void noteSenderHeard(Session& own, const std::string& reqID, const std::string& source,
                     const std::shared_ptr<clsSocket>& connection, int32_t fileStatus);
inline constexpr int32_t NoFileStatus = -1;

// Bytes `first` to `last` of `reqID` from `source` reached the application.
// Those that join the bytes held without a gap are held too.
void noteChunkHeld(Session& own, const std::string& reqID, const std::string& source,
                   int64_t first, int64_t last);

// The last byte of `reqID` from `source` held without a gap (the first byte
// asked for - 1 while none is); none when the node follows no such transfer.
std::optional<int64_t> heldThrough(const Session& own, const std::string& reqID,
                                   const std::string& source);

// Whether a chunk of `reqID` from `source`, a transfer the node does not
// follow, is to be refused: only the first since the node last refused it
// (the latest few remembered).
bool refuseOnce(Session& own, const std::string& reqID, const std::string& source);

// Whether the node follows a transfer under `reqID` from `source`: a file it
// asked that node for, or a push from it that it took.
bool followsTransfer(const Session& own, const std::string& reqID, const std::string& source);

// This node has ended the transfer under `reqID` from `nodeID` itself.
void forgetRequest(Session& own, const std::string& reqID, const std::string& nodeID);

// `connection` closed: the transfers whose packets came by it (or, not yet
// started, whose sender has no way left at all) start their grace period.
// Whether any did.
bool requestsLostConnection(Session& own, const std::shared_ptr<clsSocket>& connection);

// One pass of the transfer watch: takes out the transfers whose grace
// period has run out with nothing of their sender heard, by the rule of
// every watch (a pause of this process, with the sender's packets still
// unread, is not its silence), oldest first: their senders are
// unreachable.
std::vector<std::string> takeRequestsGivenUp(Session& own, const WatchPass& pass);

}  // namespace qel
