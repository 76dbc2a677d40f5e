/*
 * Carries out a download's actions on its phase. moveTo and stopHeard both go through enter, which
 * moves the phase, records that the sender was heard and, on a stop, drops the hash comparison,
 * closes the file and, when asked, tells the sender with FS_Canceled. fileSpeed turns the bytes
 * counted since its last call into a sample and averages the samples within a window scaled from
 * the Timeout.
 */
#include "core/state/download.h"

#include "core/downloads/download_manager.h"
#include "core/downloads/ended_window.h"
#include "core/log/guarded.h"
#include "core/network/session.h"
#include "core/state/app_state.h"
#include "core/util/rounding.h"
#include "core/util/utilities.h"
#include "platform/desktop.h"
#include "platform/event_loop.h"

#include <QFileInfo>

#include <algorithm>

namespace tornel {

bool isFinished(const cDownload& dl) {
    return dl.phase().ended();
}

int64_t speedWindow(int64_t timeout) {
    // The window is at least 1, so the speed's ratio never has a zero window, even with a zero
    // Timeout.
    return std::max<int64_t>(1, roundedRatio(timeout, 2, 3));
}

cDownload::cDownload(AppState& state) : state_(state) {}

cDownload::~cDownload() = default;

bool cDownload::Cancel() {
    // Keeps this download alive while the modal prompt lets events run, which may take it out of
    // the download list.
    const std::shared_ptr<cDownload> keep = shared_from_this();
    return guarded(state_.log, "Cancel", false, [&] {
        const std::string question =
            "Are you sure you want to cancel \"" + getFileName(remotePath) + "\"?";
        if (state_.ui.prompts->messageBox(question, PromptButtons::YesNo, PromptIcon::Question,
                                          "Cancel") != PromptAnswer::Yes) {
            return false;
        }
        cancelOp();
        checkPending(state_);
        return true;
    });
}

std::string cDownload::partialPath() const {
    return state_.partials.partialOf(*this);
}

bool cDownload::moveTo(Stage to, std::string reason) {
    return enter(to, std::move(reason), true);
}

void cDownload::stopHeard(std::string reason) {
    enter(Stage::Stopped, std::move(reason), false);
}

bool cDownload::enter(Stage to, std::string reason, bool tellSender) {
    const Stage from = phase_.stage();
    // A sender that has the request is told when the download stops.
    const bool senderHasRequest =
        tellSender && phase_.status() == DL_Downloading && !reqID.empty();
    // A refused move is only logged: the file stays open and the sender is not told.
    if (!phase_.moveTo(to, std::move(reason))) {
        state_.logError(getFileName(localPath) + " cannot go from " + stageName(from) + " to " +
                            stageName(to),
                        -1, "moveTo");
        return false;
    }
    sender.heard(platform::tickCount());
    if (to == Stage::Stopped) {
        state_.localHashes.cancel(Key);
        closeFile();
        if (senderHasRequest) {
            // The record ends Cancelled even when the sender cannot be told.
            guarded(state_.log, "cancelOp", [&] {
                session(state_).sendFile(nodeID, reqID, std::string(), qel::FS_Canceled);
            });
        }
    }
    showEnded(*this);
    return true;
}

void cDownload::setOwnersAnswer(bool granted) {
    phase_.setOwnersAnswer(granted);
    // The status text is refreshed only while the download waits for permission.
    if (statusWindow && stage() == Stage::AwaitingPermission) {
        statusWindow->setProgressText(extendedStatus());
    }
}

void cDownload::closeFile() {
    if (!fileIO || !fileIO->fileOpen()) {
        return;
    }
    // Worked out before closing, while the file is still open: a zero-byte partial still at its
    // path is dropped from the partials.
    const bool emptyPartial =
        fileIO->path() == partialPath() && fileIO->size() == 0 && fileIO->stillAtPath();
    fileIO->closeFile();
    if (emptyPartial) {
        state_.partials.remove(*this);
    }
}

void cDownload::cancelOp() {
    closeFile();
    // An ended download only has its file closed. enter closes it again on a stop, but closeFile
    // returns early once the file is closed.
    if (!phase_.ended()) {
        moveTo(Stage::Stopped);
    }
}

void cDownload::openFile() {
    skipFailure([&] { platform::openWithDesktop(localPath); });
}

void cDownload::openFolder() {
    guarded(state_.log, "openFolder", [&] {
        platform::openWithDesktop(
            QFileInfo(QString::fromStdString(localPath)).absolutePath().toStdString());
    });
}

// Each call turns lngThisChunk into one sample and zeroes it, so the result depends on how often
// it is called. It is -1 when the download is not downloading.
int64_t cDownload::fileSpeed() {
    return guarded(state_.log, "fileSpeed", int64_t{0}, [&]() -> int64_t {
        if (Status() != DL_Downloading) {
            if (phase_.ended() && statusWindow) {
                // Whoever reads the speed first, the window must not keep the last one shown.
                statusWindow->setRefreshTimer(false);
                statusWindow->setSpeedText("");
            }
            return -1;
        }
        const int64_t window = speedWindow(state_.Timeout);
        samples_.push_back({lngThisChunk, platform::tickCount()});
        lngThisChunk = 0;
        const int64_t now = platform::tickCount();
        // Samples are in time order: the old ones lead.
        while (!samples_.empty() && now - samples_.front().lngTime > window) {
            samples_.pop_front();
        }
        int64_t sum = 0;
        for (const cChunk& sample : samples_) {
            sum += sample.lngBytes;
        }
        return roundedRatio(sum, window, 1000);
    });
}

}  // namespace tornel
