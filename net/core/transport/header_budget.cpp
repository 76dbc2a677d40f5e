#include "header_budget.h"

#include "connection.h"
#include "error_log.h"

#include "platform/freed_memory.h"

#include <string>
#include <vector>

namespace qel {
namespace {

// Header bytes that given-up connections held, beyond which the memory they
// freed is worth giving back to the system.
constexpr int64_t ReturnMemoryAfterBytes = int64_t{1} * 1024 * 1024;

// What the header and first-packet waits count as progress: nothing but
// their end, which takes the wait out of the budget. A header that grows by
// a byte now and then is still unfinished.
constexpr int64_t NoProgress = 0;

std::string peerOf(const clsSocket& connection) {
    const platform::SocketControl* control = connection.sck();
    return control != nullptr ? control->remoteHostIP() : std::string("?");
}

}  // namespace

std::vector<HeaderBudget::Verdict> HeaderBudget::note(const std::shared_ptr<clsSocket>& connection,
                                                      int64_t bytes, int64_t nowMs) {
    Entry& entry = entries_[connection.get()];
    if (entry.connection.lock() != connection) {
        heldBytes_ -= entry.bytes;  // a connection gone before it said so
        entry = Entry{connection, nowMs, 0, {}};
        entry.end.look(nowMs, NoProgress);
    }
    heldBytes_ += bytes - entry.bytes;
    entry.bytes = bytes;
    std::vector<Verdict> givenUp;
    while (heldBytes_ > bounds.maxBytes) {
        const std::shared_ptr<clsSocket> victim = biggest();
        if (!victim) {
            break;
        }
        reportRefusal(platform::Refusal::HeaderCut,
                      "Connection closed: unfinished packet headers hold " +
                          std::to_string(heldBytes_) + " bytes");
        giveUp(victim);
        givenUp.push_back({victim, EndReason::HeadersOverBudget});
    }
    return givenUp;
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
    Awaited& awaited = firstPackets_[connection.get()] = Awaited{connection, nowMs, {}};
    awaited.packet.look(nowMs, NoProgress);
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

// The accepted connections still silent past their time; drops those closed meanwhile.
std::vector<HeaderBudget::Verdict> HeaderBudget::silentPastTime(const WatchPass& pass) {
    std::vector<Verdict> silent;
    for (auto held = firstPackets_.begin(); held != firstPackets_.end();) {
        Awaited& awaited = held->second;
        const std::shared_ptr<clsSocket> connection = awaited.connection.lock();
        if (!connection || !connection->isConnected) {
            held = firstPackets_.erase(held);
            continue;
        }
        if (!awaited.packet.overdue(pass, awaited.since + bounds.maxWaitMs, NoProgress)) {
            ++held;
            continue;
        }
        reportRefusal(platform::Refusal::HeaderCut,
                      "Connection " + connection->connectionID + " from " + peerOf(*connection) +
                          " closed: no whole packet came within " +
                          std::to_string(bounds.maxWaitMs) + " ms of its accept");
        silent.push_back({connection, EndReason::SilentSinceAccept});
        held = firstPackets_.erase(held);
    }
    return silent;
}

// The connections whose header has waited past its time; they leave the budget.
std::vector<HeaderBudget::Verdict> HeaderBudget::headersPastTime(const WatchPass& pass) {
    forgetGone();
    std::vector<std::shared_ptr<clsSocket>> late;
    for (auto& [key, entry] : entries_) {
        if (entry.end.overdue(pass, entry.since + bounds.maxWaitMs, NoProgress)) {
            late.push_back(entry.connection.lock());
        }
    }
    std::vector<Verdict> verdicts;
    for (const std::shared_ptr<clsSocket>& connection : late) {
        reportRefusal(platform::Refusal::HeaderCut,
                      "Connection " + connection->connectionID +
                          " closed: a packet header did not end in time");
        giveUp(connection);
        verdicts.push_back({connection, EndReason::HeaderTooSlow});
    }
    return verdicts;
}

std::vector<HeaderBudget::Verdict> HeaderBudget::overdue(const WatchPass& pass) {
    std::vector<Verdict> verdicts = silentPastTime(pass);
    for (Verdict& late : headersPastTime(pass)) {
        verdicts.push_back(std::move(late));
    }
    return verdicts;
}

void HeaderBudget::returnFreedMemory() {
    if (givenUpBytes_ >= ReturnMemoryAfterBytes) {
        givenUpBytes_ = 0;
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

// The entry goes at once, so that a connection that cannot be closed any
// more still leaves the budget.
void HeaderBudget::giveUp(const std::shared_ptr<clsSocket>& connection) {
    if (const auto found = entries_.find(connection.get()); found != entries_.end()) {
        givenUpBytes_ += found->second.bytes;
    }
    forget(*connection);
}

}  // namespace qel
