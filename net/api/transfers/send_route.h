#pragma once

#include "session.h"

#include <memory>
#include <string>

namespace qel {

class clsSocket;

// How the chunks of one (re)start of a transfer reach its receiver, chosen
// when the transfer (re)starts and kept until it starts again: the
// connection they all ride, whether that connection leads to a neighbour
// that relays them, and whether the receiver's confirmations pace them
// (always through a relay, which holds no sender back; else when the node
// routes files). Without a connection there is no route.
struct SendRoute {
    std::weak_ptr<clsSocket> connection;
    bool relayed = false;
    bool paced = false;
};

// The route for chunks to `destination` now: the direct connection to this
// node itself (with "seeSelf"), else the route table's.
SendRoute sendRouteTo(const Session& own, const std::string& destination);

}  // namespace qel
