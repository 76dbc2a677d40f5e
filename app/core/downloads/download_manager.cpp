#include "core/downloads/download_manager.h"

#include "core/downloads/continued_download.h"
#include "core/downloads/download_completion.h"
#include "core/downloads/download_start.h"
#include "core/downloads/download_steps.h"
#include "core/downloads/ended_window.h"
#include "core/downloads/final_name.h"
#include "core/downloads/unused_local_path.h"
#include "core/log/guarded.h"
#include "core/network/controller.h"
#include "core/network/peer_link.h"
#include "core/network/session.h"
#include "core/state/app_state.h"
#include "core/state/download.h"
#include "core/util/utilities.h"
#include "platform/event_loop.h"
#include "platform/runtime_error.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tornel {
namespace {

// Runs of bytes a download keeps beyond gaps; a sender that scatters more is refused.
constexpr size_t MaxBlocksAhead = 64;

// Whether the same file of the same node is listed already: a download the
// owner refused does not count, so that it can be asked for again.
bool alreadyListed(const AppState& state, const std::string& remotePath,
                   const std::string& nodeID) {
    return std::any_of(state.downloads.begin(), state.downloads.end(), [&](const auto& entry) {
        const cDownload& dl = *entry.item;
        const bool refused = dl.stage() == Stage::Stopped && dl.phase().refused();
        return dl.remotePath == remotePath && dl.nodeID == nodeID && !refused;
    });
}

// The partial the download writes: the one it owns (kept from before, or
// its own begun again), else a new one claimed with the file's origin.
// Whether bytes remain to be asked for (a pushed file's always come).
bool placeOnDisk(AppState& state, const std::shared_ptr<cDownload>& dl) {
    if (dl->partialPath().empty()) {
        takeFreeName(state, *dl);
        state.partials.claimNew(
            dl, dl->pushedFile ? std::nullopt : std::optional<PartialOrigin>(originOf(*dl)));
    }
    return dl->pushedFile || dl->bytesPresent() < dl->lngSize;
}

// Where a block of `length` bytes lies, or why it is refused.
struct BlockPlace {
    int64_t start = 0;
    std::string refusal;  // empty when the block fits
};

// A block lies at its range's start when it has one (-1 gives none), else
// where the last ended; it must lie inside the file's announced bytes.
BlockPlace placeBlock(const cDownload& dl, int64_t length, const qel::cXRange* range) {
    const int64_t start =
        range && range->lngStart >= 0 ? range->lngStart : dl.fileIO->filePos() - 1;
    if (start < 0 || start > dl.lngSize || length > dl.lngSize - start) {
        return {start, "A block of " + std::to_string(length) + " bytes at byte " +
                           std::to_string(start) + " lies outside the " +
                           std::to_string(dl.lngSize) + " bytes of " + getFileName(dl.localPath)};
    }
    return {start, {}};
}

void writeBlock(cDownload& dl, const std::string& data, int64_t start) {
    dl.fileIO->setFilePos(start + 1);
    dl.fileIO->writeChunk(data);
}

// Ends a download whose sender sent what cannot be part of the file.
void refuseBlocks(AppState& state, const std::shared_ptr<cDownload>& dl, const std::string& why) {
    state.logError(why, -1, "incomingDownload");
    dl->cancelOp();
    checkPending(state);
}

// Takes one block of data: the bytes present after it, or none when the
// download had to end.
std::optional<int64_t> takeBlock(AppState& state, const std::shared_ptr<cDownload>& dl,
                                 const std::string& data, const qel::cXRange* range) {
    const int64_t present = dl->bytesPresent();
    if (data.empty()) {
        return present;
    }
    if (!dl->fileIO || !dl->fileIO->fileOpen()) {
        refuseBlocks(state, dl, "No file is open for " + getFileName(dl->localPath));
        return std::nullopt;
    }
    const auto length = static_cast<int64_t>(data.size());
    const BlockPlace place = placeBlock(*dl, length, range);
    if (!place.refusal.empty()) {
        refuseBlocks(state, dl, place.refusal);
        return std::nullopt;
    }
    if (!fileStep(state, dl, "incomingDownload", [&] { writeBlock(*dl, data, place.start); })) {
        return std::nullopt;
    }
    const size_t runsBefore = dl->blocksAhead.count();
    const int64_t after = dl->blocksAhead.add(present, place.start, length);
    if (dl->blocksAhead.count() > runsBefore) {
        state.logError("A block of " + getFileName(dl->localPath) + " starts at byte " +
                           std::to_string(place.start) + " where byte " + std::to_string(present) +
                           " was expected",
                       -1, "incomingDownload");
    }
    if (dl->blocksAhead.count() > MaxBlocksAhead) {
        refuseBlocks(state, dl,
                     "Too many blocks of " + getFileName(dl->localPath) + " arrived out of order");
        return std::nullopt;
    }
    return after;
}

// One block of data from the download's own sender; the first turns the
// request that waited into a download that receives.
void receiveBlock(AppState& state, const std::shared_ptr<cDownload>& dl, const std::string& data,
                  const qel::cXRange* range, bool last) {
    if (!dl->phase().takesBlocks()) {
        return;
    }
    const bool first = dl->stage() == Stage::AwaitingPermission;
    if (first) {
        dl->moveTo(Stage::Receiving);
    }
    const int64_t before = dl->bytesPresent();
    const std::optional<int64_t> after = takeBlock(state, dl, data, range);
    if (!after) {
        return;
    }
    updateProgress(state, dl, *after - before, first);
    if (first) {
        windowOf(*dl).showSpeed();
        windowOf(*dl).setRefreshTimer(true);
    }
    if (last) {
        finishDownload(state, dl);
        checkPending(state);
    }
}

// The sender refused or stopped the transfer; a request the owner refused
// says so.
void cancelledBySender(AppState& state, const std::shared_ptr<cDownload>& dl) {
    if (!dl->phase().ended()) {
        dl->stopHeard(dl->phase().refused() ? "Refused" : "Cancelled by sender");
    }
    dl->closeFile();
    dl->fileIO.reset();
    DownloadWindow& window = windowOf(*dl);
    window.setShowPrompt(false);
    window.unload();
    // A window the user opens on it later says how it ended.
    showEnded(*dl);
    checkPending(state);
}

// A new record for the file, or null (the user told) when the same file of
// the same node is listed already. A resumed download keeps writing its own
// file; a new one never takes the place of a file already there.
std::shared_ptr<cDownload> newDownload(AppState& state, const std::string& remotePath,
                                       const std::string& localPath, const std::string& nodeID,
                                       bool resumed) {
    if (alreadyListed(state, remotePath, nodeID)) {
        state.ui.prompts->messageBox(
            "You are already downloading \"" + getFileName(remotePath) + "\".", PromptButtons::Ok,
            PromptIcon::Information, "Duplicate Download");
        return nullptr;
    }
    auto dl = std::make_shared<cDownload>(state);
    dl->Key = GUID();
    dl->remotePath = remotePath;
    dl->nodeID = nodeID;
    dl->localPath = resumed ? localPath : unusedLocalPath(state, localPath);
    return dl;
}

// Sets `dl` up (asking for the bytes of `Range` when one is given) and
// posts its start.
void setUpAndStart(AppState& state, const std::shared_ptr<cDownload>& dl,
                   std::shared_ptr<qel::cXRange> Range, bool restart) {
    if (Range) {
        dl->Range = std::move(Range);
        dl->lngProgress = dl->Range->lngStart - 1;
        dl->setResumed(true);
    } else if (!dl->Range) {
        dl->Range = session(state).makeRange(-1, -1, -1);
        dl->lngProgress = -1;
    }
    initDownload(state, dl, restart, true);
    postStart(state, dl);
}

}  // namespace

