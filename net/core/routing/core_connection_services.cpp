/*
 * Hands each connection service to the core function for that job, so a connection's hooks reach
 * the receive pipeline, the node's announcement, the node address lookup and the connection
 * manager. File chunk and close notices do nothing here, and a hung neighbour only loses the
 * stored routes that pass through it.
 */
#include "core_connection_services.h"

#include "connection.h"
#include "connection_manager.h"
#include "fields.h"
#include "identifiers.h"
#include "send_pipeline.h"
#include "node_info.h"
#include "receive_pipeline.h"
#include "route_table.h"

namespace qel {

void CoreConnectionServices::processPacket(clsPacket& packet,
                                           const std::shared_ptr<clsSocket>& connection) {
    qel::processPacket(packet, connection);
}

void CoreConnectionServices::sendInfo(const std::string& destination,
                                      const std::shared_ptr<clsSocket>& connection) {
    qel::sendInfo(destination, connection);
}

std::string CoreConnectionServices::nodeAddress(const std::string& nodeID) {
    return getNodeAddress(nodeID);
}

// Empty: the core keeps no transfer state that a written chunk would update.
void CoreConnectionServices::fileChunkWritten(Session&, clsPendingPkt&,
                                              const std::shared_ptr<clsSocket>&) {}

void CoreConnectionServices::connectionClosed(Session&, const std::shared_ptr<clsSocket>&) {}

void CoreConnectionServices::neighbourHung(Session& session, const std::string& nodeID) {
    forgetRoutesThrough(session, nodeID);
}

// A PING of this node's own that goes no further than the neighbour, to the
// neighbour's ID once it is known; its PONG comes back the same way.
void CoreConnectionServices::probe(const std::shared_ptr<clsSocket>& connection) {
    clsPacket ping;
    ping.Method = "PING";
    // Until the neighbour's ID is known the PING goes to BROADCAST; with TTL 1, forwardPacket at
    // the neighbour drops it instead of passing it on.
    AddField(ping, "Destination",
             connection->remoteNodeID.empty() ? std::string("BROADCAST") : connection->remoteNodeID);
    AddField(ping, "TTL", "1");
    AddField(ping, "ReqID", newID());
    sendPacket(ping, nullptr, connection);
}

void CoreConnectionServices::reconnect(const std::shared_ptr<clsSocket>& connection) {
    qel::reconnect(connection);
}

}  // namespace qel
