#pragma once

#include "dispatch_table.h"
#include "pending_packet.h"
#include "session.h"

#include "qellib/overdue.h"
#include "qellib/variant.h"
#include "qellib/x_range.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// The file transfer engine of a node. The serving side answers GET with FILE
// chunks (or one refusal), sends pushes the same way, paces each transfer
// (by its connection's writes, or by FILECONFIRM when the node routes files
// or a relay carries the chunks; file_send.h) and keeps an upload record
// (cXFile) per transfer. Senders are told apart by receiver and request ID.
// The requesting side confirms chunks when asked, raises FileReceived for
// each FILE, follows its running transfers (running_requests.h) and tells a
// sender once when it does not follow the transfer its chunks belong to.
//
// Every transfer ends. When a connection closes, each sender that rode it
// asks its receiver where it stands and goes on after the last byte the
// receiver holds, by whatever route there is, or is cancelled and its
// receiver told (at once when no connection is left); a sender that waits
// too long for a FILECONFIRM is cancelled the same way; a receiver whose
// sender stays unreachable hears FileReceived with status cancelled, no data
// and no range. Live senders and upload records are bounded
// (transfer_limits.h). Everything runs in the current session.
namespace qel {

class clsFileSend;
class clsSocket;
class cXFile;

// Adds GET, FILE, REQCONFIRM and FILECONFIRM to the methods a node answers.
void addFileTransferMethods(DispatchTable& table);

// A new upload record (fm_Upload) under `reqID`. A record already under that
// ID is reported (457) and kept, and null is returned. Finished records give
// way, oldest first, to keep within the bounds; null (logged) when even so
// there is no room.
std::shared_ptr<cXFile> newUpload(Session& own, const std::string& reqID, const std::string& nodeID,
                                  const std::string& Resource, const std::string& fullPath);

// Serves a GET as its FileRequest handler left it, then or later: the file
// at `fullPath` (what `range` selects of it, the whole file when null) to
// `nodeID` under `reqID`, its upload record naming `Resource`. A node no
// longer sharing, a file that is not there (any more) and full bounds answer
// with a refusal.
void serveFileRequest(Session& own, const std::string& Resource, const std::string& fullPath,
                      const std::string& nodeID, const std::string& reqID, const cXRange* range);

// Starts sending the file at `path` to `destination`: what `range` selects of
// it, the whole file when null. A live sender to the same node under the same
// request ID is dropped first, quietly. A file that cannot be opened, a range
// that selects nothing, or a sender beyond the bounds cancels the upload and
// answers with a refusal.
void startFileSend(Session& own, const std::string& path, const std::string& destination,
                   const std::string& reqID, const Variant& Metadata, const cXRange* range);

// The live sender to `destination` under `reqID`; null when none.
std::shared_ptr<clsFileSend> liveSender(const Session& own, std::string_view destination,
                                        std::string_view reqID);

// Cancels the live sender to `destination` under `reqID`. Whether one was.
bool cancelSender(Session& own, std::string_view reqID, std::string_view destination);

// `connection` has written out the FILE chunk `chunk`: its upload records it
// and its sender goes on (and may take the chunk's body for a later one).
void fileChunkWritten(Session& own, clsPendingPkt& chunk,
                      const std::shared_ptr<clsSocket>& connection);

// `connection` has closed: the transfers that rode it are marked to be
// settled. Whether a sender waits to be (settleTransfers, soon).
bool transfersLostConnection(Session& own, const std::shared_ptr<clsSocket>& connection);

// One pass of the transfer watch over the current session: interrupted
// senders go on or are cancelled, senders that waited too long for a
// FILECONFIRM are cancelled, and the receiving side gives up the transfers
// whose sender stayed unreachable (FileReceived, status cancelled). Every
// wait is judged by the rule of every watch (qellib/overdue.h).
void settleTransfers(const SessionPtr& own, const WatchPass& pass);

}  // namespace qel
