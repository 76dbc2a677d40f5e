/*
 * Holds the connections a listener has accepted, each under a request id, from the moment they are
 * announced until a control takes them or they are refused. Each held connection wires the
 * socket's readyRead, disconnected and errorOccurred signals to itself. It reads what arrives, up
 * to UnprovenReadPieceBytes, into its AcceptedConnection and records a peer close. take unwires
 * the socket, reads once more and hands the connection over. refuse, refuseAll and the holder's
 * destruction dispose of the socket instead.
 */
#include "pending_connections.h"

#include "accept_gate.h"
#include "gated_server.h"
#include "ipv4_address.h"
#include "socket_disposal.h"

#include <algorithm>
#include <utility>

namespace platform {

class PendingConnections::Held {
  public:
    // The peer address and the ports are read before the socket is moved into the connection. The
    // final drain takes what arrived before the signals were wired.
    Held(const QObject* listener, QObjectPtr<QTcpSocket> socket) : listener_(listener) {
        connection_.peerIp = dottedIPv4(socket->peerAddress());
        connection_.peerPort = socket->peerPort();
        connection_.localPort = socket->localPort();
        connection_.socket = std::move(socket);
        QTcpSocket* held = connection_.socket.get();
        QObject::connect(held, &QIODevice::readyRead, &wiring_, [this] { drain(); });
        QObject::connect(held, &QAbstractSocket::disconnected, &wiring_,
                         [this] { notePeerClose(); });
        QObject::connect(held, &QAbstractSocket::errorOccurred, &wiring_,
                         [this] { notePeerClose(); });
        drain();
    }

    // Unwiring comes before disposal, so no signal raised while the socket goes away reaches drain
    // or notePeerClose of a Held being destroyed.
    ~Held() {
        if (connection_.socket) {
            unwire();
            disposeStream(std::move(connection_.socket));
        }
    }

    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;

    const QObject* listener() const { return listener_; }

    // Unwiring first means the last drain is the final read: no signal can add bytes or flip
    // peerClosed after the connection is moved out.
    AcceptedConnection release() {
        unwire();
        drain();
        return std::move(connection_);
    }

  private:
    // Unbuffered, the socket learns of its peer's close only from a read.
    // What is not read here waits in Qt's buffer, whose bound then holds the
    // peer back, until the connection is accepted.
    void drain() {
        QTcpSocket& socket = *connection_.socket;
        // Example: with 10240 bytes already received, room is 16384 - 10240 = 6144. At 16384 or
        // more, room is not positive and nothing more is read.
        const auto room = UnprovenReadPieceBytes - static_cast<qint64>(connection_.received.size());
        if (socket.state() != QAbstractSocket::ConnectedState || room <= 0) {
            return;
        }
        // The clamp reads at least 1 byte even when none is reported available, so a closed peer
        // still shows up in the state check below. Example: 40000 available with 6144 room reads
        // 6144.
        const QByteArray bytes = socket.read(std::clamp<qint64>(socket.bytesAvailable(), 1, room));
        connection_.received.append(bytes.constData(), static_cast<size_t>(bytes.size()));
        if (socket.state() != QAbstractSocket::ConnectedState) {
            connection_.peerClosed = true;
        }
    }

    // Any bytes still readable are taken first. The flag is set even when drain returned early
    // because the socket had already left the connected state.
    void notePeerClose() {
        drain();
        connection_.peerClosed = true;
    }

    void unwire() { QObject::disconnect(connection_.socket.get(), nullptr, &wiring_, nullptr); }

    const QObject* listener_;
    AcceptedConnection connection_;
    QObject wiring_;  // receiver of the signal connections to the socket
};

PendingConnections& PendingConnections::instance() {
    static PendingConnections connections;
    return connections;
}

PendingConnections::PendingConnections() {
    AcceptGate::instance();  // made first, so it outlives the connections held here
}
PendingConnections::~PendingConnections() = default;

int64_t PendingConnections::hold(const QObject* listener, QObjectPtr<QTcpSocket> socket) {
    // Pre-increment starts ids at 1, and they are never reused within the process.
    const int64_t requestId = ++lastRequestId_;
    held_.emplace(requestId, std::make_unique<Held>(listener, std::move(socket)));
    return requestId;
}

std::optional<AcceptedConnection> PendingConnections::take(int64_t requestId) {
    const auto found = held_.find(requestId);
    // An id never given out, already taken or already refused gives nullopt.
    if (found == held_.end()) {
        return std::nullopt;
    }
    // release runs before erase, because erasing destroys the Held, whose destructor would dispose
    // of a socket it still held.
    AcceptedConnection connection = found->second->release();
    held_.erase(found);
    return connection;
}

void PendingConnections::refuse(int64_t requestId) {
    // Erasing an unknown id does nothing. Otherwise the Held's destructor disposes of the socket.
    held_.erase(requestId);
}

void PendingConnections::refuseAll(const QObject* listener) {
    // Matches by listener pointer, so every connection held for that listener goes, whatever its
    // id.
    std::erase_if(held_,
                  [listener](const auto& entry) { return entry.second->listener() == listener; });
}

}  // namespace platform
