/*
 * Carries out a chat window's dealings with its peer through the library session, the controller's
 * typing channel and the file push code. Each action runs inside guarded with the state's log and
 * a source name, and anything that fails there is thrown inside that call. Sending and typing
 * notices use recipientID directly. File offers and the two links copy the state and the peer's ID
 * first, because a prompt may close the window. Typing notices go out only on a change, tracked in
 * typingSent_.
 */
#include "core/chat/chat_conversation.h"

#include "core/log/guarded.h"
#include "core/network/controller.h"
#include "core/network/peer_link.h"
#include "core/network/session.h"
#include "core/push/file_push.h"
#include "core/state/app_state.h"
#include "platform/files.h"
#include "qellib/rpc.h"

#include <QTime>

#include <filesystem>

namespace tornel {
namespace {

// Only the last path component counts: "/home/a/.profile" is hidden, while "/home/.cfg/b.txt" is
// not.
bool hiddenName(const std::string& path) {
    const std::string name = std::filesystem::path(path).filename().string();
    return name.starts_with('.');
}

// The node's description from the library's tables, or nullopt when the
// library knows no such node.
std::optional<qel::typNodeInfo> knownNode(AppState& state, const std::string& nodeID) {
    const std::vector<qel::typNodeInfo> found = session(state).getNodeInfo(nodeID, true);
    // An empty result and a first entry with an empty ID both mean the node is unknown; later
    // entries are never looked at.
    if (found.empty() || found.front().ID.empty()) {
        return std::nullopt;
    }
    return found.front();
}

}  // namespace

std::optional<std::string> ChatConversation::send(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    return guarded(state_.log, "cmdSend_Click", std::optional<std::string>(), [&] {
        session(state_).sendMessage(text, recipientID, "");
        // The own line uses the user's Name: Name "ann" and text "hi" give "ann: hi".
        return std::optional<std::string>(state_.Name + ": " + text);
    });
}

void ChatConversation::noteReceived() {
    lastMsgText_ =
        receivedAtText(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")).toStdString());
}

std::string ChatConversation::receivedAtText(const std::string& time) {
    return "Last message received at " + time + " ";
}

void ChatConversation::typingStatus(bool typing) {
    // Repeated calls with the same value send nothing, so each keystroke reporting "typing" costs
    // one notice at most.
    if (typing == typingSent_) {
        return;
    }
    // The flag changes before the remote call, so a call that fails still counts as the notice
    // sent.
    typingSent_ = typing;
    guarded(state_.log, "typingStatus", [&] {
        if (!state_.controller || !state_.controller->userTyping) {
            // A missing controller or typing channel throws here and ends the step inside guarded.
            throw platform::RuntimeError(platform::rt::ObjectNotSet);
        }
        state_.controller->userTyping->callRemoteProc(recipientID, "UserTyping", typing);
    });
}

void ChatConversation::offerFiles(const std::vector<std::string>& paths, const char* source) {
    // The question lets events run, and the window may close meanwhile:
    // from here on only the state and the peer's ID are used.
    AppState& state = state_;
    const std::string peer = recipientID;
    guarded(state.log, source, [&] {
        std::vector<std::string> files;
        for (const std::string& path : paths) {
            const std::optional<platform::FileStatus> status = platform::fileStatus(path);
            // Folders are logged and skipped. Paths with no status, other entry kinds and hidden
            // files are skipped without a note.
            if (status && status->kind == platform::EntryKind::Folder) {
                state.logError("A folder is not sent: " + path, -1, source);
            } else if (status && status->kind == platform::EntryKind::File && !hiddenName(path)) {
                files.push_back(path);
            }
        }
        // Only accepted files count: three files dropped with two folders are sent without asking.
        if (files.size() >= 4) {
            const std::string question = "Are you sure you wish to send these " +
                                         std::to_string(files.size()) + " files to " +
                                         getUserName(state, peer) + "?";
            if (state.ui.prompts->messageBox(question, PromptButtons::YesNo, PromptIcon::Question,
                                             "Send Multiple Files") != PromptAnswer::Yes) {
                return;
            }
        }
        for (const std::string& file : files) {
            startPush(state, file, peer);
        }
    });
}

void ChatConversation::showSharedFiles() {
    AppState& state = state_;
    const std::string peer = recipientID;
    guarded(state.log, "lblSharing_Click", [&] {
        if (const std::optional<qel::typNodeInfo> node = knownNode(state, peer)) {
            state.ui.shell->showSharedFiles(*node);
        }
    });
}

void ChatConversation::sendAFile() {
    AppState& state = state_;
    const std::string peer = recipientID;
    guarded(state.log, "lblSendFile_Click", [&] {
        if (const std::optional<qel::typNodeInfo> node = knownNode(state, peer)) {
            pushFile(state, *node);
        }
    });
}

}  // namespace tornel