void downloadFile(AppState& state, const std::string& remotePath, const std::string& localPath,
                  const std::string& nodeID, std::shared_ptr<cDownload> dl,
                  std::shared_ptr<qel::cXRange> Range) {
    guarded(state.log, "downloadFile", [&] {
        const bool restart = dl != nullptr;
        if (!dl) {
            dl = newDownload(state, remotePath, localPath, nodeID, false);
            if (!dl) {
                return;
            }
        }
        setUpAndStart(state, dl, std::move(Range), restart);
    });
}

void initDownload(AppState& state, const std::shared_ptr<cDownload>& dl, bool restart,
                  bool addToList) {
    guarded(state.log, "initDownload", [&] {
        const std::string name = getFileName(dl->localPath);
        if (!dl->statusWindow) {
            dl->statusWindow = state.ui.shell->newDownloadWindow(dl);
        }
        DownloadWindow& window = windowOf(*dl);
        window.setSpeedText("");
        window.setProgressText("Retrieving Metadata");
        window.setFileName(name);
        window.setCaption("Connecting - " + name);
        if (restart) {
            return;
        }
        if (state.ShowDLWindow) {
            window.showStatus(false);
        }
        if (state.ShowTransWindow) {
            state.ui.shell->showTransfers();
        }
        if (addToList) {
            state.downloads.add(dl, dl->Key);
        }
    });
}

void startDownload(AppState& state, const std::shared_ptr<cDownload>& dl, bool sendRequest) {
    fileStep(state, dl, "startDownload", [&] {
        if (!placeOnDisk(state, dl)) {
            finishDownload(state, dl);  // every byte is on disk already
            checkPending(state);
            return;
        }
        dl->moveTo(Stage::AwaitingPermission);
        windowOf(*dl).setProgressText(dl->extendedStatus());
        if (state.controller) {
            state.controller->watchTransfers();
        }
        dl->fileIO = std::make_unique<clsFileIO2>();
        dl->fileIO->openFile(dl->partialPath());
        if (dl->Range && dl->Range->lngStart >= 1) {
            dl->fileIO->setFilePos(dl->Range->lngStart + 1);
        }
        if (sendRequest) {
            dl->reqID =
                session(state).requestFile(dl->remotePath, dl->nodeID, dl->Range, state.NodeGUID);
            if (dl->reqID.empty()) {
                throw platform::RuntimeError(platform::rt::DeviceIOError,
                                             "The file request could not be sent");
            }
        }
    });
}

