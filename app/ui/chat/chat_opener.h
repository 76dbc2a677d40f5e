#pragma once

#include "qellib/types.h"

namespace tornel {
struct AppState;
}

namespace tornel::ui {

class ViewSwitcher;
struct WindowContext;

// Who opens a chat window. The user's own opening takes the keyboard to
// it; a window a peer's line opens appears without taking the keyboard, so
// what the user types goes on to whom it was meant for.
enum class ChatOpenedBy { User, Peer };

// Opens the chat window for `node`, or brings its open one to the front
// (restored when minimised). A new window joins chatWindows under the
// node's ID and shows itself with its own task-bar entry.
void openChatWindow(AppState& state, WindowContext& context, ViewSwitcher& views,
                    const qel::typNodeInfo& node, ChatOpenedBy openedBy);

// Closes every chat window (the end of the run); each saves its placement.
void unloadChatWindows(AppState& state);

}  // namespace tornel::ui
