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
    updateListeners();
}

// Every listener waits while the process holds all it may and none of it can
// make room.
bool AcceptGate::mustPause() const {
    return accepted_ >= limits().total && unproven_.empty();
}

bool AcceptGate::admit(QTcpSocket& socket) {
    const AcceptLimits bounds = limits();
    std::string address = dottedIPv4(socket.peerAddress());
    const auto held = byAddress_.find(address);
    const int64_t fromAddress = held != byAddress_.end() ? held->second : 0;
    if (fromAddress >= bounds.perAddress) {
        logRefusal(Refusal::ConnectionRefused,
                   "Connection from " + address +
                       " closed: its address holds its share of connections (" +
                       std::to_string(fromAddress) + ")");
        updateListeners();
        return false;
    }
    if (accepted_ >= bounds.total && !makeRoom()) {
        logRefusal(Refusal::ConnectionRefused, "Connection from " + address +
                                                   " closed: " + std::to_string(accepted_) +
                                                   " connections are open, the most taken");
        updateListeners();
        return false;
    }
    ++byAddress_[address];
    ++accepted_;
    unproven_.emplace_back(&socket);
    admitted_.emplace(&socket, Admitted{std::move(address), std::prev(unproven_.end())});
    const QTcpSocket* key = &socket;
    QObject::connect(&socket, &QObject::destroyed, [key] { AcceptGate::instance().release(key); });
    updateListeners();
    return true;
}

void AcceptGate::markProven(const QTcpSocket& socket) {
    const auto found = admitted_.find(&socket);
    if (found == admitted_.end() || found->second.unproven == unproven_.end()) {
        return;
    }
    unproven_.erase(found->second.unproven);
    found->second.unproven = unproven_.end();
    updateListeners();
}

// Closes the oldest connection whose peer has not proven itself, so that a
// stranger who holds connections without a word keeps nobody out; whether
// there was one. Its peer sees it closed, and its owner a reset.
bool AcceptGate::makeRoom() {
    if (unproven_.empty()) {
        return false;
    }
    QTcpSocket* oldest = unproven_.front();
    const std::string address = admitted_.at(oldest).address;
    release(oldest);  // its descriptor closes here, not when the socket goes
    logRefusal(Refusal::ConnectionRefused,
               "Connection from " + address +
                   " closed: it sent no packet, and a new connection needs its place");
    oldest->abort();
    return true;
}

void AcceptGate::release(const QTcpSocket* socket) {
    const auto found = admitted_.find(socket);
    if (found == admitted_.end()) {
        return;  // closed to make room before
    }
    if (found->second.unproven != unproven_.end()) {
        unproven_.erase(found->second.unproven);
    }
    const std::string address = std::move(found->second.address);
    admitted_.erase(found);
    uncount(address);
}

void AcceptGate::uncount(const std::string& address) {
    const auto found = byAddress_.find(address);
    if (found != byAddress_.end() && --found->second <= 0) {
        byAddress_.erase(found);
    }
    --accepted_;
    updateListeners();
    if (!paused_) {
        for (const QPointer<QTcpServer>& listener : std::exchange(starved_, {})) {
            if (!listener.isNull()) {
                resume(*listener);
            }
        }
    }
}

void AcceptGate::addListener(QTcpServer& listener) {
    listeners_.emplace_back(&listener);
    if (paused_) {
        pause(listener);
    }
}

void AcceptGate::removeListener(QTcpServer& listener) {
    const auto gone = [&listener](const QPointer<QTcpServer>& held) {
        return held.isNull() || held.data() == &listener;
    };
    std::erase_if(listeners_, gone);
    std::erase_if(starved_, gone);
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
        if (!paused_) {
            resume(listener);
        }
    });
}

// Pauses every listener on reaching the bound with no room to make, and
// resumes them all once there is room again.
void AcceptGate::updateListeners() {
    const bool pausing = mustPause();
    if (pausing == paused_) {
        return;
    }
    paused_ = pausing;
    if (pausing) {
        logRefusal(Refusal::ConnectionRefused,
                   "New connections wait: " + std::to_string(accepted_) +
                       " accepted connections are open, the most taken");
    }
    for (const QPointer<QTcpServer>& listener : listeners_) {
        if (listener.isNull()) {
            continue;
        }
        if (pausing) {
            pause(*listener);
        } else {
            resume(*listener);
        }
    }
}

}  // namespace platform
