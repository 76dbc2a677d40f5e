#pragma once

#include <string_view>

namespace qel {

// Why a connection ended; the debug output says so, and only a peer that
// ended or broke the stream itself counts as a drop for the reconnect
// back-off (see countsAsDrop).
enum class EndReason {
    ClosedHere,           // the node closed it (never reconnected)
    ClosedByPeer,         // the peer closed or reset it, or the connection failed
    BrokenStream,         // the peer sent what is no packet
    QueueOverBound,       // more waits to be written than the bound: the peer does not read
    WriteStalled,         // a write made no progress for a few Timeouts
    PeerSilent,           // the peer answered nothing, not even a PING
    HeldTextOverBound,    // more text waits for room than the largest packet
    HeaderTooSlow,        // a packet header did not end in time
    HeadersOverBudget,    // unfinished headers together held too much, this one most
    SilentSinceAccept,    // no whole packet came in time after the accept
};

// The words the debug output ends "Connection ... closed: " with.
constexpr std::string_view whyEnded(EndReason reason) {
    switch (reason) {
        case EndReason::ClosedHere:
            return "the node closed it";
        case EndReason::ClosedByPeer:
            return "its peer closed it";
        case EndReason::BrokenStream:
            return "its peer sent what is no packet";
        case EndReason::QueueOverBound:
            return "its peer does not read";
        case EndReason::WriteStalled:
            return "its writes made no progress";
        case EndReason::PeerSilent:
            return "its peer answers nothing";
        case EndReason::HeldTextOverBound:
            return "too much waits to be handled";
        case EndReason::HeaderTooSlow:
            return "a packet header did not end in time";
        case EndReason::HeadersOverBudget:
            return "unfinished packet headers held too much";
        case EndReason::SilentSinceAccept:
            return "no whole packet came in time after its accept";
    }
    return "";
}

// Whether the end counts as the peer dropping the connection, for the
// reconnect back-off: it closed, reset or broke the stream at once. Ends
// that a watch or a bound of this node decided take their time, or concern
// what the peer did slowly, so they never make a reconnect wait.
constexpr bool countsAsDrop(EndReason reason) {
    return reason == EndReason::ClosedByPeer || reason == EndReason::BrokenStream ||
           reason == EndReason::HeldTextOverBound;
}

}  // namespace qel
