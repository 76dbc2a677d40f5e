/*
 * A peer is present while its own connection is listed or the session still connects to its node.
 */
#include "core/network/peer_presence.h"

#include "core/state/app_state.h"
#include "qellib/qel.h"

namespace tornel {

bool peerGone(const AppState& state, const PeerOrigin& origin) {
    if (origin.connectionID && state.connections.exists(*origin.connectionID)) {
        return false;
    }
    return !state.qelSession || !state.qelSession->isConnectedTo(origin.nodeID);
}

}  // namespace tornel
