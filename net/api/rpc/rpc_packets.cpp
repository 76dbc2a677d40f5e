/*
 * Builds, sends and receives the RPC and RPCRETURN packets and runs both halves of a remote call.
 * Outgoing calls and answers pass through rpcPacket, which fills ReqID, Destination, the
 * parameters and the name, and then through sendPacket. Arriving packets reach onRPC or
 * onRPCReturn through the table that addRPCMethods fills, and these hand the packet's fields to
 * handleRPC or handleRPCReturn. Both handlers use the current session's pending-request table.
 * handleRPC records an incoming request before raising RemoteProcCall, and sendRPCReturn later
 * finds and removes that request. handleRPCReturn either stores the answer for a blocking call or
 * raises RemoteProcReturn.
 */
#include "rpc_packets.h"

#include "connection.h"
#include "fields.h"
#include "guarded.h"
#include "rpc_bindings.h"
#include "rpc_events.h"
#include "send_pipeline.h"

#include "platform/runtime_error.h"
#include "platform/scoped_assignment.h"

#include <utility>

namespace qel {
namespace {

// Default handed to getText for "Name": when it comes back unchanged, the packet had no Name field
// and procedureName falls back to the resource.
constexpr std::string_view NoNameField = "<NEWVER>";
// Destination of a call sent to every node; an answer to such a call leaves the pending entry in
// place, so answers from further nodes still find it.
constexpr std::string_view Broadcast = "BROADCAST";

// The name goes both into the resource and into a "Name" field; the receiving procedureName
// prefers the field.
clsPacket rpcPacket(const char* method, const std::string& procName, const std::string& reqID,
                    const std::string& destination, const Variant& params) {
    clsPacket pkt;
    pkt.Method = method;
    pkt.Resource = procName;
    AddField(pkt, "ReqID", reqID);
    AddField(pkt, "Destination", destination);
    writeParams(pkt, params);
    AddField(pkt, "Name", procName);
    return pkt;
}

void sendRPCPacket(const char* method, const std::string& procName, const std::string& reqID,
                   const std::string& destination, const Variant& params) {
    clsPacket pkt = rpcPacket(method, procName, reqID, destination, params);
    sendPacket(pkt);
}

void onRPC(const clsPacket& pkt, const std::shared_ptr<clsSocket>& connection,
           const std::string& strSource) {
    // arrival is the ID of the socket the packet came on, or nullopt without one; handleRPC lets
    // the handler see it in rpcCallConnection.
    handleRPC(procedureName(pkt), getText(pkt, "ReqID"), readParams(pkt), strSource,
              connection ? std::optional<std::string>(connection->connectionID) : std::nullopt);
}

void onRPCReturn(const clsPacket& pkt, const std::shared_ptr<clsSocket>&,
                 const std::string& strSource) {
    handleRPCReturn(getText(pkt, "ReqID"), readParams(pkt), strSource);
}

}  // namespace

void writeParams(clsPacket& pkt, const Variant& params) {
    guarded("", [&] {
        if (const auto* array = std::get_if<StringArray>(&params)) {
            AddField(pkt, "Params", *array);
            return;
        }
        // A missing value goes out as an empty text, while any other value without a text form
        // throws TypeMismatch inside guarded.
        const std::optional<std::string> text = isMissing(params) ? std::string() : toText(params);
        if (!text) {
            throw platform::RuntimeError(platform::rt::TypeMismatch);
        }
        AddField(pkt, "Params", *text);
    });
}

Variant readParams(const clsPacket& pkt) {
    Variant params = GetField(pkt, "Params", std::string());
    // A value that isEmpty judges empty is read as the empty string, so callers get text rather
    // than an empty variant.
    return isEmpty(params) ? Variant(std::string()) : params;
}

std::string procedureName(const clsPacket& pkt) {
    std::string name = getText(pkt, "Name", NoNameField);
    return name == NoNameField ? pkt.Resource : name;
}

void sendRPC(const std::string& procName, const std::string& reqID, const std::string& destination,
             const Variant& params) {
    sendRPCPacket("RPC", procName, reqID, destination, params);
}

void sendRPCReturn(const std::string& reqID, const Variant& params) {
    guarded("", [&] {
        const SessionPtr own = requireCurrentSession();
        const std::optional<RPCPendingPlace> place = findRPCPending(*own, reqID);
        if (!place) {
            return;
        }
        // Name and entry are copied out here because the place is no longer used once
        // removeRPCPending has run; the answer goes to entry.nodeID, the node that made the call.
        const std::string procName = bindingAt(*own, *place).ProcName;
        const typRPCPending entry = pendingAt(*own, *place);
        // Forgotten first: sending may let events run that change the table.
        removeRPCPending(*own, *place);
        sendRPCPacket("RPCRETURN", procName, entry.ReqID, entry.nodeID, params);
    });
}

void handleRPC(const std::string& procName, const std::string& reqID, const Variant& params,
               const std::string& source, const std::optional<std::string>& arrival) {
    guarded("", [&] {
        const SessionPtr own = requireCurrentSession();
        // When newRPCReq cannot record the request, the caller gets RPC_UNBOUND at once and no
        // event is raised.
        if (!newRPCReq(*own, procName, source, reqID, RPC_INCOMING, false, false)) {
            sendRPCPacket("RPCRETURN", procName, reqID, source, std::string("RPC_UNBOUND"));
            return;
        }
        const int32_t index = findRPCBinding(*own, procName, RPC_INCOMING);
        const std::shared_ptr<cQELRPC> owner = own->rpcBindings[static_cast<size_t>(index)].owner;
        // Copies, because the raiser takes non-const references: whatever the handler does to them
        // leaves reqID intact for the OK answer below.
        std::string name = procName;
        Variant passed = params;
        std::string id = reqID;
        std::string caller = source;
        bool sendOK = false;
        bool raised = false;
        {
            // A handler that answers later keeps the connection to tell
            // then whether the caller is still there.
            const platform::ScopedAssignment arriving(own->rpcCallConnection, arrival);
            raised = RPCEventRaiser::RemoteProcCall(own, owner, name, passed, id, caller, sendOK);
        }
        if (!raised) {
            return;  // the handler shut the node down
        }
        // The handler may have made another session current, and sendRPCReturn works on the
        // current one, so this node's session is switched back first. Example: SendOK set, so
        // sendRPCReturn(reqID, "OK") looks up the entry that newRPCReq added. If the handler
        // already answered through sendRPCReturn, that entry is gone and nothing more is sent.
        if (sendOK && switchSession(SessionHandle(own))) {
            sendRPCReturn(reqID, std::string("OK"));
        }
    });
}

void handleRPCReturn(const std::string& reqID, const Variant& params, const std::string& source) {
    guarded("", [&] {
        const SessionPtr own = requireCurrentSession();
        const std::optional<RPCPendingPlace> place = findRPCPending(*own, reqID);
        if (!place) {
            return;
        }
        typRPCPending& entry = pendingAt(*own, *place);
        // For a blocking call the answer is only stored and done is set; the entry stays in the
        // table and no event is raised.
        if (entry.blocking) {
            entry.result = params;
            entry.done = true;
            return;
        }
        // Read before the event, since the handler may change or remove the entry.
        const bool toEveryNode = entry.nodeID == Broadcast;
        const std::shared_ptr<cQELRPC> owner = bindingAt(*own, *place).owner;
        std::string name = bindingAt(*own, *place).ProcName;
        Variant passed = params;
        std::string id = entry.ReqID;
        std::string answeredBy = source;
        // After a broadcast the entry is kept for the other nodes' answers; after any other call
        // it is removed once its single answer has been raised.
        if (!RPCEventRaiser::RemoteProcReturn(own, owner, name, passed, id, answeredBy) ||
            toEveryNode) {
            return;
        }
        // The handler may have changed the table: the entry is looked up anew.
        if (const std::optional<RPCPendingPlace> after = findRPCPending(*own, reqID)) {
            removeRPCPending(*own, *after);
        }
    });
}

void addRPCMethods(DispatchTable& table) {
    table.add("RPC", onRPC);
    table.add("RPCRETURN", onRPCReturn);
}

}  // namespace qel
