/*
 * Parks peers' file requests behind confirmation prompts, with one question per requesting node,
 * and answers them later. askPermission opens a new question with its prompt, adds the request to
 * the node's open question, or refuses. When a prompt is over, or on a later pass of the event
 * loop, settlePermissionQuestions takes every question that is over and gives each of its requests
 * one shared answer. Answering sends "AuthGiven" and then serves the file or sends a cancelled
 * FILE, while refuseParkedFileRequests and withdrawFileRequest empty questions by other paths and
 * unload their prompts.
 */
#include "core/permissions/ask_permission.h"

#include "core/log/guarded.h"
#include "core/network/controller.h"
#include "core/network/peer_link.h"
#include "core/network/session.h"
#include "core/permissions/access_grants.h"
#include "core/state/app_state.h"
#include "qellib/rpc.h"

#include <algorithm>

namespace tornel {
namespace {

using Question = PermissionQuestions::Question;
using Request = PermissionQuestions::Request;

// A new prompt for the request of the node named `name`, shown with a
// beep; empty when none could be loaded.
WindowRef<ConfirmPrompt> showNewPrompt(AppState& state, const Request& request,
                                       const std::string& name) {
    // For a node named peer1 asking for C:\a.txt, the prompt text reads "peer1 would like to
    // access C:\a.txt".
    WindowRef<ConfirmPrompt> prompt = state.ui.confirm->loadConfirm(
        request.requester, name, name + " would like to access " + request.fullPath);
    if (prompt) {
        prompt->showPrompt();
        state.ui.prompts->beep();
    }
    return prompt;
}

void logRefusal(const AppState& state, const Request& request) {
    state.logError("Too many permission prompts are open; refused " + request.nodeID + " for " +
                       request.fullPath,
                   -1, "askPermission");
}

// One live grant for any request of the question is enough to end it.
bool admittedByGrant(const AppState& state, const Question& question) {
    return std::ranges::any_of(question.requests, [&](const Request& request) {
        return hasLiveGrant(state, request.requester, request.nodeID);
    });
}

bool isOver(const AppState& state, const Question& question) {
    const ConfirmPrompt* prompt = question.prompt.get();
    // Over when the run is closing, the prompt is gone, the user has decided, or a grant admits
    // it.
    return state.closing || !prompt || prompt->Decision() || admittedByGrant(state, question);
}

// The answer to a question that is over; its prompt is closed.
bool answerOf(const AppState& state, const Question& question) {
    ConfirmPrompt* prompt = question.prompt.get();
    // Closing or a vanished prompt refuses every request of the question.
    if (!prompt || state.closing) {
        return false;
    }
    // True stands when there is no decision: since only questions that are over arrive here, a
    // live grant is what ended this one.
    bool granted = true;
    if (prompt->Decision()) {
        granted = prompt->allowed();
    } else {
        prompt->answerGranted();  // a grant made meanwhile admits the requests
    }
    prompt->unload();
    return granted;
}

void answerAll(AppState& state, std::vector<Question> questions) {
    for (const Question& question : questions) {
        const bool granted = answerOf(state, question);
        for (const Request& request : question.requests) {
            // Every request of a question shares that question's single answer.
            answerFileRequest(state, request, granted);
        }
    }
}

// Tells the requesting node whether its request `reqID` was granted;
// element 0 stays empty, so the receiver reads elements 1 and 2.
void tellRequester(const AppState& state, const std::string& nodeID, const std::string& reqID,
                   bool granted) {
    // Thrown inside the inner guarded call of answerFileRequest, so only the telling is skipped
    // and the file is still served or refused.
    if (!state.controller || !state.controller->authGiven) {
        throw platform::RuntimeError(platform::rt::ObjectNotSet);
    }
    state.controller->authGiven->callRemoteProc(
        nodeID, "AuthGiven", qel::StringArray{"", granted ? "True" : "False", reqID});
}

}  // namespace

bool askPermission(AppState& state, const Request& request) {
    return guarded(state.log, "askPermission", false, [&] {
        using Place = PermissionQuestions::Place;
        PermissionQuestions& questions = state.permissionQuestions;
        // Ask means the node has no open question and there is room for another.
        if (questions.placeFor(request.nodeID) == Place::Ask) {
            // Looking the name up may let events run: the place is taken
            // only afterwards, without events between.
            const std::string name = getUserName(state, request.nodeID);
            if (questions.placeFor(request.nodeID) == Place::Ask) {
                const WindowRef<ConfirmPrompt> prompt = showNewPrompt(state, request, name);
                if (!prompt) {
                    return false;
                }
                questions.ask(request, prompt);
                // The callback holds state by reference, so state has to outlive the parked
                // question.
                questions.settleWhenOver(prompt, [&state] { settlePermissionQuestions(state); });
                // A grant made before, or an answer given already, settles it.
                settlePermissionQuestionsSoon(state);
                return true;
            }
        }
        // Also reached when a request of the same node was parked during the name lookup, which
        // turns Ask into Join.
        if (questions.placeFor(request.nodeID) == Place::Join) {
            questions.join(request);
            return true;
        }
        // Refuse: no room for a new question, the node's question is full, or the place filled up
        // during the name lookup.
        logRefusal(state, request);
        return false;
    });
}

void settlePermissionQuestionsSoon(AppState& state) {
    state.permissionQuestions.settleSoon([&state] { settlePermissionQuestions(state); });
}

void settlePermissionQuestions(AppState& state) {
    guarded(state.log, "askPermission", [&] {
        // takeIf removes the questions that are over and returns them, and the others stay parked.
        answerAll(state, state.permissionQuestions.takeIf(
                             [&](const Question& question) { return isOver(state, question); }));
    });
}

void refuseParkedFileRequests(AppState& state) {
    guarded(state.log, "askPermission", [&] {
        // Every question is taken, over or not.
        std::vector<Question> questions =
            state.permissionQuestions.takeIf([](const Question&) { return true; });
        for (const Question& question : questions) {
            if (ConfirmPrompt* prompt = question.prompt.get()) {
                prompt->unload();
            }
            for (const Request& request : question.requests) {
                answerFileRequest(state, request, false);
            }
        }
    });
}

bool withdrawFileRequest(AppState& state, const std::string& nodeID, const std::string& reqID) {
    return guarded(state.log, "askPermission", false, [&] {
        // False when the node has no open question or none of its requests has this reqID, and
        // then nothing changes.
        if (!state.permissionQuestions.withdraw(nodeID, reqID)) {
            return false;
        }
        // A question left without requests has nothing more to ask.
        for (const Question& emptied : state.permissionQuestions.takeIf(
                 [](const Question& question) { return question.requests.empty(); })) {
            if (ConfirmPrompt* prompt = emptied.prompt.get()) {
                prompt->unload();
            }
        }
        // True even when the question still holds other requests, which stay parked.
        return true;
    });
}

void answerFileRequest(AppState& state, const Request& request, bool granted) {
    guarded(state.log, "QEL_FileRequest", [&] {
        // Checked before anything is sent, so a requester that has gone gets neither "AuthGiven"
        // nor data.
        if (!state.qelSession || peerGone(state, request.from())) {
            return;
        }
        // A refusal holds, and is answered, even when telling the requester fails.
        guarded(state.log, "QEL_FileRequest",
                [&] { tellRequester(state, request.nodeID, request.reqID, granted); });
        // A grant serves the parked resource, path and range; a refusal sends an empty FILE marked
        // FS_Canceled.
        if (granted) {
            session(state).serveFileRequest(request.resource, request.fullPath, request.nodeID,
                                            request.reqID, request.range);
        } else {
            session(state).sendFile(request.nodeID, request.reqID, std::string(),
                                    qel::FS_Canceled);
        }
    });
}

}  // namespace tornel
