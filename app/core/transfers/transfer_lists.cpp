/*
 * Two list views are kept in step with the transfers, with one row per download, keyed by its Key,
 * and one row per upload, keyed by its request ID or by its resource plus node. updateTransfers
 * refreshes the downloads, then the uploads, then the window's buttons, each in its own guarded
 * section, so a failure in one still lets the others run. Each column is written through
 * setListText, which touches a cell only when its text changes. Upload speed is worked out here
 * from per-request samples and the last progress seen, both kept across calls in `uploadSamples_`
 * and `uploadLastProgress_`. Download speed comes from the download itself.
 */
#include "core/transfers/transfer_lists.h"

#include "core/log/guarded.h"
#include "core/network/peer_names.h"
#include "core/network/session.h"
#include "core/state/app_state.h"
#include "core/state/download.h"
#include "core/util/rounding.h"
#include "core/util/utilities.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/runtime_error.h"
#include "qellib/x_file.h"

#include <array>

namespace tornel {

namespace {

// These are the cell indices that both lists pass to setListText.
enum Column {
    StatusColumn = 1,
    ProgressColumn = 2,
    SizeColumn = 3,
    SpeedColumn = 4,
    PeerColumn = 5
};

// The share done is given in whole percent through roundedRatio; 512 of 2048 gives "25%". An
// unknown or zero size shows "-".
std::string percent(int64_t done, int64_t size) {
    return size > 0 ? std::to_string(roundedRatio(done, size, 100)) + "%" : "-";
}

// A non-empty extended status wins; otherwise the state word is indexed by the status value, and a
// value outside 0 to 4 shows nothing.
std::string downloadStatus(const cDownload& dl) {
    static constexpr std::array<const char*, 5> words = {"Pending", "Starting", "Downloading",
                                                         "Complete", "Cancelled"};
    std::string text = dl.extendedStatus();
    if (!text.empty()) {
        return text;
    }
    const int32_t status = dl.Status();
    return status >= 0 && status < int32_t(words.size()) ? words[size_t(status)] : "";
}

// Bytes that have left for the receiver: the progress counter holds the
// index of the last one, once the first block went.
int64_t bytesSent(const qel::cXFile& upload) {
    // A default status means nothing has left yet; a progress of 1023 means 1024 bytes have gone.
    return upload.Status == qel::enmFileStatus{} ? 0 : upload.lngProgress + 1;
}

// The size of a shared file on this machine, or "" for a file the listing
// does not show (missing, not a plain file, hidden).
std::string localFileSize(const std::string& fullPath) {
    // Names that start with "." are left blank.
    if (getFileName(fullPath).starts_with('.')) {
        return {};
    }
    const int64_t size = platform::fileSize(fullPath);
    // With divisor 1024, a size of 1536 shows "1.5 KB".
    return size < 0 ? std::string() : getSize(size, 1, 1024);
}

// The name a download is listed under: the file's own. A pushed file is
// saved under a name of the receiver's choosing ("big300 (2).bin" beside an
// earlier copy), so its local name is the one the user finds on disk.
std::string listedName(const cDownload& dl) {
    // Without a local path yet, even a pushed file falls back to its remote name.
    if (dl.pushedFile && !dl.localPath.empty()) {
        return getFileName(dl.localPath);
    }
    return getFileName(dl.remotePath);
}

// An upload without a request ID is keyed by its resource followed by its node ID.
std::string uploadKey(const qel::cXFile& upload) {
    return upload.reqID.empty() ? upload.Resource + upload.nodeID : upload.reqID;
}

}  // namespace

void TransferLists::updateTransfers(TransferList& lvDown, TransferList& lvUp,
                                    TransferListOwner& window) {
    guarded(state_.log, "updateTransfers", [&] { updateDownloads(lvDown); });
    guarded(state_.log, "updateTransfers", [&] { updateUploads(lvUp); });
    guarded(state_.log, "updateTransfers", [&] { window.setButtons(); });
}

void TransferLists::updateDownloads(TransferList& lvDown) {
    // Each cell goes through its own guarded call, so a failing cell does not stop the rest of the
    // row or the later rows.
    const auto step = [this](auto&& action) { guarded(state_.log, "updateDownloads", action); };
    // A snapshot: the collection may change while a row is written.
    for (const std::shared_ptr<cDownload>& dl : state_.downloads.snapshot()) {
        if (!dl) {
            continue;
        }
        const std::string& key = dl->Key;
        step([&] {
            // A row is added on the first pass that sees the download; later passes only update
            // its cells.
            if (!lvDown.rowExists(key)) {
                lvDown.addRow(key, listedName(*dl), dl->remotePath, false);
            }
        });
        step([&] { setListText(lvDown, key, StatusColumn, downloadStatus(*dl)); });
        step([&] {
            // bytesPresent removes the offset of a requested file's last-byte index.
            setListText(lvDown, key, ProgressColumn, percent(dl->bytesPresent(), dl->lngSize));
        });
        step([&] {
            const int64_t speed = dl->fileSpeed();
            // A speed of -1 means the download is not running. Speeds are divided by 1000, while
            // sizes are divided by 1024.
            setListText(lvDown, key, SpeedColumn, speed < 0 ? "-" : getSize(speed, 1, 1000) + "/s");
        });
        step([&] {
            // While Pending or Starting the size is not yet known, so "-" is shown.
            const bool sizeKnown = dl->Status() != DL_Pending && dl->Status() != DL_Starting;
            setListText(lvDown, key, SizeColumn, sizeKnown ? getSize(dl->lngSize, 1, 1024) : "-");
        });
        step([&] { setListText(lvDown, key, PeerColumn, knownUserName(state_, dl->nodeID)); });
    }
}

void TransferLists::updateUploads(TransferList& lvUp) {
    std::vector<std::shared_ptr<qel::cXFile>> uploads;
    // guarded reports false when its work threw, and an empty list is turned into such a throw, so
    // showUploads is reached only with a list that has element 0.
    if (!guarded(state_.log, "updateUploads", [&] {
            uploads = session(state_).getUploads();
            if (uploads.empty()) {
                // The library did not serve the call: no element 0 either.
                throw platform::RuntimeError(platform::rt::SubscriptOutOfRange);
            }
        })) {
        return;
    }
    showUploads(lvUp, uploads);
}

void TransferLists::showUploads(TransferList& lvUp,
                                const std::vector<std::shared_ptr<qel::cXFile>>& uploads) {
    const auto step = [this](auto&& action) { guarded(state_.log, "updateUploads", action); };
    // Index 0 is passed over; uploads start at 1.
    for (size_t index = 1; index < uploads.size(); ++index) {
        const std::shared_ptr<qel::cXFile> upload = uploads[index];
        if (!upload) {
            continue;
        }
        const std::string key = uploadKey(*upload);
        step([&] {
            if (!lvUp.rowExists(key)) {
                lvUp.addRow(key, getFileName(upload->Resource), upload->Resource, true);
                // The row's tag holds the request ID, which can be empty when the row is keyed by
                // resource and node.
                lvUp.setTag(key, upload->reqID);
            }
        });
        step([&] {
            // Any other status leaves the status text as it was last written.
            switch (upload->Status) {
                case qel::FS_Transferring:
                    setListText(
                        lvUp, key, StatusColumn,
                        upload->extendedStatus.empty() ? "Uploading" : upload->extendedStatus);
                    break;
                case qel::FS_Complete:
                    setListText(lvUp, key, StatusColumn, "Complete");
                    break;
                case qel::FS_Canceled:
                    setListText(lvUp, key, StatusColumn, "Cancelled");
                    break;
                default:
                    break;
            }
        });
        step([&] {
            // Only on the pass that added the row, whose progress is still empty.
            if (lvUp.cellText(key, ProgressColumn).empty()) {
                setListText(lvUp, key, SizeColumn, localFileSize(upload->fullPath));
            }
        });
        step([&] {
            setListText(lvUp, key, ProgressColumn, percent(bytesSent(*upload), upload->lngSize));
        });
        step([&] { setListText(lvUp, key, PeerColumn, knownUserName(state_, upload->nodeID)); });
        step([&] {
            if (upload->Status != qel::FS_Transferring) {
                setListText(lvUp, key, SpeedColumn, "-");
                return;
            }
            // The first pass for a request has no earlier progress, so it shows 0 and only records
            // a baseline. Later passes feed the progress gained since the previous pass.
            std::deque<cChunk>& samples = uploadSamples_[upload->reqID];
            const auto last = uploadLastProgress_.find(upload->reqID);
            const int64_t speed = last == uploadLastProgress_.end()
                                      ? 0
                                      : uploadSpeed(upload->lngProgress - last->second,
                                                    upload->Status, samples, state_.Timeout);
            setListText(lvUp, key, SpeedColumn, getSize(speed, 1, 1024) + "/s");
            // The progress is stored after the speed is worked out, so the next pass measures from
            // here.
            uploadLastProgress_[upload->reqID] = upload->lngProgress;
        });
    }
}

// The bytes sampled within the window are summed and turned into bytes per second. With a Timeout
// of 2000 the window is 3000 ms, and samples totalling 6000 bytes give 2000 B/s. Any status other
// than transferring returns -1 and takes no sample.
int64_t uploadSpeed(int64_t bytes, int32_t status, std::deque<cChunk>& samples, int64_t timeout) {
    const int64_t window = speedWindow(timeout);
    if (status != qel::FS_Transferring) {
        return -1;
    }
    samples.push_back({bytes, platform::tickCount()});
    const int64_t now = platform::tickCount();
    // Samples are kept in time order: the old ones lead.
    while (!samples.empty() && now - samples.front().lngTime > window) {
        samples.pop_front();
    }
    int64_t sum = 0;
    for (const cChunk& sample : samples) {
        sum += sample.lngBytes;
    }
    return roundedRatio(sum, window, 1000);
}

void setListText(TransferList& list, const std::string& key, int column, const std::string& text) {
    skipFailure([&] {
        // Only a changed cell is written; a failure is skipped rather than passed on.
        if (list.cellText(key, column) != text) {
            list.setCellText(key, column, text);
        }
    });
}

void removeDownload(AppState& state, const cDownload& dl, TransferList* list) {
    const std::string key = dl.Key;  // the record may go with its entry
    skipFailure([&] {
        // The entry and the row are removed in separate steps, so a failure in one does not keep
        // the other. A null list removes only the collection entry.
        if (state.downloads.exists(key)) {
            state.downloads.remove(key);
        }
    });
    skipFailure([&] {
        if (list && list->rowExists(key)) {
            list->removeRow(key);
        }
    });
}

}  // namespace tornel
