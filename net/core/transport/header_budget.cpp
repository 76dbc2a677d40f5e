#include "header_budget.h"

#include "connection.h"
#include "error_log.h"

#include "platform/freed_memory.h"

#include <string>
#include <vector>

namespace qel {
namespace {

// Header bytes that closed connections held, beyond which the memory they
// freed is worth giving back to the system.
constexpr int64_t ReturnMemoryAfterBytes = int64_t{1} * 1024 * 1024;

}  // namespace

void HeaderBudget::note(const std::shared_ptr<clsSocket>& connection, int64_t bytes,
                        int64_t nowMs) {
    Entry& entry = entries_[connection.get()];
    if (entry.connection.lock() != connection) {
        heldBytes_ -= entry.bytes;  // a connection gone before it said so
        entry = Entry{connection, nowMs, 0};
    }
    heldBytes_ += bytes - entry.bytes;
    entry.bytes = bytes;
    while (heldBytes_ > bounds.maxBytes) {
        const std::shared_ptr<clsSocket> victim = biggest();
        if (!victim) {
            return;
        }
        reportRefusal(platform::Refusal::HeaderCut,
                      "Connection closed: unfinished packet headers hold " +
                          std::to_string(heldBytes_) + " bytes");
        close(victim);
    }
}

void HeaderBudget::forget(const clsSocket& connection) {
    const auto found = entries_.find(&connection);
    if (found != entries_.end()) {
        heldBytes_ -= found->second.bytes;
        entries_.erase(found);
    }
}

void HeaderBudget::forgetGone() {
    std::erase_if(entries_, [this](const auto& held) {
        if (!held.second.connection.expired()) {
            return false;
        }
        heldBytes_ -= held.second.bytes;
        return true;
    });
}

void HeaderBudget::accepted(const std::shared_ptr<clsSocket>& connection, int64_t nowMs) {
    firstPackets_[connection.get()] = Awaited{connection, nowMs};
}

void HeaderBudget::packetCompleted(clsSocket& connection) {
    const auto found = firstPackets_.find(&connection);
    if (found == firstPackets_.end()) {
        return;
    }
    firstPackets_.erase(found);
    if (platform::SocketControl* control = connection.sck()) {
        control->markProven();
    }
}

std::vector<std::shared_ptr<clsSocket>> HeaderBudget::silentPastTime(int64_t nowMs) {
    std::vector<std::shared_ptr<clsSocket>> silent;
    for (auto held = firstPackets_.begin(); held != firstPackets_.end();) {
        Awaited& awaited = held->second;
        const std::shared_ptr<clsSocket> connection = awaited.connection.lock();
        const bool pastTime = nowMs - awaited.since >= bounds.maxWaitMs;
        if (connection && connection->isConnected && pastTime && awaited.overdue) {
            silent.push_back(connection);
        }
        if (!connection || !connection->isConnected || (pastTime && awaited.overdue)) {
            held = firstPackets_.erase(held);
            continue;
        }
        awaited.overdue = pastTime;
        ++held;
    }
    return silent;
}

void HeaderBudget::closeOverdue(int64_t nowMs) {
    // Closing raises events whose handlers may change the entries.
    for (const std::shared_ptr<clsSocket>& connection : silentPastTime(nowMs)) {
        const platform::SocketControl* control = connection->sck();
        reportRefusal(platform::Refusal::HeaderCut,
                      "Connection " + connection->connectionID + " from " +
                          (control != nullptr ? control->remoteHostIP() : std::string("?")) +
                          " closed: no whole packet came within " +
                          std::to_string(bounds.maxWaitMs) + " ms of its accept");
        close(connection);
    }
    forgetGone();
    std::vector<std::shared_ptr<clsSocket>> overdue;
    for (auto& [key, entry] : entries_) {
        if (nowMs - entry.since >= bounds.maxWaitMs) {
            if (entry.overdue) {
                overdue.push_back(entry.connection.lock());
            }
            entry.overdue = true;
        }
    }
    // Closing raises events whose handlers may change the entries.
    for (const std::shared_ptr<clsSocket>& connection : overdue) {
        reportRefusal(platform::Refusal::HeaderCut,
                      "Connection " + connection->connectionID +
                          " closed: a packet header did not end in time");
        close(connection);
    }
    if (closedBytes_ >= ReturnMemoryAfterBytes) {
        closedBytes_ = 0;
        platform::returnFreedMemory();
    }
}

std::shared_ptr<clsSocket> HeaderBudget::biggest() {
    forgetGone();
    const Entry* chosen = nullptr;
    for (const auto& [key, entry] : entries_) {
        if (chosen == nullptr || entry.bytes > chosen->bytes ||
            (entry.bytes == chosen->bytes && entry.since < chosen->since)) {
            chosen = &entry;
        }
    }
    return chosen != nullptr ? chosen->connection.lock() : nullptr;
}

// The entry goes first, so that a connection that cannot be closed any more
// still leaves the budget.
void HeaderBudget::close(const std::shared_ptr<clsSocket>& connection) {
    if (const auto found = entries_.find(connection.get()); found != entries_.end()) {
        closedBytes_ += found->second.bytes;
    }
    forget(*connection);
    connection->closeConnection(false);
}

}  // namespace qel
