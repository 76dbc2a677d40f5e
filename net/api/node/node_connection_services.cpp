/*
 * Forwards written chunks to the transfer engine and, only when a closed connection carried
 * transfers, asks the settler to settle them soon.
 */
#include "node_connection_services.h"

#include "file_transfer.h"

namespace qel {

void NodeConnectionServices::fileChunkWritten(Session& session, clsPendingPkt& chunk,
                                              const std::shared_ptr<clsSocket>& connection) {
    qel::fileChunkWritten(session, chunk, connection);
}

void NodeConnectionServices::connectionClosed(Session& session,
                                              const std::shared_ptr<clsSocket>& connection) {
    if (transfersLostConnection(session, connection)) {
        watch_.settleSoon();
    }
}

}  // namespace qel
