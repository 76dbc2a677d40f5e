/*
 * Keeps the library's connection table and the socket-control elements behind it. newSocket clears
 * out connections that are down, picks a closed element no live connection holds (or loads one),
 * tags it with a new connection ID and registers the connection. connectTo reuses a matching
 * connection or starts a connect, and may then pump events until the connect settles. ListenOnPort
 * and sckListen_ConnectionRequest link listener elements to sessions through listenerSessions,
 * indexed by element index. The timer helpers mark overdue blocking connects, end connections
 * their watches or the header budget condemn, and reconnect maintained ones.
 */
#include "connection_manager.h"

#include "connection.h"
#include "error_codes.h"
#include "event_raisers.h"
#include "guarded.h"
#include "identifiers.h"
#include "library_state.h"
#include "numbers.h"
#include "socket_host.h"

#include "platform/event_loop.h"
#include "platform/runtime_error.h"

#include <algorithm>

namespace qel {
namespace {

using platform::SocketControl;
using platform::SocketState;

// How long a blocking connect sleeps between looks at its connection.
constexpr int64_t ConnectPollMs = 10;

// Compares the object and not only the ID: true only while the table still maps this connection's
// ID to this very connection.
bool inTable(const std::shared_ptr<clsSocket>& connection) {
    const std::shared_ptr<clsSocket>* found =
        library().connectionTable.find(connection->connectionID);
    return found != nullptr && *found == connection;
}

bool isDown(SocketState state) {
    return state == SocketState::Closed || state == SocketState::Error;
}

// Closed or failed, not to be kept up, and no blocking connect waits on it.
bool purgeable(const clsSocket& connection) {
    return !connection.Maintain && !connection.awaitedByBlockingConnect() &&
           isDown(connection.state());
}

// Walks a snapshot, so removing entries inside the loop is harmless. Clearing the tag lets
// freeElement treat the element as free again.
void purgeClosedConnections(LibraryState& lib) {
    for (const std::shared_ptr<clsSocket>& connection : lib.connectionTable.snapshot()) {
        if (!purgeable(*connection)) {
            continue;
        }
        lib.connectionTable.remove(connection->connectionID);
        if (SocketControl* control = connection->sck()) {
            // An element in Error is closed here too, so that it reaches Closed and can be picked
            // by freeElement.
            if (control->state() != SocketState::Closed) {
                control->close();
            }
            control->tag.clear();
        }
        // A packet still holding the connection can no longer write on the
        // element, which will carry another connection.
        connection->detach();
    }
}

// The first closed element that carries no connection of the table, else a new one.
SocketControl& freeElement(SocketHost& host, const LibraryState& lib) {
    // A closed element whose tag still names a connection in the table stays reserved: a
    // maintained connection between reconnects keeps its element this way.
    for (size_t index = 0; index < host.sck.count(); ++index) {
        SocketControl& element = host.sck[index];
        if (element.state() == SocketState::Closed &&
            (element.tag.empty() || !lib.connectionTable.contains(element.tag))) {
            return element;
        }
    }
    return host.loadConnectionElement();
}

// Empty text counts as not all digits, so "host:" gives no port.
bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string knownAddress(const std::string& nodeID) {
    const std::shared_ptr<ConnectionServices>& services = library().connectionServices;
    // Without services no node ID resolves, and connectTo then returns an empty ID for the blank
    // address.
    return services ? services->nodeAddress(nodeID) : std::string();
}

// A connection of the session to `address` worth reusing: connected, or
// maintained (it comes back by itself).
std::shared_ptr<clsSocket> reusableConnection(const SessionPtr& own, const std::string& address) {
    // Matches both the address the caller first gave and the current one. The first match in
    // snapshot order wins. A maintained connection counts even while it is down.
    for (const std::shared_ptr<clsSocket>& connection : library().connectionTable.snapshot()) {
        if (connection->session.lock() == own &&
            (connection->originalAddress == address || connection->Address == address) &&
            (connection->Maintain || connection->state() == SocketState::Connected)) {
            return connection;
        }
    }
    return nullptr;
}

void startConnect(clsSocket& connection, const ConnectTarget& target) {
    SocketControl* control = connection.sck();
    // A detached connection has no element to connect on.
    if (control == nullptr) {
        throw platform::RuntimeError(platform::rt::ObjectNotSet);
    }
    if (control->state() != SocketState::Closed) {
        control->close();
    }
    // Clears anything left from an earlier link, so no bytes from it mix into the new stream.
    connection.resetStreams();
    control->connect(target.host, target.port);
}

bool stillConnecting(clsSocket& connection) {
    const SocketState state = connection.state();
    // blockingConnectOverdue also marks the connect as timed out once the session's Timeout has
    // passed, which ends the loop below.
    return state != SocketState::Connected && state != SocketState::Error &&
           state != SocketState::Closed &&
           !connection.blockingConnectOverdue(platform::tickCount());
}

// Lets events run until the connect has completed, failed or been closed,
// or its time is up.
std::string waitForConnect(const SessionPtr& own, const std::shared_ptr<clsSocket>& connection,
                           bool maintain) {
    connection->beginBlockingConnect(platform::tickCount(), own->Timeout);
    while (stillConnecting(*connection)) {
        // Events run during the wait, so arrivals, timers and the connect's own completion are
        // handled while the caller blocks.
        platform::waitEvents(ConnectPollMs);
    }
    connection->endBlockingConnect();
    if (connection->state() == SocketState::Connected) {
        return connection->connectionID;
    }
    if (SocketControl* control = connection->sck()) {
        control->close();
    }
    // A failed maintained connection still in the table returns its ID, because the reconnect pass
    // will try it again. Any other failure returns an empty string.
    return maintain && inTable(connection) ? connection->connectionID : std::string();
}

}  // namespace

std::shared_ptr<clsSocket> newSocket() {
    // guarded turns a thrown error into a null result, which callers check.
    return guarded("", std::shared_ptr<clsSocket>(), [] {
        LibraryState& lib = library();
        SocketHost& host = socketHost();
        const SessionPtr own = requireCurrentSession();
        purgeClosedConnections(lib);
        SocketControl& element = freeElement(host, lib);
        auto connection =
            std::make_shared<clsSocket>(own, newID(), element, lib.connectionServices);
        element.tag = connection->connectionID;
        // Port 0 leaves the choice of local port to the system.
        element.setLocalPort(0);
        lib.connectionTable.add(connection->connectionID, connection);
        return connection;
    });
}

bool ListenOnPort(int32_t port) {
    return guarded("", false, [port] {
        LibraryState& lib = library();
        SocketHost& host = socketHost();
        const SessionPtr own = requireCurrentSession();
        // Port 0 passes this check, so the system may choose the port.
        if (port < 0 || port > 65535) {
            throw platform::RuntimeError(platform::sockerr::InvalidPort,
                                         platform::socketErrorText(platform::sockerr::InvalidPort));
        }
        SocketControl* chosen = nullptr;
        // Remembers the first closed element but keeps scanning, so that any open element already
        // on this port is rejected first.
        for (size_t index = 0; index < host.sckListen.count(); ++index) {
            SocketControl& element = host.sckListen[index];
            if (element.state() == SocketState::Closed) {
                chosen = chosen != nullptr ? chosen : &element;
            } else if (element.localPort() == port) {
                throw platform::RuntimeError(code::ListenPortInUse, "Listen port already in use");
            }
        }
        SocketControl& element = chosen != nullptr ? *chosen : host.loadListenerElement();
        const auto slot = static_cast<size_t>(element.index());
        // Grows the table so the listener's index finds its session when a request arrives.
        if (lib.listenerSessions.size() <= slot) {
            lib.listenerSessions.resize(slot + 1);
        }
        lib.listenerSessions[slot] = own;
        element.setLocalPort(port);
        element.listen();
        if (element.state() != SocketState::Listening) {
            // The session stays recorded for the element even when listening fails; only
            // `listening` is left unset.
            return false;
        }
        own->listening = true;
        return true;
    });
}

ConnectTarget splitAddress(std::string_view address, int32_t defaultPort) {
    // Splits at the last colon, so "a:b:99" gives host "a:b" and port 99. "host" gives the default
    // port. "host:" or "host:123456" fail the digit check, take port 0 and throw.
    const size_t colon = address.rfind(':');
    if (colon == std::string_view::npos) {
        return {std::string(address), defaultPort};
    }
    const std::string_view portText = address.substr(colon + 1);
    // At most five digits, so the conversion cannot overflow.
    const bool valid = allDigits(portText) && portText.size() <= 5;
    const int32_t port = valid ? toInt32(portText) : 0;
    if (port < 1 || port > 65535) {
        throw platform::RuntimeError(platform::rt::TypeMismatch);
    }
    return {std::string(address.substr(0, colon)), port};
}

std::string connectTo(const std::string& node, bool isNodeID, bool maintain,
                      std::shared_ptr<clsSocket> connection, bool async, bool reuse) {
    return guarded("", std::string(), [&]() -> std::string {
        const SessionPtr own = requireCurrentSession();
        const std::string address = isNodeID ? knownAddress(node) : node;
        // An address of blanks alone, or a node ID with no known address, gives an empty ID.
        if (trimBlanks(address).empty()) {
            return {};
        }
        if (reuse) {
            if (const std::shared_ptr<clsSocket> existing = reusableConnection(own, address)) {
                // Reuse only ever turns Maintain on, never off.
                existing->Maintain = existing->Maintain || maintain;
                return existing->connectionID;
            }
        }
        // A connection passed in is a reconnect and keeps its originalAddress.
        const bool fresh = !connection;
        if (fresh) {
            connection = newSocket();
            if (!connection) {
                return {};
            }
            // A reconnect keeps the text the caller first gave, so that the
            // caller's address still finds this connection after its
            // address has been rewritten.
            connection->originalAddress = address;
        }
        connection->Maintain = maintain;
        connection->Address = address;
        startConnect(*connection, splitAddress(address, own->listenPort));
        // An asynchronous connect reports nothing here. Its outcome comes later through the
        // connection's events.
        if (async) {
            return {};
        }
        return waitForConnect(own, connection, maintain);
    });
}

void reconnect(const std::shared_ptr<clsSocket>& connection) {
    guarded("", [&connection] {
        if (!connection || connection->sck() == nullptr || !inTable(connection)) {
            return;
        }
        const int64_t now = platform::tickCount();
        // The backoff spaces out attempts on a link that keeps failing.
        if (!connection->backoff.due(now)) {
            return;  // a later pass of the connection timer tries again
        }
        CurrentSessionGuard restore;
        // Fails when the connection's session is gone, and then nothing is reconnected.
        if (!restore.switchTo(connection->session)) {
            return;
        }
        // Connects on the same connection and element, by its current address, without reuse and
        // without waiting.
        connectTo(connection->Address, false, true, connection, true, false);
    });
}

void sckListen_ConnectionRequest(int listenerIndex, int64_t requestId) {
    guarded("", [listenerIndex, requestId] {
        LibraryState& lib = library();
        SocketControl& listener = socketHost().sckListen[static_cast<size_t>(listenerIndex)];
        const SessionHandle handle = lib.listenerSessions.at(static_cast<size_t>(listenerIndex));
        CurrentSessionGuard restore;
        if (!restore.switchTo(handle)) {
            return;
        }
        const std::string peerIp = listener.remoteHostIP();
        std::string sourceIP = peerIp;
        bool cancel = false;
        // sourceIP goes to the handler by reference, but the established event below is given the
        // listener's own reading of the peer IP.
        if (!raiseConnectionReq(SessionTable::live(handle), sourceIP, cancel) || cancel) {
            return;
        }
        // The handler may have waited: the listener may have closed, or its
        // node stopped, meanwhile.
        const SessionPtr own = SessionTable::live(handle);
        // Before accepting, checks again that the session is alive and not closing, the listener
        // still listens for that session, and the session is current.
        if (!own || own->shuttingDown || own->disconnecting ||
            listener.state() != SocketState::Listening ||
            lib.listenerSessions.at(static_cast<size_t>(listenerIndex)).lock() != own ||
            !restore.switchTo(handle)) {
            return;
        }
        const std::shared_ptr<clsSocket> connection = newSocket();
        if (!connection) {
            return;
        }
        connection->sck()->accept(requestId);
        // Accepting completes the connection at once, so no connectionEstab from the control is
        // awaited.
        connection->isConnected = true;
        // From here the header budget watches how long the first header takes to finish.
        lib.headerBudget.accepted(connection, platform::tickCount());
        std::string estabIP = peerIp;
        enmConMode mode = mode_Incoming;
        std::string connectionID = connection->connectionID;
        if (raiseConnectionEstab(own, estabIP, mode, connectionID) && restore.switchTo(handle)) {
            updateConnectedState();
        }
    });
}

void markTimedOutConnects() {
    const int64_t now = platform::tickCount();
    for (const std::shared_ptr<clsSocket>& connection : library().connectionTable.snapshot()) {
        // Only the mark matters here: a blocking connect's loop sees it on its next look.
        connection->blockingConnectOverdue(now);
    }
}

void endOverdueConnections(const WatchPass& pass) {
    LibraryState& lib = library();
    // Works on a snapshot because ending a connection raises events whose handlers may change the
    // table.
    for (const std::shared_ptr<clsSocket>& connection : lib.connectionTable.snapshot()) {
        if (const std::optional<EndReason> reason = connection->watch(pass)) {
            connection->end(*reason);
        }
    }
    // Ending raises events whose handlers may change the budget: its verdicts come first.
    for (const HeaderBudget::Verdict& verdict : lib.headerBudget.overdue(pass)) {
        verdict.connection->end(verdict.reason);
    }
    // Runs after every verdict has been acted on.
    lib.headerBudget.returnFreedMemory();
}

void reconnectMaintainedConnections() {
    for (const std::shared_ptr<clsSocket>& connection : library().connectionTable.snapshot()) {
        if (connection->Maintain && !connection->awaitedByBlockingConnect() &&
            isDown(connection->state()) && inTable(connection)) {
            reconnect(connection);
        }
    }
}

}  // namespace qel
