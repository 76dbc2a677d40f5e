/*
 * Links the platform's socket elements to the library's connections and runs the transport's
 * periodic timers. A connection element's events find their connection through its tag in the
 * library's connection table, and that entry must point back at the same element. Each handler
 * runs inside guarded, so a failure is reported rather than propagated. The connection timer ends
 * overdue connections on every pass but reconnects maintained ones only every ReconnectIntervalMs.
 * The statistics timer turns the counters accumulated since its last run into per-second rates and
 * zeroes them.
 */
#include "socket_host.h"

#include "confirmation.h"
#include "connection.h"
#include "connection_manager.h"
#include "error_codes.h"
#include "guarded.h"
#include "library_state.h"

#include "platform/event_loop.h"
#include "platform/runtime_error.h"

#include <memory>

namespace qel {
namespace {

using platform::SocketControl;
using platform::SocketState;

// Also used as the pass interval when no timers exist.
constexpr int64_t ReconnectIntervalMs = 5000;

// The connection the element carries: the one under the element's tag.
std::shared_ptr<clsSocket> connectionOf(const SocketControl& control) {
    const std::shared_ptr<clsSocket>* found = library().connectionTable.find(control.tag);
    // A table entry whose connection uses a different element fails just like a missing tag.
    if (found == nullptr || (*found)->sck() != &control) {
        throw platform::RuntimeError(platform::rt::InvalidProcedureCall);
    }
    return *found;
}

// Hands an element's event to its connection; an element that carries no
// connection is reported and its event ignored.
template <class Call>
void route(const SocketControl& control, Call&& call) {
    guarded("", [&] {
        const std::shared_ptr<clsSocket> connection = connectionOf(control);
        call(*connection);
    });
}

}  // namespace

SocketHost::SocketHost() {
    loadConnectionElement();
    loadListenerElement();
    loadUdpElement();
}

SocketControl& SocketHost::loadConnectionElement() {
    // The current count is the new element's index, so the constructor's elements each get index
    // 0.
    return sck.load(&connectionEvents_, static_cast<int>(sck.count()));
}

SocketControl& SocketHost::loadListenerElement() {
    return sckListen.load(&listenerEvents_, static_cast<int>(sckListen.count()));
}

SocketControl& SocketHost::loadUdpElement() {
    SocketControl& element = sckUDP.load(&udpEvents_, static_cast<int>(sckUDP.count()));
    element.setProtocol(platform::SocketProtocol::Udp);
    return element;
}

void SocketHost::ConnectionEvents::onConnect(SocketControl& control) {
    route(control, [](clsSocket& connection) { connection.connectionEstab(); });
}

void SocketHost::ConnectionEvents::onDataArrival(SocketControl& control, int64_t bytesTotal) {
    route(control, [bytesTotal](clsSocket& connection) { connection.dataArrival(bytesTotal); });
}

void SocketHost::ConnectionEvents::onSendProgress(SocketControl& control, int64_t bytesSent,
                                                  int64_t) {
    // Accumulated here and turned into OutByteSpeed, then zeroed, by timSck_Timer's statistics
    // counterpart, timStats_Timer.
    library().counters.bytesOut += bytesSent;
    const auto index = static_cast<size_t>(control.index());
    // Grown on demand to the highest index seen; indices that have had no progress yet hold 0.
    if (sendProgressAt_.size() <= index) {
        sendProgressAt_.resize(index + 1, 0);
    }
    sendProgressAt_[index] = platform::tickCount();
}

int64_t SocketHost::ConnectionEvents::lastSendProgress(int elementIndex) const {
    const auto index = static_cast<size_t>(elementIndex);
    // An element with no recorded progress reports 0.
    return index < sendProgressAt_.size() ? sendProgressAt_[index] : 0;
}

void SocketHost::ConnectionEvents::onSendComplete(SocketControl& control) {
    route(control, [](clsSocket& connection) { connection.sendComplete(); });
}

void SocketHost::ConnectionEvents::onClose(SocketControl& control) {
    route(control, [](clsSocket& connection) { connection.peerEnded(); });
}

// A connect that fails shows only as the element's state. An established
// connection that fails (reset) gets no Close, so it is closed as if the peer
// had closed it: its node hears of it, and a maintained one comes back.
void SocketHost::ConnectionEvents::onError(SocketControl& control, int, const std::string&) {
    route(control, [](clsSocket& connection) {
        if (connection.isConnected) {
            connection.peerEnded();
        }
    });
}

void SocketHost::ListenerEvents::onConnectionRequest(SocketControl& control, int64_t requestId) {
    sckListen_ConnectionRequest(control.index(), requestId);
}

void SocketHost::UdpEvents::onDataArrival(SocketControl& control, int64_t) {
    guarded("sckUDP_DataArrival", [&] {
        std::string datagram = control.getData();
        // The callback is optional; without it the datagram is read and dropped.
        if (host_.udpDataArrival) {
            host_.udpDataArrival(control.index(), datagram);
        }
    });
}

void SocketHost::timSck_Timer() {
    guarded("", [this] {
        markTimedOutConnects();
        const int64_t now = platform::tickCount();
        const LibraryState& lib = library();
        // The connection timer's interval is passed when timers exist; otherwise
        // ReconnectIntervalMs is used.
        endOverdueConnections(
            WatchPass{now, lib.timers ? lib.timers->connection.interval() : ReconnectIntervalMs});
        // The first pass always reconnects. With a 1000 ms timer, reconnects then happen on every
        // fifth pass. Overdue connections were already handled above, so that check runs on every
        // pass regardless.
        if (lastReconnectPass_ && now - *lastReconnectPass_ < ReconnectIntervalMs) {
            return;
        }
        lastReconnectPass_ = now;
        reconnectMaintainedConnections();
    });
}

void SocketHost::timConfirm_Timer() {
    confirmationCheck();
}

void SocketHost::timStats_Timer() {
    guarded("", [] {
        LibraryState& lib = library();
        TrafficCounters& counters = lib.counters;
        const int64_t interval = lib.timers ? lib.timers->statistics.interval() : 0;
        const int64_t now = platform::tickCount();
        // A loop held up by long work ticks late: the rates cover the real time.
        const int64_t measured = counters.lastRefresh != 0 ? now - counters.lastRefresh : interval;
        counters.lastRefresh = now;
        // A zero or negative span, such as two runs in the same tick, falls back to the interval.
        // If that is also not positive, the counters are left to accumulate into the next run.
        const int64_t elapsed = measured > 0 ? measured : interval;
        if (elapsed <= 0) {
            return;
        }
        const auto perSecond = [elapsed](int64_t& accumulated) {
            // Multiplying before dividing keeps precision: 150000 bytes over 1500 ms gives 100000
            // per second.
            const int64_t rate = accumulated * 1000 / elapsed;
            accumulated = 0;
            return rate;
        };
        counters.InByteSpeed = perSecond(counters.bytesIn);
        counters.OutByteSpeed = perSecond(counters.bytesOut);
        counters.InPacketRate = perSecond(counters.packetsIn);
        counters.OutPacketRate = perSecond(counters.packetsOut);
    });
}

SocketHost& socketHost() {
    SocketHost* host = library().socketHost.get();
    if (host == nullptr) {
        // Thrown when the library holds no host, which happens before initialisation.
        throw platform::RuntimeError(code::NotInitialised, "QEL not initialised");
    }
    return *host;
}

}  // namespace qel
