#pragma once

#include "core/state/download.h"
#include "platform/files.h"

#include <initializer_list>
#include <optional>
#include <string>

namespace tornel::test {

// Brings a fixture's download into the phase that shows `status` with
// `text` beside it, through the transitions a real download takes from
// where it stands: "Resuming" while it starts, "Asking Permission" or the
// owner's answer while its request waits, "Verifying", a stopped one's
// reason. A phase it cannot reach from where it stands is left alone.
inline void putInPhase(cDownload& dl, int32_t status, const std::string& text = {}) {
    const auto walk = [&dl](std::initializer_list<Stage> stages) {
        for (const Stage stage : stages) {
            if (DownloadPhase::allowed(dl.stage(), stage)) {
                dl.moveTo(stage);
            }
        }
    };
    switch (status) {
        case DL_Pending:
            dl.setResumed(text == "Resuming");
            return;
        case DL_Starting:
            dl.setResumed(text == "Resuming");
            walk({Stage::Starting});
            return;
        case DL_Downloading:
            walk({Stage::Starting, Stage::AwaitingPermission});
            if (text == "Accepted" || text == "Refused") {
                dl.setOwnersAnswer(text == "Accepted");
            } else if (text != "Asking Permission") {
                walk({Stage::Receiving});
                if (text == "Verifying") {
                    walk({Stage::Verifying});
                }
            }
            return;
        case DL_Complete:
            walk({Stage::Starting, Stage::AwaitingPermission, Stage::Receiving, Stage::Complete});
            return;
        default:
            if (!dl.phase().ended()) {
                dl.moveTo(Stage::Stopped, text);
            }
            return;
    }
}

// The file at `path` as a download that made it remembers it.
inline std::optional<MadeFile> madeFileAt(const std::string& path) {
    const std::optional<platform::FileStatus> made = platform::fileStatus(path);
    return made ? std::optional<MadeFile>(MadeFile{made->device, made->inode}) : std::nullopt;
}

}  // namespace tornel::test
