/*
 * Brings this program's node onto the network. initNetwork creates the controller and the session
 * that reports its events to it, binds the remote procedures, installs the self-update,
 * initialises the session as a peer of kind TORNEL_NODE, hands it the advanced settings, listens,
 * and makes the node discoverable over UDP. Each step runs in its own guarded call, so a step that
 * throws does not keep the later steps from running. rpcSetup needs the controller made first, and
 * shareFolders offers each shared folder to the session.
 */
#include "core/network/node_bring_up.h"

#include "core/log/guarded.h"
#include "core/network/controller.h"
#include "core/network/session.h"
#include "core/update/self_update.h"
#include "platform/refusal_log.h"
#include "qellib/discover.h"
#include "qellib/rpc.h"
#include "qellib/settings.h"

namespace tornel {
namespace {

// The kind this node announces itself as; the controller's users list shows nodes of this kind.
constexpr std::string_view NodeKind = "TORNEL_NODE";

// What a peer's input is refused for at the node's bounds goes to "Log.txt",
// a few lines a minute of each kind, under the kind's name.
void logRefusalsIn(const ErrorLog& log) {
    // The lambda holds its own copy of the log, so refusals reported at any later time still have
    // somewhere to go.
    platform::installRefusalWriter([log](platform::Refusal kind, std::string_view line) {
        log.logError(line, -1, platform::refusalName(kind));
    });
}

// Always throws; inside a guarded call it ends only the step it was raised in.
[[noreturn]] void portFailed(const char* what, int64_t port) {
    throw platform::RuntimeError(
        platform::rt::PathFileAccessError,
        std::string(what) + " port " + std::to_string(port) + " could not be opened");
}

}  // namespace

void initNetwork(AppState& state) {
    constexpr std::string_view source = "initNetwork";
    // Installed before the session exists, so refusals made during bring-up are written too.
    logRefusalsIn(state.log);
    guarded(state.log, source, [&] {
        // The controller comes first because the session is built with it, and qelSession then
        // names the same session as controller->QEL.
        state.controller = std::make_shared<cMain>(state);
        state.controller->QEL = std::make_shared<qel::cQEL>(state.controller);
        state.qelSession = state.controller->QEL;
    });
    // Had the first step failed, rpcSetup throws ObjectNotSet here and the remaining steps still
    // run.
    guarded(state.log, source, [&] { rpcSetup(state); });
    guarded(state.log, source, [&] { installSelfUpdate(state); });
    guarded(state.log, source, [&] {
        session(state).Initialise(state.Name, static_cast<int32_t>(state.Port), qel::role_Peer,
                                  std::string(NodeKind), "", "");
    });
    guarded(state.log, source, [&] { advNetwork(state); });
    guarded(state.log, source, [&] {
        // A false return becomes an error that names the TCP port from the settings.
        if (!session(state).Listen(0)) {
            portFailed("TCP", state.Port);
        }
    });
    guarded(state.log, source, [&] {
        state.discovery = session(state).newDiscoverInstance();
        // Discovery takes the port one above Port: with Port 7000 it asks for UDP 7001, and a
        // failure reads "UDP port 7001 could not be opened".
        if (!state.discovery->makeDiscoverable(static_cast<int32_t>(state.Port + 1))) {
            portFailed("UDP", state.Port + 1);
        }
    });
}

void rpcSetup(AppState& state) {
    constexpr std::string_view source = "rpcSetup";
    // Without the controller there are no objects to bind into.
    if (!state.controller) {
        throw platform::RuntimeError(platform::rt::ObjectNotSet);
    }
    cMain& controller = *state.controller;
    // Each object binds its names both ways: for the calls of other nodes and
    // for the answers to this node's own calls.
    const auto bindBothWays = [&](std::shared_ptr<qel::cQELRPC>& object,
                                  const std::shared_ptr<ProcedureEvents>& events,
                                  std::initializer_list<const char*> names) {
        // When no object can be made, every name after it throws ObjectNotSet in its own guarded
        // call.
        guarded(state.log, source, [&] { object = session(state).newRPCInstance(events); });
        for (const char* name : names) {
            guarded(state.log, source, [&] {
                if (!object) {
                    throw platform::RuntimeError(platform::rt::ObjectNotSet);
                }
                object->bindRPC(name, qel::RPC_INCOMING);
                object->bindRPC(name, qel::RPC_RETURN);
            });
        }
    };
    bindBothWays(controller.Update, controller.UpdateEvents, {"GetVersion", "GetEXE"});
    bindBothWays(controller.authGiven, controller.authGivenEvents, {"AuthGiven"});
    bindBothWays(controller.Push, controller.PushEvents, {"Push"});
    bindBothWays(controller.userTyping, controller.userTypingEvents, {"UserTyping"});
}

void advNetwork(AppState& state) {
    // The settings go to the session as a single XML document; seeSelf is on only when the command
    // line has SwitchSeeSelf.
    skipFailure([&] {
        qel::cSettings settings;
        settings.SaveSetting("nodeID", state.NodeGUID);
        settings.SaveSetting("Timeout", state.Timeout);
        settings.SaveSetting("seeSelf", state.commandLine.has(SwitchSeeSelf));
        settings.SaveSetting("filePacket", state.FileChunk);
        settings.SaveSetting("useComp", state.Compression);
        settings.SaveSetting("routeFiles", state.routeFiles);
        session(state).setAdvanced(settings.getXML());
    });
}

void shareFolders(AppState& state) {
    // Each folder runs in its own guarded call, so one the session refuses does not stop the
    // others.
    for (const std::string& folder : state.sharedFolders.snapshot()) {
        guarded(state.log, "shareFolders", [&] {
            std::string path = folder;  // the library trims the caller's variable
            session(state).shareFolder(path);
        });
    }
}

}  // namespace tornel
