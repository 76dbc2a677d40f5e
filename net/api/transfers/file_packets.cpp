#include "file_packets.h"

#include "connection.h"
#include "fields.h"
#include "guarded.h"
#include "identifiers.h"
#include "lookups.h"
#include "route_table.h"
#include "send_pipeline.h"
#include "value_conversions.h"

#include "qellib/x_file.h"

#include <utility>

namespace qel {
namespace {

// A chunk's own fields and those sending adds to them.
constexpr size_t FileFieldsReserved = 16;

// Fills `file` as a FILE with its fields in the order every chunk carries
// them. The room of a packet filled before serves it again: its fields'
// list is kept, so a transfer's chunks take none anew.
void fillFilePacket(clsPacket& file, const std::string& destination, const std::string& reqID,
                    int32_t fileStatus, const Variant& Metadata, bool routeFile,
                    std::string_view contentRange, std::string body) {
    file.Fields.clear();
    file.Header.clear();
    file.HeaderDone = false;
    file.Resource.clear();
    file.BodyDecoded = false;
    file.Method = "FILE";
    file.Data = std::move(body);
    // Room for these fields and the ones sending adds, taken at once.
    file.Fields.reserve(FileFieldsReserved);
    AddField(file, "ReqID", reqID);
    AddField(file, "Destination", destination);
    AddField(file, "FileStatus", std::to_string(fileStatus));
    setValueField(file, "Metadata", Metadata);
    if (routeFile) {
        AddSingleField(file, "Flags", "RF");  // the packet has no flags yet
    }
    if (!contentRange.empty()) {
        AddField(file, "Content-Range", contentRange);
    }
}

}  // namespace

void sendReqConfirm(const std::string& reqID, const std::string& destination,
                    std::string_view id) {
    const SessionPtr own = currentSession();
    if (!own) {
        return;
    }
    clsPacket ask;
    ask.Method = "REQCONFIRM";
    AddField(ask, "ReqID", reqID);
    AddField(ask, "Destination", destination);
    fillDefaults(*own, ask, id);
    sendPacket(ask);
}

std::shared_ptr<clsSocket> chunkRoute(const Session& own, const std::string& destination) {
    if (destination == own.nodeID && own.seeSelf) {
        return getDirectSocket(own, destination);
    }
    return findRoute(own, destination);
}

void setValueField(clsPacket& pkt, std::string_view name, const Variant& value) {
    if (const auto* array = std::get_if<StringArray>(&value)) {
        AddField(pkt, name, *array);
    } else {
        AddField(pkt, name, textOf(value));
    }
}

bool sendFileChunk(Session& own, const std::string& destination, const std::string& contentRange,
                   std::string data, std::string reqID, int32_t fileStatus,
                   const Variant& Metadata) {
    return guarded("", false, [&] {
        if (reqID.empty()) {
            reqID = newID();
        }
        const std::shared_ptr<clsSocket> via = chunkRoute(own, destination);
        std::string statusText;
        if (via) {
            clsPacket file;
            fillFilePacket(file, destination, reqID, fileStatus, Metadata, own.routeFiles,
                           contentRange, std::move(data));
            sendPacket(std::move(file), nullptr, via);
        } else {
            sendReqConfirm(reqID, destination);
            statusText = "Re-routing";
        }
        if (std::shared_ptr<cXFile>* upload = own.uploads.find(reqID);
            upload && (*upload)->nodeID == destination) {
            (*upload)->extendedStatus = statusText;
        }
        return via != nullptr;
    });
}

void sendTransferChunk(Session& own, const TransferChunk& chunk, std::string body,
                       clsPacket& file, std::shared_ptr<clsPendingPkt> room,
                       const std::shared_ptr<clsSocket>& connection) {
    guarded("", [&] {
        fillFilePacket(file, chunk.destination, chunk.reqID, chunk.status, chunk.Metadata,
                       chunk.paced, chunk.contentRange, std::move(body));
        fillDefaults(own, file, chunk.packetID);
        sendPacket(std::move(file), nullptr, connection, std::move(room));
    });
}

void sendFileRefusal(const std::string& reqID, const std::string& destination) {
    guarded("", [&] {
        clsPacket refusal;
        refusal.Method = "FILE";
        AddField(refusal, "ReqID", reqID);
        AddField(refusal, "Destination", destination);
        AddField(refusal, "FileStatus", "3");
        sendPacket(refusal);
    });
}

void doFileConfirm(const clsPacket& pkt, const std::shared_ptr<clsSocket>& arrival,
                   std::string_view confirmedID) {
    guarded("doFileConfirm", [&] {
        clsPacket confirm;
        confirm.Method = "FILECONFIRM";
        AddField(confirm, "ReqID", viewText(pkt, "ReqID"));
        AddField(confirm, "Destination", viewText(pkt, "Source"));
        const std::string_view confirmed = confirmedID.empty() ? viewText(pkt, "ID") : confirmedID;
        std::string id;
        id.reserve(confirmed.size() + 2);
        id.append(confirmed).append("RF");
        AddField(confirm, "ID", id);
        // Back the way the packet came: that way was open a moment ago, while
        // the route to its source may still be a connection the source has
        // closed and this node has not seen close yet.
        sendPacket(confirm, nullptr,
                   arrival != nullptr && arrival->isConnected ? arrival : nullptr);
    });
}

}  // namespace qel
