#include "accept_gate.h"

#include "ipv4_address.h"

#include "platform/refusal_log.h"

#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <utility>

namespace platform {
namespace {

// Descriptors kept for files, outgoing connections and the rest of the
// process: a quarter of the limit, and never fewer than this.
constexpr int64_t MinReservedDescriptors = 64;
// However high the descriptor limit, a desktop node has no use for more.
constexpr int64_t MostAccepted = 4096;
// One address may hold this share of the bound.
constexpr int64_t AddressShare = 8;
// What a listener holds accepted before it hands connections on: Qt's default.
constexpr int DefaultPendingConnections = 30;
// A listener refused a descriptor tries again after this at the latest.
constexpr int StarvedRetryMs = 1000;

int64_t descriptorLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
        return MostAccepted * 2;
    }
    return static_cast<int64_t>(limit.rlim_cur);
}

void pause(QTcpServer& listener) {
    // Qt looks at the pending bound before each accept, so a listener woken
    // meanwhile takes nothing more and leaves the rest to the system's queue.
    listener.setMaxPendingConnections(0);
    listener.pauseAccepting();
}

void resume(QTcpServer& listener) {
    listener.setMaxPendingConnections(DefaultPendingConnections);
    listener.resumeAccepting();
}

}  // namespace

AcceptLimits acceptLimitsFor(int64_t descriptors) {
    const int64_t reserved = std::max(MinReservedDescriptors, descriptors / 4);
    const int64_t total = std::clamp<int64_t>(descriptors - reserved, 1, MostAccepted);
    return {total, std::max<int64_t>(1, total / AddressShare)};
}

AcceptLimits acceptLimits() {
    return AcceptGate::instance().limits();
}

void setAcceptLimits(std::optional<AcceptLimits> limits) {
    AcceptGate::instance().setLimits(limits);
}

int64_t acceptedConnections() {
    return AcceptGate::instance().accepted();
}

AcceptGate& AcceptGate::instance() {
    static AcceptGate gate;
    return gate;
}

AcceptGate::AcceptGate() = default;
AcceptGate::~AcceptGate() = default;

AcceptLimits AcceptGate::limits() const {
    return override_ ? *override_ : acceptLimitsFor(descriptorLimit());
}

void AcceptGate::setLimits(std::optional<AcceptLimits> limits) {
    override_ = limits;
}

int64_t AcceptGate::heldBy(const std::string& address) const {
    const auto found = byAddress_.find(address);
    return found != byAddress_.end() ? found->second.count() : 0;
}

bool AcceptGate::admit(QTcpSocket& socket) {
    const AcceptLimits bounds = limits();
    std::string address = dottedIPv4(socket.peerAddress());
    const int64_t held = heldBy(address);
    if (held >= bounds.perAddress) {
        logRefusal(Refusal::ConnectionRefused,
                   "Connection from " + address +
                       " closed: its address holds its share of connections (" +
                       std::to_string(held) + ")");
        return false;
    }
    if (accepted_ >= bounds.total && !makeRoomFor(address, held)) {
        logRefusal(Refusal::ConnectionRefused,
                   "Connection from " + address + " closed: " + std::to_string(accepted_) +
                       " connections are open, the most taken, and its address holds as "
                       "many as any");
        return false;
    }
    Holding& holding = byAddress_[address];
    holding.unproven.push_back(&socket);
    admitted_.emplace(&socket, Admitted{address, false, std::prev(holding.unproven.end())});
    rerank(address, held, held + 1);
    ++accepted_;
    const QTcpSocket* key = &socket;
    QObject::connect(&socket, &QObject::destroyed, [key] { AcceptGate::instance().release(key); });
    return true;
}

void AcceptGate::markProven(const QTcpSocket& socket) {
    const auto found = admitted_.find(&socket);
    if (found == admitted_.end() || found->second.proven) {
        return;
    }
    Admitted& admitted = found->second;
    Holding& holding = byAddress_.at(admitted.address);
    holding.proven.splice(holding.proven.end(), holding.unproven, admitted.place);
    admitted.proven = true;
}

// A newcomer's address that holds nothing always gets in; one that holds
// some only while another holds at least two more, so that places do not
// pass back and forth between equals. The place comes from the oldest
// connection of the address holding most that has sent no whole packet, else
// from its newest. Its peer sees it closed, and its owner a reset.
bool AcceptGate::makeRoomFor(const std::string& address, int64_t held) {
    if (ranking_.empty()) {
        return false;
    }
    const auto [most, richest] = *ranking_.rbegin();  // a copy: the release changes the ranking
    if (held > 0 && most < held + 2) {
        return false;
    }
    const Holding& holding = byAddress_.at(richest);
    QTcpSocket* victim =
        !holding.unproven.empty() ? holding.unproven.front() : holding.proven.back();
    release(victim);  // its descriptor closes here, not when the socket goes
    logRefusal(Refusal::ConnectionRefused,
               "Connection from " + richest + " closed: its address holds the most connections (" +
                   std::to_string(most) + "), and one from " + address + " needs a place");
    victim->abort();
    return true;
}

void AcceptGate::release(const QTcpSocket* socket) {
    const auto found = admitted_.find(socket);
    if (found == admitted_.end()) {
        return;  // closed to make room before
    }
    const std::string address = std::move(found->second.address);
    const auto holding = byAddress_.find(address);
    const int64_t held = holding->second.count();
    (found->second.proven ? holding->second.proven : holding->second.unproven)
        .erase(found->second.place);
    admitted_.erase(found);
    if (held == 1) {
        byAddress_.erase(holding);
    }
    rerank(address, held, held - 1);
    --accepted_;
    resumeStarved();
}

void AcceptGate::rerank(const std::string& address, int64_t before, int64_t after) {
    if (before > 0) {
        ranking_.erase({before, address});
    }
    if (after > 0) {
        ranking_.emplace(after, address);
    }
}

void AcceptGate::resumeStarved() {
    for (const QPointer<QTcpServer>& listener : std::exchange(starved_, {})) {
        if (!listener.isNull()) {
            resume(*listener);
        }
    }
}

void AcceptGate::removeListener(QTcpServer& listener) {
    std::erase_if(starved_, [&listener](const QPointer<QTcpServer>& held) {
        return held.isNull() || held.data() == &listener;
    });
}

void AcceptGate::listenerStarved(QTcpServer& listener) {
    pause(listener);
    starved_.emplace_back(&listener);
    // Resumed by the next close, or by this, whichever comes first.
    QTimer::singleShot(StarvedRetryMs, &listener, [this, &listener] {
        const auto starved = std::find(starved_.begin(), starved_.end(), &listener);
        if (starved == starved_.end()) {
            return;
        }
        starved_.erase(starved);
        resume(listener);
    });
}

}  // namespace platform
