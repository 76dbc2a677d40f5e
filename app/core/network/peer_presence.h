#pragma once

#include <optional>
#include <string>

namespace tornel {

struct AppState;

// Where something a peer sent came from: the peer, and the connection it
// came on when the library told it.
struct PeerOrigin {
    std::string nodeID;
    std::optional<std::string> connectionID;
};

// The one rule for a peer having gone, which every part of the program asks:
// neither the connection its offer or request came on nor any connection to
// the node remains. A connection that merely named the node (any peer can
// name itself so) never makes it gone by closing while another connection
// to it lives.
bool peerGone(const AppState& state, const PeerOrigin& origin);

}  // namespace tornel
