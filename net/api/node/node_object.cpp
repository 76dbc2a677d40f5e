/*
 * Drives a node's life cycle. The constructor sets up the library once, then appends a session for
 * the events sink and fills in the user, each step swallowing its own failure so the later steps
 * still run. Initialise sets defaults, lets the advanced settings override them, and only then
 * sizes routes, the packet-ID cache and the shares from the result. shutDown marks the node as
 * shutting down, lets events run, disconnects, stops UDP, drops pending work and removes the
 * session, giving up whenever the node can no longer be returned to.
 */
#include "node_object.h"

#include "advanced_settings.h"
#include "confirmation.h"
#include "connection_manager.h"
#include "discovery.h"
#include "error_log.h"
#include "file_info_questions.h"
#include "identifiers.h"
#include "library_state.h"
#include "lookups.h"
#include "node_connection_services.h"
#include "node_frame.h"
#include "numbers.h"
#include "service_methods.h"
#include "shares.h"
#include "socket_host.h"
#include "user_store.h"

#include "platform/event_loop.h"
#include "platform/identity.h"
#include "qellib/settings.h"

#include <utility>

// The life cycle of a node: creation, identity and settings, shares,
// listening, and shutting down.
namespace qel {
namespace {

// Each step of a node's creation goes on when an earlier one failed; the
// failures that matter report themselves.
template <class Step>
void creationStep(Step&& step) {
    try {
        step();
    } catch (...) {
    }
}

// Switches the confirmation resend timer to follow the nodes' confirmation
// mode when the settings have been read, however far they got.
class ConfirmTimerUpdate {
  public:
    ConfirmTimerUpdate() = default;
    ~ConfirmTimerUpdate() { updateConfirmTimer(); }
    ConfirmTimerUpdate(const ConfirmTimerUpdate&) = delete;
    ConfirmTimerUpdate& operator=(const ConfirmTimerUpdate&) = delete;
};

}  // namespace

NodeObject::NodeObject(std::weak_ptr<cQELEvents> events) {
    creationStep([] {
        // Service methods and connection services are installed only when initLibrary succeeds on
        // a library not yet set up, so later nodes share them.
        if (!library().libraryInitialised && initLibrary()) {
            addServiceMethods(library().methodHandlers);
            library().connectionServices = std::make_shared<NodeConnectionServices>();
        }
    });
    enterDebugMode();
    // Whatever session was current before construction is current again when the constructor ends.
    const CurrentSessionGuard restore;
    creationStep([&] { session_ = appendSession(std::move(events)); });
    const SessionPtr own = SessionTable::live(session_);
    // Without an appended session the node stays empty, and every public operation reports the
    // gone session and answers its default.
    if (!own) {
        return;
    }
    creationStep([&] { own->activeUser = platform::userName(); });
    creationStep([&] {
        own->userStore = std::make_shared<cSettings>();
        // A user record is saved only when the platform gave a user name.
        if (!own->activeUser.empty()) {
            saveUser(*own->userStore, own->activeUser, "", own->nodeName, "");
        }
    });
}

int32_t NodeObject::sessionIndex() const {
    const SessionPtr own = SessionTable::live(session_);
    // -1 once the node's session has gone.
    return own ? library().sessions.indexOf(*own) : -1;
}

void NodeObject::Initialise(const std::string& nodeName, int32_t listenPort, enmRole Role,
                            const std::string& Descriptor, const std::string& sharedDir,
                            const std::string& advancedSettings) {
    publicOperation(session_, "Initialise", [&](const SessionPtr& own) {
        setName(nodeName);
        setRole(Role);
        Session& s = *own;
        s.encryptionKey = newID();
        s.listenPort = listenPort;
        s.nodeID = newID();
        s.Descriptor = Descriptor;
        // These defaults hold unless the advanced settings override them; rpcTimeout is not among
        // the keys read there.
        s.rpcTimeout = 10000;
        s.Timeout = 1500;
        s.TTL = 20;
        s.useEnc = false;
        s.useComp = false;
        s.seeSelf = false;
        s.announceSelf = true;
        s.maxRoutes = 10;
        s.confirmMode = false;
        s.confirmTimeout = 10000;
        s.confirmRetry = 2;
        // The library's chunk size is kept in KiB, so 64 becomes 65536 bytes here.
        s.filePacket = int64_t{library().filePacket} * 1024;
        s.routeFiles = false;
        // setAdvanced runs as its own public operation, so a bad key is reported under
        // "setAdvanced" while Initialise goes on with the keys read so far.
        setAdvanced(advancedSettings);
        if (s.netPass.empty()) {
            // A password left empty by the settings falls back to "nominal".
            s.netPass = "nominal";
        }
        s.routesEnabled = s.maxRoutes > 0;
        // The route table has maxRoutes + 1 slots: 10 gives 11, and 0 still gives one slot while
        // routesEnabled is false.
        s.routes.assign(static_cast<size_t>(s.maxRoutes) + 1, std::string());
        s.packetIDs.reset(library().packetCache);
        // An emptied share table shares nothing: no blank share stays in front.
        s.shares.assign(1, typShare());
        s.sharing = false;
        // A path of blanks only shares nothing; a copy is passed because shareFolder takes a
        // non-const reference.
        if (!trimBlanks(sharedDir).empty()) {
            std::string folder = sharedDir;
            shareFolder(folder);
        }
        // Needed here as well because setAdvanced's update runs only when settings were loaded.
        updateConfirmTimer();
    });
}

void NodeObject::setAdvanced(const std::string& Settings) {
    publicOperation(session_, "setAdvanced", [&](const SessionPtr& own) {
        cSettings settings;
        // Empty or unparsable XML changes nothing and reports nothing.
        if (Settings.empty() || !settings.LoadXML(Settings)) {
            return;
        }
        // Declared before the settings are applied, so its destructor updates the timer even when
        // a key throws partway.
        const ConfirmTimerUpdate update;
        applyAdvancedSettings(*own, settings);
    });
}

void NodeObject::setName(const std::string& Name) {
    publicOperation(session_, "setName", [&](const SessionPtr& own) { own->nodeName = Name; });
}

void NodeObject::setRole(enmRole Role) {
    publicOperation(session_, "setRole", [&](const SessionPtr& own) { own->Role = Role; });
}

void NodeObject::shareFolder(std::string& strPath) {
    publicOperation(session_, "shareFolder",
                    [&](const SessionPtr& own) { qel::shareFolder(*own, strPath); });
}

void NodeObject::stopSharing() {
    publicOperation(session_, "stopSharing", [](const SessionPtr& own) { qel::stopSharing(*own); });
}

bool NodeObject::Listen(int32_t lngPort) {
    return publicOperation(session_, "Listen", false, [lngPort](const SessionPtr& own) {
        // A node that listens again on another port is found there from now
        // on; a further listener beside the first keeps the port announced.
        const bool listeningBefore = own->listening;
        // Port 0 means the node's stored listenPort.
        const int32_t port = lngPort != 0 ? lngPort : own->listenPort;
        const bool listening = ListenOnPort(port);
        if (listening && !listeningBefore) {
            own->listenPort = port;
        }
        return listening;
    });
}

bool NodeObject::stopListening() {
    return publicOperation(session_, "stopListening", false, [](const SessionPtr& own) {
        if (!own->listening) {
            return true;
        }
        LibraryState& lib = library();
        SocketHost& host = socketHost();
        // The listeners and their sessions are parallel lists; the index stops at the shorter one,
        // and only this node's listeners are closed and unlinked.
        for (size_t i = 0; i < host.sckListen.count() && i < lib.listenerSessions.size(); ++i) {
            if (lib.listenerSessions[i].lock() == own) {
                host.sckListen[i].close();
                lib.listenerSessions[i].reset();
            }
        }
        // A listener closes at once, so a disconnecting node has nothing to wait for.
        own->listening = false;
        return true;
    });
}

bool NodeObject::isConnected() {
    return publicOperation(session_, "isConnected", false,
                           [](const SessionPtr& own) { return own->connected; });
}

bool NodeObject::isConnectedTo(const std::string& nodeID) {
    return publicOperation(session_, "isConnectedTo", false, [&](const SessionPtr& own) {
        return getDirectSocket(*own, nodeID) != nullptr;
    });
}

void NodeObject::shutDown() {
    // A node already shut down ignores further calls.
    if (isShutDown_) {
        return;
    }
    publicOperation(session_, "shutDown", [this](const SessionPtr& own) {
        own->shuttingDown = true;
        // Events already pending run with shuttingDown set.
        platform::doEvents();
        if (!backInSession()) {
            return;  // a handler shut the node down meanwhile
        }
        // disconnectAll stops listening and closes every connection without reconnecting.
        disconnectAll();
        if (!backInSession()) {
            return;
        }
        stopUDP(*own);
        own->fileSends.clear();
        fileInfoQuestions_->clear();
        dropPendingPackets(*own);
        // isShutDown_ is set only when every step ran; an early return leaves it false, so a later
        // call runs the steps again.
        removeSession(*own);
        isShutDown_ = true;
    });
}

}  // namespace qel
