/*
 * Implements the node's connection-level public operations, each inside publicOperation so it runs
 * in the node's session and reports failures by name. The disconnect operations walk a snapshot of
 * the library-wide connection table, keep only this session's sockets and clear Maintain before
 * closing them. Ping records a fresh request ID on the node's entry, sends PING and polls in the
 * session until the matching PONG's result appears or the time runs out. After closing or stopping
 * listening, operations call backInSession to get back into the node's session, and give up with
 * false when it fails.
 */
#include "node_object.h"

#include "byte_range.h"
#include "connection.h"
#include "connection_manager.h"
#include "error_codes.h"
#include "fields.h"
#include "identifiers.h"
#include "library_state.h"
#include "lookups.h"
#include "node_frame.h"
#include "node_info.h"
#include "send_pipeline.h"
#include "session_wait.h"

#include "platform/event_loop.h"
#include "platform/runtime_error.h"
#include "platform/scoped_assignment.h"

#include <algorithm>
#include <optional>

// A node's connections, messages, pings and node information.
namespace qel {
namespace {

// Interval in milliseconds between Ping's checks for the answer.
constexpr int64_t PingPollMs = 1;

// Closes (as the node's own wish, so nothing is reconnected) the node's
// connections that `matches` picks, all of them or only the first. Whether
// one matched.
template <class Matches>
bool closeConnections(const SessionPtr& own, Matches matches, bool firstOnly) {
    bool matched = false;
    // Walking a snapshot keeps the loop independent of connections closing and leaving the table.
    for (const std::shared_ptr<clsSocket>& connection : library().connectionTable.snapshot()) {
        // Connections of other nodes are skipped, as are those whose session has already gone.
        if (connection->session.lock() != own || !matches(*connection)) {
            continue;
        }
        connection->Maintain = false;
        connection->closeConnection(true);
        matched = true;
        // With firstOnly, at most one connection is closed even if several match.
        if (firstOnly) {
            break;
        }
    }
    return matched;
}

// The round trip of the ping `reqID` to the node, once its PONG has come.
std::optional<int64_t> pingAnswer(Session& own, const std::string& nodeID,
                                  const std::string& reqID) {
    const typNodeEntry* node = findPingEntry(own, nodeID);
    // Nothing yet while the entry is missing, belongs to a later ping, or still holds the -1 that
    // Ping stored when it sent.
    if (node == nullptr || node->pingReqID != reqID || node->pingResult < 0) {
        return std::nullopt;
    }
    return node->pingResult;
}

}  // namespace

std::string NodeObject::Connect(const std::string& strNode, bool isNodeID, bool bMaintain,
                                bool async) {
    // The reported source names the form used, async or not.
    return publicOperation(session_, async ? "connectMaintainAsync" : "Connect", std::string(),
                           [&](const SessionPtr&) {
                               return connectTo(strNode, isNodeID, bMaintain, nullptr, async, true);
                           });
}

bool NodeObject::disconnectFrom(const std::string& strNode, bool isNodeID) {
    return publicOperation(session_, "disconnectFrom", false, [&](const SessionPtr& own) {
        const std::string address = isNodeID ? getNodeAddress(strNode) : strNode;
        // An empty address or a failed return to the session answers false and closes nothing.
        if (!backInSession() || address.empty()) {
            return false;
        }
        const bool matched = closeConnections(
            own,
            [&address](const clsSocket& c) {
                // A connection matches on its current address or on the address it was first
                // opened with.
                return c.Address == address || c.originalAddress == address;
            },
            false);
        // The result of returning to the session is not checked; the match result is answered
        // regardless.
        backInSession();
        return matched;
    });
}

bool NodeObject::disconnectByID(const std::string& connectionID) {
    return publicOperation(session_, "disconnectByID", false, [&](const SessionPtr& own) {
        const bool matched = closeConnections(
            own, [&connectionID](const clsSocket& c) { return c.connectionID == connectionID; },
            true);
        backInSession();
        return matched;
    });
}

bool NodeObject::disconnectAll() {
    return publicOperation(session_, "disconnectAll", false, [this](const SessionPtr& own) {
        // The node closes everything without reconnecting any of it.
        const platform::ScopedAssignment disconnecting(own->disconnecting, true);
        // stopListening runs as its own public operation inside this one, so no new incoming
        // connection joins while everything closes.
        stopListening();
        if (!backInSession()) {
            return false;
        }
        closeConnections(
            own, [](const clsSocket&) { return true; }, false);
        backInSession();
        return true;
    });
}

void NodeObject::sendMessage(const std::string& strMessage, const std::string& nodeID,
                             const std::string& strType) {
    publicOperation(session_, "sendMessage", [&](const SessionPtr&) {
        clsPacket msg;
        msg.Method = "MSG";
        SetField(msg, "Type", strType);
        SetField(msg, "Destination", nodeID);
        msg.Data = strMessage;
        sendPacket(msg);
    });
}

int64_t NodeObject::Ping(const std::string& nodeID, int64_t Timeout) {
    return publicOperation(session_, "Ping", int64_t{-1}, [&](const SessionPtr& own) -> int64_t {
        typNodeEntry* node = findPingEntry(*own, nodeID);
        if (node == nullptr) {
            // The frame reports this and Ping answers -1.
            throw platform::RuntimeError(code::NotInitialised, "Cannot ping unresolved node");
        }
        // The call keeps its own request ID: only the PONG to it counts, even
        // if the node's entry is described anew or cleared meanwhile.
        const std::string reqID = newID();
        const int64_t sent = platform::tickCount();
        node->pingReqID = reqID;
        node->pingSent = sent;
        // Clearing the result here makes pingAnswer wait for a fresh PONG rather than reuse an old
        // round trip.
        node->pingResult = -1;
        clsPacket ping;
        ping.Method = "PING";
        AddField(ping, "Destination", nodeID);
        AddField(ping, "ReqID", reqID);
        sendPacket(ping);
        std::optional<int64_t> roundTrip;
        // The wait gets what is left of Timeout after sending: with Timeout 1000 and a send taking
        // 5 ms, 995 ms remain; a negative remainder leaves no waiting time.
        waitInSession(session_, sent + Timeout - platform::tickCount(), PingPollMs, [&] {
            roundTrip = pingAnswer(*own, nodeID, reqID);
            return roundTrip.has_value();
        });
        // -1 when no matching PONG came in time.
        return roundTrip.value_or(-1);
    });
}

std::vector<typNodeInfo> NodeObject::getNodeInfo(const std::string& strDestination,
                                                 bool bUseCached) {
    return publicOperation(
        session_, "getNodeInfo", std::vector<typNodeInfo>(),
        [&](const SessionPtr&) { return qel::getNodeInfo(strDestination, bUseCached, false); });
}

typNodeInfo NodeObject::knownNodeInfo(const std::string& nodeID) {
    return publicOperation(session_, "knownNodeInfo", typNodeInfo(),
                           [&](const SessionPtr&) { return qel::knownNodeInfo(nodeID); });
}

bool NodeObject::hasUnsentPackets() {
    return publicOperation(session_, "hasUnsentPackets", false, [](const SessionPtr& own) {
        const auto connections = library().connectionTable.snapshot();
        return std::any_of(connections.begin(), connections.end(), [&](const auto& connection) {
            // A connection counts while it is mid-send or still has queued packets.
            return connection->session.lock() == own &&
                   (connection->Sending || !connection->outPending.empty());
        });
    });
}

void NodeObject::startNodeInfoAsync() {
    publicOperation(session_, "getNodeInfo", [](const SessionPtr& own) {
        // The flag is set before the broadcast request goes out; stopNodeInfoAsync only clears it
        // and sends nothing.
        own->nodeInfoAsync = true;
        qel::getNodeInfo("BROADCAST", false, true);
    });
}

void NodeObject::stopNodeInfoAsync() {
    publicOperation(session_, "getNodeInfo",
                    [](const SessionPtr& own) { own->nodeInfoAsync = false; });
}

std::shared_ptr<cXRange> NodeObject::makeRange(int64_t lngStart, int64_t lngEnd, int64_t lngLen) {
    return publicOperation(
        session_, "makeRange", std::shared_ptr<cXRange>(),
        [&](const SessionPtr&) { return qel::makeRange(lngStart, lngEnd, lngLen); });
}

}  // namespace qel
