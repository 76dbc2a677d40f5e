/*
 * Maps a download's stage onto the lists' state word and the shown status text, and guards every
 * change of stage with a fixed table of allowed moves. The stage changes only through moveTo,
 * which asks allowed first and then clears the reason, the owner's answer and the resumed mark as
 * the new stage demands, so text() never shows a leftover from an earlier stage. setOwnersAnswer
 * takes effect only while the request waits for permission.
 */
#include "core/downloads/download_phase.h"

#include <utility>

namespace tornel {

// Eight stages fold into five states: Starting and AwaitingHash both report DL_Starting, and
// AwaitingPermission, Receiving and Verifying all report DL_Downloading.
int32_t DownloadPhase::status() const {
    switch (stage_) {
        case Stage::Pending:
            return DL_Pending;
        case Stage::Starting:
        case Stage::AwaitingHash:
            return DL_Starting;
        case Stage::AwaitingPermission:
        case Stage::Receiving:
        case Stage::Verifying:
            return DL_Downloading;
        case Stage::Complete:
            return DL_Complete;
        case Stage::Stopped:
            return DL_Cancelled;
    }
    // Reached only for a value outside the enumeration, which is treated as ended.
    return DL_Cancelled;
}

std::string DownloadPhase::text() const {
    switch (stage_) {
        case Stage::Pending:
        case Stage::Starting:
        case Stage::AwaitingHash:
            // moveTo clears the resumed mark on entering AwaitingPermission or Stopped, so
            // "Resuming" shows only until the request goes out.
            return resumed_ ? "Resuming" : "";
        case Stage::AwaitingPermission:
            switch (answer_) {
                case Answer::Accepted:
                    return "Accepted";
                case Answer::Refused:
                    return "Refused";
                case Answer::None:
                    return "Asking Permission";
            }
            return {};
        case Stage::Verifying:
            return "Verifying";
        case Stage::Stopped:
            // Empty for the user's Stop; showEnded then writes "Cancelled" instead.
            return reason_;
        case Stage::Receiving:
        case Stage::Complete:
            return {};
    }
    return {};
}

bool DownloadPhase::active() const {
    // A Pending download is still waiting for a place, so it does not count against the limit;
    // Complete and Stopped ones have given theirs up.
    return stage_ != Stage::Pending && !ended();
}

bool DownloadPhase::allowed(Stage from, Stage to) {
    // Any stage that has not ended may stop, so a second stop, or a stop after completion, makes
    // moveTo return false and leaves the first reason in place.
    if (to == Stage::Stopped) {
        return from != Stage::Complete && from != Stage::Stopped;
    }
    switch (from) {
        case Stage::Pending:
            // A pushed file's sender starts on its own.
            return to == Stage::Starting || to == Stage::AwaitingPermission;
        case Stage::Starting:
            // Starting goes to AwaitingHash when bytes from before are kept, else straight to the
            // request.
            return to == Stage::AwaitingHash || to == Stage::AwaitingPermission;
        case Stage::AwaitingHash:
            return to == Stage::AwaitingPermission || to == Stage::Verifying;
        case Stage::AwaitingPermission:
            return to == Stage::Receiving;
        case Stage::Receiving:
            // Receiving may go straight to Complete without passing through Verifying.
            return to == Stage::Verifying || to == Stage::Complete;
        case Stage::Verifying:
            // A file that is not the sender's is fetched again from its start.
            return to == Stage::Complete || to == Stage::Pending;
        case Stage::Complete:
        // Ended stages are final, so going on with a stopped download needs a new record.
        case Stage::Stopped:
            return false;
    }
    return false;
}

bool DownloadPhase::moveTo(Stage to, std::string reason) {
    if (!allowed(stage_, to)) {
        return false;
    }
    stage_ = to;
    // The reason is kept only on Stopped; moveTo(Receiving, "x") stores "", so a stale reason
    // never shows.
    reason_ = to == Stage::Stopped ? std::move(reason) : std::string();
    // Stopped keeps the owner's answer so refused() still reports a refusal after the stop; every
    // other move except AwaitingPermission clears it.
    if (to != Stage::AwaitingPermission && to != Stage::Stopped) {
        answer_ = Answer::None;
    }
    if (to == Stage::AwaitingPermission || to == Stage::Stopped) {
        resumed_ = false;
    }
    return true;
}

void DownloadPhase::setOwnersAnswer(bool granted) {
    // An answer arriving in any other stage is ignored.
    if (stage_ == Stage::AwaitingPermission) {
        answer_ = granted ? Answer::Accepted : Answer::Refused;
    }
}

const char* stageName(Stage stage) {
    switch (stage) {
        case Stage::Pending:
            return "Pending";
        case Stage::Starting:
            return "Starting";
        case Stage::AwaitingHash:
            return "AwaitingHash";
        case Stage::AwaitingPermission:
            return "AwaitingPermission";
        case Stage::Receiving:
            return "Receiving";
        case Stage::Verifying:
            return "Verifying";
        case Stage::Complete:
            return "Complete";
        case Stage::Stopped:
            return "Stopped";
    }
    // For a value outside the enumeration.
    return "?";
}

}  // namespace tornel
