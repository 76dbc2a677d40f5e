/*
 * Picks the connection for chunks to `destination`; one whose far node is another node is a relay,
 * and relayed or file-routing transfers are paced.
 */
#include "send_route.h"

#include "connection.h"
#include "file_packets.h"

namespace qel {

SendRoute sendRouteTo(const Session& own, const std::string& destination) {
    SendRoute route;
    const std::shared_ptr<clsSocket> connection = chunkRoute(own, destination);
    if (!connection) {
        return route;
    }
    route.connection = connection;
    route.relayed = connection->remoteNodeID != destination;
    route.paced = own.routeFiles || route.relayed;
    return route;
}

}  // namespace qel
