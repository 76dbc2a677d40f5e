#pragma once

#include "packet.h"
#include "session.h"

#include "qellib/types.h"
#include "qellib/variant.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>

// The packets of file transfers as the serving node sends them: FILE chunks,
// refusals and cancel notices, REQCONFIRM when no route is known, and the
// receiver's FILECONFIRM.
namespace qel {

class clsSocket;
struct clsPendingPkt;

// Sends one FILE to `destination` for the public sendFile: "ReqID" (a new
// ID when empty), "Destination", "FileStatus", "Metadata", "Flags" with
// "RF" when the session routes files, then "Content-Range" when given; the
// body is `data`. It goes on the direct connection to this node itself
// (with "seeSelf"), else on the route to the destination. With none, the
// FILE is not sent: a REQCONFIRM asks the receiver to show the way, and the
// upload shows "Re-routing". Whether a connection took the FILE.
bool sendFileChunk(Session& own, const std::string& destination, const std::string& contentRange,
                   std::string data, std::string reqID, int32_t fileStatus,
                   const Variant& Metadata);

// One chunk of a running transfer as it goes on the wire.
struct TransferChunk {
    const std::string& destination;
    const std::string& reqID;
    const Variant& Metadata;
    std::string_view contentRange;  // "" for an empty file's one FILE
    enmFileStatus status = FS_Transferring;
    std::string_view packetID;
    bool paced = false;  // flagged "RF": the receiver confirms it
};

// Sends `body` as the FILE of `chunk` on `connection`, the fields in the
// order sendFileChunk writes them. The packet is written in `file`, whose
// room serves the transfer's next chunk, and goes as `room`, a fresh
// pending packet that nothing else holds.
void sendTransferChunk(Session& own, const TransferChunk& chunk, std::string body,
                       clsPacket& file, std::shared_ptr<clsPendingPkt> room,
                       const std::shared_ptr<clsSocket>& connection);

// The connection a chunk for `destination` goes on: the direct connection
// to this node itself (with "seeSelf"), else the route to it; null for none.
std::shared_ptr<clsSocket> chunkRoute(const Session& own, const std::string& destination);

// A REQCONFIRM to `destination` for `reqID` (its "ID" `id` when one is
// given): the receiver answers with a FILECONFIRM by a way that is open now.
void sendReqConfirm(const std::string& reqID, const std::string& destination,
                    std::string_view id = {});

// A FILE with "ReqID", "Destination" and "FileStatus" 3 alone: a refused
// request, or a transfer given up.
void sendFileRefusal(const std::string& reqID, const std::string& destination);

// Answers a REQCONFIRM, or a FILE flagged "RF", with FILECONFIRM to its
// source: the same "ReqID", and `confirmedID` followed by "RF" (the
// packet's own "ID" when none is given). Its "ID" is that too. It goes back on `arrival`, the
// connection the packet came by, while that is up.
void doFileConfirm(const clsPacket& pkt, const std::shared_ptr<clsSocket>& arrival,
                   std::string_view confirmedID = {});

// Writes a value into a field: an array as a string array, anything else as
// its text.
void setValueField(clsPacket& pkt, std::string_view name, const Variant& value);

}  // namespace qel
