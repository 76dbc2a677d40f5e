/*
 * Settles the transfers of every session from one event-loop timer. settleSoon sets a 1 ms
 * interval for a prompt pass, and watch starts the regular interval only when the timer is off.
 * tick restores the regular interval, settles each live session that it can switch to, and turns
 * the timer off when no session has a sender or a waiting receiver. A settleSoon called during a
 * pass leaves the 1 ms interval in place, which keeps the timer on.
 */
#include "transfer_settler.h"

#include "file_transfer.h"
#include "library_state.h"
#include "session.h"
#include "transfer_limits.h"

#include "platform/event_loop.h"

#include <algorithm>

namespace qel {

namespace {

// Senders to pace and time out, or receivers cut off from their sender.
bool hasTransfersToWatch(const Session& own) {
    return !own.fileSends.empty() ||
           std::any_of(own.runningRequests.begin(), own.runningRequests.end(),
                       [](const auto& entry) { return entry.second.senderWait.running(); });
}

}  // namespace

TransferSettler::TransferSettler() {
    timer_.setHandler([this] { tick(); });
    timer_.setInterval(transfer_limits::WatchIntervalMs);
}

void TransferSettler::settleSoon() {
    timer_.setInterval(1);
    timer_.setEnabled(true);
}

void TransferSettler::watch() {
    if (!timer_.enabled()) {
        timer_.setInterval(transfer_limits::WatchIntervalMs);
        timer_.setEnabled(true);
    }
}

void TransferSettler::tick() {
    // This is reset before settling, so an interval still differing from it at the end can only
    // come from a settleSoon made during the pass.
    timer_.setInterval(transfer_limits::WatchIntervalMs);
    bool watching = false;
    for (const SessionPtr& session : library().sessions.snapshot()) {
        const CurrentSessionGuard restore;
        if (SessionTable::live(session) && switchSession(SessionHandle(session))) {
            settleTransfers(session,
                            WatchPass{platform::tickCount(), transfer_limits::WatchIntervalMs});
        }
        // Liveness is checked again after settling because the session can close while it is being
        // settled.
        watching = watching || (SessionTable::live(session) && hasTransfersToWatch(*session));
    }
    // A transfer started inside the settling woke the watch: it stays awake.
    if (!watching && timer_.interval() == transfer_limits::WatchIntervalMs) {
        timer_.setEnabled(false);
    }
}

}  // namespace qel
