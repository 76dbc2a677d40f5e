/*
 * Limits the chat windows that peers open unasked. mayOpen keeps a deque of the opening times from
 * the last minute and refuses at kMaxOpenWindows open windows or kMaxNewPerMinute recent openings.
 * dropNote limits the log notes about refused lines to kNotesPerMinute per minute. It counts the
 * refused lines that got no note and reports them in the next note.
 */
#include "core/chat/unsolicited_chats.h"

#include "core/state/app_state.h"
#include "platform/event_loop.h"
#include "qellib/types.h"

namespace tornel {

bool UnsolicitedChats::mayOpen(size_t openWindows, int64_t now) {
    // Times at least kMinuteMs old are dropped first. A refused call records nothing, so only
    // granted openings fill the quota.
    while (!openings_.empty() && now - openings_.front() >= kMinuteMs) {
        openings_.pop_front();
    }
    if (openWindows >= kMaxOpenWindows || openings_.size() >= kMaxNewPerMinute) {
        return false;
    }
    openings_.push_back(now);
    return true;
}

std::string UnsolicitedChats::dropNote(const std::string& nodeID, size_t openWindows, int64_t now) {
    // A new minute of notes starts with the first note after a quiet spell, or once a minute has
    // passed since the last start.
    if (notes_ == 0 || now - notesSince_ >= kMinuteMs) {
        notesSince_ = now;
        notes_ = 0;
    }
    if (notes_ >= kNotesPerMinute) {
        ++unnoted_;
        return {};
    }
    ++notes_;
    std::string note = "A chat line from " + nodeID + " was dropped: " +
                       (openWindows >= kMaxOpenWindows
                            ? std::to_string(openWindows) + " chat windows are open"
                            : std::to_string(kMaxNewPerMinute) +
                                  " chat windows were opened by peers in the last minute");
    // For example, after three silent drops the next note ends "(3 more dropped before without a
    // note)" and the count starts again.
    if (unnoted_ > 0) {
        note += " (" + std::to_string(unnoted_) + " more dropped before without a note)";
        unnoted_ = 0;
    }
    return note;
}

bool openUnsolicitedChat(AppState& state, const qel::typNodeInfo& node) {
    const size_t open = state.chatWindows.count();
    const int64_t now = platform::tickCount();
    if (!state.unsolicitedChats.mayOpen(open, now)) {
        const std::string note = state.unsolicitedChats.dropNote(node.ID, open, now);
        if (!note.empty()) {
            state.logError(note, -1, "QEL_MessageReceived");
        }
        return false;
    }
    state.ui.shell->newConvFromPeer(node);
    return true;
}

}  // namespace tornel