void incomingDownload(AppState& state, const std::string& reqID, const std::string& strData,
                      const std::shared_ptr<qel::cXRange>& Range, qel::enmFileStatus fileStatus,
                      const std::optional<std::string>& source) {
    guarded(state.log, "incomingDownload", [&] {
        const std::shared_ptr<cDownload> dl = findDownload(state, reqID);
        if (!dl) {
            return;
        }
        if (!source) {
            // The node itself found that the sender cannot be reached.
            if (fileStatus == qel::FS_Canceled) {
                stopUnreachable(
                    state, dl, "incomingDownload",
                    "The sender of " + getFileName(dl->localPath) + " cannot be reached");
            }
            return;
        }
        if (*source != dl->nodeID) {
            return;  // only the node the file comes from speaks for it
        }
        dl->sender.heard(platform::tickCount());
        if (fileStatus == qel::FS_Canceled) {
            cancelledBySender(state, dl);
            return;
        }
        receiveBlock(state, dl, strData, Range.get(), fileStatus == qel::FS_Complete);
    });
}

void stopUnreachable(AppState& state, const std::shared_ptr<cDownload>& dl, std::string_view source,
                     const std::string& why) {
    guarded(state.log, source, [&] {
        if (!dl->phase().needsSender()) {
            return;
        }
        state.log.logError(why, -1, source);
        dl->cancelOp();
        checkPending(state);
    });
}

void updateProgress(AppState& state, const std::shared_ptr<cDownload>& dl, int64_t length,
                    bool showAlways) {
    guarded(state.log, "updateProgress", [&] {
        const ShownProgress before = shownProgress(*dl);
        dl->lngProgress += length;
        // Most blocks move the shown figures by less than a tenth of a
        // percent: their texts would be formatted and set for nothing.
        if (showAlways || !(shownProgress(*dl) == before)) {
            writeProgress(*dl);
        }
        dl->lngThisChunk += length;
    });
}

void downloadComplete(const std::shared_ptr<cDownload>& dl) {
    skipFailure([&] { showEnded(*dl); });
}

void checkPending(AppState& state) {
    guarded(state.log, "checkPending", [&] {
        for (const std::shared_ptr<cDownload>& dl : state.downloads.snapshot()) {
            if (stillListed(state, dl) && dl->stage() == Stage::Pending) {
                downloadFile(state, "", "", "", dl, nullptr);
            }
        }
    });
}

void resumeDownload(AppState& state, const std::shared_ptr<cDownload>& dl) {
    guarded(state.log, "resumeDownload", [&] {
        if (dl->pushedFile) {
            std::string who = getUserName(state, dl->nodeID);
            if (who.empty()) {
                who = "the other user";
            }
            state.ui.prompts->messageBox(
                getFileName(dl->remotePath) + " cannot be resumed as it was sent specifically by " +
                    who + ".\rThe file must be re-sent by the other party.",
                PromptButtons::Ok, PromptIcon::Exclamation, "Resume file");
            return;
        }
        dl->closeFile();
        dl->fileIO.reset();
        if (stillListed(state, dl)) {
            state.downloads.remove(dl->Key);
        }
        std::shared_ptr<qel::cXRange> range;
        if (dl->lngProgress > 0) {
            range = session(state).makeRange(dl->lngProgress + 1, dl->lngSize - 1);
        }
        const std::shared_ptr<cDownload> again =
            newDownload(state, dl->remotePath, dl->localPath, dl->nodeID, true);
        if (again) {
            state.partials.handOver(*dl, again);
            guarded(state.log, "downloadFile", [&] { setUpAndStart(state, again, range, false); });
        }
    });
}

bool stillListed(const AppState& state, const std::shared_ptr<cDownload>& dl) {
    const std::shared_ptr<cDownload>* found = state.downloads.find(dl->Key);
    return found && *found == dl;
}

std::shared_ptr<cDownload> findDownload(const AppState& state, const std::string& reqID) {
    if (reqID.empty()) {
        return nullptr;
    }
    if (std::shared_ptr<cDownload> last = state.lastFoundDownload.lock();
        last && last->reqID == reqID && stillListed(state, last)) {
        return last;
    }
    for (const auto& entry : state.downloads) {
        if (entry.item->reqID == reqID) {
            state.lastFoundDownload = entry.item;
            return entry.item;
        }
    }
    return nullptr;
}

}  // namespace tornel
