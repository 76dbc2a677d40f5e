/*
 * Keeps the session's `runningRequests` map, keyed by request ID, for both this node's own
 * requests and the pushes it follows. Each entry carries its sender, the connection last heard on,
 * a sequence number for age, the bytes held without a gap and a wait started when its connection
 * closes. Packets from the entry's own sender keep it alive, and an ending FILE removes it.
 * requestsLostConnection starts the waits, and takeRequestsGivenUp later removes those that ran
 * out. A small queue of recent refusals keeps each unfollowed transfer from being refused more
 * than once in a row.
 */
#include "running_requests.h"

#include "error_log.h"
#include "route_table.h"

#include "platform/event_loop.h"

#include <algorithm>
#include <utility>

namespace qel {
namespace {

using transfer_limits::MaxOwnRequests;
using transfer_limits::MaxPushes;
using transfer_limits::MaxPushesPerPeer;

// Counts pushed or own requests, optionally from one node only, by a full scan.
size_t countRequests(const Session& own, bool pushed, const std::string* nodeID = nullptr) {
    return static_cast<size_t>(std::count_if(
        own.runningRequests.begin(), own.runningRequests.end(), [&](const auto& entry) {
            return entry.second.pushed == pushed &&
                   (nodeID == nullptr || entry.second.nodeID == *nodeID);
        }));
}

// Makes room for one more of this node's own requests: the oldest gives way.
void dropOldestOwnRequest(Session& own) {
    // Only this node's own requests compete, so pushes are never evicted here; the lowest sequence
    // is the oldest.
    auto oldest = own.runningRequests.end();
    for (auto entry = own.runningRequests.begin(); entry != own.runningRequests.end(); ++entry) {
        if (!entry->second.pushed && (oldest == own.runningRequests.end() ||
                                      entry->second.sequence < oldest->second.sequence)) {
            oldest = entry;
        }
    }
    if (oldest != own.runningRequests.end()) {
        own.runningRequests.erase(oldest);
    }
}

typRunningRequest& add(Session& own, const std::string& reqID, const std::string& nodeID,
                       const std::shared_ptr<clsSocket>& via, bool pushed, int64_t firstByte) {
    // operator[] reuses an entry under the same reqID, so a repeated ID replaces the old transfer
    // wholesale, counters and wait included.
    typRunningRequest& request = own.runningRequests[reqID];
    request =
        typRunningRequest{nodeID, via, pushed, ++own.runningRequestsMade, firstByte - 1, 0, {}};
    return request;
}

bool endsTransfer(int32_t fileStatus) {
    return fileStatus == FS_Complete || fileStatus == FS_Canceled;
}

void startPush(Session& own, const std::string& reqID, const std::string& source,
               const std::shared_ptr<clsSocket>& connection) {
    // The per-peer bound is checked first, then the bound on all pushes; a push over either is
    // logged and not followed.
    if (countRequests(own, true, &source) >= MaxPushesPerPeer ||
        countRequests(own, true) >= MaxPushes) {
        debugPrint("Push " + reqID + " from " + source +
                   " not followed: too many pushes under way");
        return;
    }
    // A push is followed from byte 0.
    add(own, reqID, source, connection, true, 0);
}

}  // namespace

void noteRequestMade(Session& own, const std::string& reqID, const std::string& nodeID,
                     const std::shared_ptr<clsSocket>& via, int64_t firstByte) {
    if (reqID.empty()) {
        return;
    }
    // A reqID already recorded is replaced, not added, so it needs no room; otherwise, at the
    // bound, the oldest own request gives way.
    if (!own.runningRequests.contains(reqID) && countRequests(own, false) >= MaxOwnRequests) {
        dropOldestOwnRequest(own);
    }
    // A negative firstByte is taken as 0.
    add(own, reqID, nodeID, via, false, std::max<int64_t>(firstByte, 0));
}

void noteSenderHeard(Session& own, const std::string& reqID, const std::string& source,
                     const std::shared_ptr<clsSocket>& connection, int32_t fileStatus) {
    const auto found = own.runningRequests.find(reqID);
    if (found == own.runningRequests.end()) {
        // Only a FILE still transferring starts a push record; a REQCONFIRM (NoFileStatus) or an
        // ending FILE for an unknown ID leaves none.
        if (fileStatus == FS_Transferring && !reqID.empty()) {
            startPush(own, reqID, source, connection);
        }
        return;
    }
    typRunningRequest& request = found->second;
    if (request.nodeID != source) {
        return;  // only the transfer's own sender speaks for it
    }
    if (endsTransfer(fileStatus)) {
        own.runningRequests.erase(found);
        return;
    }
    // The latest connection becomes the transfer's route, the counter records that the sender was
    // heard, and any grace period stops.
    request.via = connection;
    ++request.packetsHeard;
    request.senderWait.stop();
}

void noteChunkHeld(Session& own, const std::string& reqID, const std::string& source,
                   int64_t first, int64_t last) {
    const auto found = own.runningRequests.find(reqID);
    if (found == own.runningRequests.end() || found->second.nodeID != source) {
        return;
    }
    typRunningRequest& request = found->second;
    // With heldThrough 199, chunk 200..299 gives 299 and 150..250 gives 250. Chunk 300..399 leaves
    // a gap and changes nothing, and so does a chunk already wholly held.
    if (first <= request.heldThrough + 1 && last > request.heldThrough) {
        request.heldThrough = last;
    }
}

std::optional<int64_t> heldThrough(const Session& own, const std::string& reqID,
                                   const std::string& source) {
    const auto found = own.runningRequests.find(reqID);
    if (found == own.runningRequests.end() || found->second.nodeID != source) {
        return std::nullopt;
    }
    return found->second.heldThrough;
}

bool refuseOnce(Session& own, const std::string& reqID, const std::string& source) {
    if (reqID.empty()) {
        return false;
    }
    const bool refusedBefore = std::any_of(
        own.refusedTransfers.begin(), own.refusedTransfers.end(),
        [&](const typRefusedTransfer& refused) {
            return refused.reqID == reqID && refused.nodeID == source;
        });
    if (refusedBefore) {
        return false;
    }
    // Once the queue holds MaxRecentRefusals pairs the oldest is forgotten, so a transfer refused
    // long ago may be refused once more.
    if (own.refusedTransfers.size() >= transfer_limits::MaxRecentRefusals) {
        own.refusedTransfers.pop_front();
    }
    own.refusedTransfers.push_back({reqID, source});
    return true;
}

bool followsTransfer(const Session& own, const std::string& reqID, const std::string& source) {
    const auto found = own.runningRequests.find(reqID);
    return found != own.runningRequests.end() && found->second.nodeID == source;
}

void forgetRequest(Session& own, const std::string& reqID, const std::string& nodeID) {
    const auto found = own.runningRequests.find(reqID);
    // An empty nodeID forgets the ID whatever its sender.
    if (found != own.runningRequests.end() && (nodeID.empty() || found->second.nodeID == nodeID)) {
        own.runningRequests.erase(found);
    }
}

bool requestsLostConnection(Session& own, const std::shared_ptr<clsSocket>& connection) {
    const int64_t now = platform::tickCount();
    // A Timeout below 1 counts as 1; with Timeout 5000 the grace is 10000 ms.
    const int64_t grace = transfer_limits::SenderGraceTimeouts * std::max<int64_t>(own.Timeout, 1);
    bool anyLost = false;
    for (auto& [reqID, request] : own.runningRequests) {
        // A transfer already in its grace period keeps the deadline it got first.
        if (request.senderWait.running()) {
            continue;
        }
        const std::shared_ptr<clsSocket> via = request.via.lock();
        // A transfer that has heard nothing yet rode whatever way its GET
        // took: it is lost only when no way to its sender is left at all.
        const bool lost =
            via ? via == connection : !own.connected && !findRoute(own, request.nodeID);
        if (lost) {
            // The count of packets heard so far goes with the wait, which judges the sender's
            // silence against it.
            request.senderWait.start(now, grace, request.packetsHeard);
            anyLost = true;
        }
    }
    return anyLost;
}

std::vector<std::string> takeRequestsGivenUp(Session& own, const WatchPass& pass) {
    std::vector<std::pair<uint64_t, std::string>> givenUp;
    for (auto entry = own.runningRequests.begin(); entry != own.runningRequests.end();) {
        typRunningRequest& request = entry->second;
        // Erasing through the returned iterator keeps the loop valid while entries are taken out.
        if (request.senderWait.overdue(pass, request.packetsHeard)) {
            givenUp.emplace_back(request.sequence, entry->first);
            entry = own.runningRequests.erase(entry);
        } else {
            ++entry;
        }
    }
    // Pairs sort by sequence first, so the IDs come out oldest first.
    std::sort(givenUp.begin(), givenUp.end());
    std::vector<std::string> reqIDs;
    reqIDs.reserve(givenUp.size());
    for (auto& [sequence, reqID] : givenUp) {
        reqIDs.push_back(std::move(reqID));
    }
    return reqIDs;
}

}  // namespace qel
