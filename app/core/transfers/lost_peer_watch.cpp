/*
 * The watch starts when connectionLost finds that no connection to a node remains. It notes the
 * closing time on each of that node's downloads that needs its sender, and it records each of that
 * node's running uploads in `lostUploads_` together with the progress it had then. It then arms
 * the timer. Each tick of `check` builds one `WatchPass`, then runs `checkDownloads`, where each
 * download's `SenderSilence` gives the verdict, then `checkUploads`, where each lost upload has
 * its own `qel::Overdue`. When neither has anything left, the timer is disabled.
 */
#include "core/transfers/lost_peer_watch.h"

#include "core/downloads/download_manager.h"
#include "core/log/guarded.h"
#include "core/network/peer_presence.h"
#include "core/network/session.h"
#include "core/state/app_state.h"
#include "core/state/download.h"
#include "core/util/utilities.h"
#include "platform/event_loop.h"
#include "qellib/x_file.h"

#include <algorithm>

namespace tornel {
namespace {

constexpr std::string_view Source = "checkTransfers";
// transferCheckInterval divides the Timeout by this, giving four checks per Timeout.
constexpr int64_t ChecksPerTimeout = 4;
// A sender counts as silent after three Timeouts, unless MinSilenceMs is longer.
constexpr int64_t SilentTimeouts = 3;
// However short the Timeout, a sender is given this long before it counts as silent.
constexpr int64_t MinSilenceMs = 5000;

// An upload whose status is still the default value also counts as running, so it is watched
// before its first block goes.
bool transferring(const qel::cXFile& upload) {
    return upload.Status == qel::enmFileStatus{} || upload.Status == qel::FS_Transferring;
}

// A download that waits for blocks: its sender has the request (a pushed
// file's, or one the owner let through); while the owner's user is still
// asked, silence is no sign of a lost sender.
bool awaitsBlocks(const cDownload& dl) {
    // In any other stage that needs the sender, only the Gone verdict can come;
    // SenderSilence::check resets its wait for blocks instead.
    return dl.stage() == Stage::Receiving ||
           (dl.stage() == Stage::AwaitingPermission && dl.pushedFile);
}

}  // namespace

// For example, a Timeout of 2000 gives 500 ms, a Timeout of 20 gives 5, which is raised to 10, and
// a Timeout of 400000 gives 100000, which is capped at 60000.
int64_t transferCheckInterval(int64_t timeout) {
    return std::clamp<int64_t>(timeout / ChecksPerTimeout, 10, 60000);
}

// For example, a Timeout of 1000 gives 3000, which is raised to 5000, and a Timeout of 4000 gives
// 12000.
int64_t senderSilenceMs(int64_t timeout) {
    return std::max(SilentTimeouts * timeout, MinSilenceMs);
}

LostPeerWatch::LostPeerWatch(AppState& state) : state_(state) {
    timer_.setHandler([this] { check(); });
    timer_.setInterval(transferCheckInterval(state_.Timeout));
}

// Only an idle timer is re-timed and enabled here; while it runs, check() keeps its interval in
// line with the Timeout.
void LostPeerWatch::watch() {
    if (!timer_.enabled()) {
        timer_.setInterval(transferCheckInterval(state_.Timeout));
        timer_.setEnabled(true);
    }
}

// A lost upload keeps the watch alive on its own; otherwise any download whose phase needs its
// sender does.
bool LostPeerWatch::somethingToWatch() const {
    if (!lostUploads_.empty()) {
        return true;
    }
    for (const std::shared_ptr<cDownload>& dl : state_.downloads.snapshot()) {
        if (dl && dl->phase().needsSender()) {
            return true;
        }
    }
    return false;
}

LostPeerWatch::~LostPeerWatch() = default;

// With a Timeout of 3000, for example, this is 1500 ms.
int64_t LostPeerWatch::grace() const {
    return state_.Timeout / 2;
}

void LostPeerWatch::connectionLost(const std::string& nodeID) {
    guarded(state_.log, Source, [&] {
        if (nodeID.empty() || !peerGone(state_, {nodeID, std::nullopt})) {
            return;  // another connection to the node lives
        }
        // One time is used for every transfer of the node. SenderSilence keeps the first closing
        // it was told of.
        const int64_t now = platform::tickCount();
        for (const std::shared_ptr<cDownload>& dl : state_.downloads.snapshot()) {
            if (dl && dl->phase().needsSender() && dl->nodeID == nodeID) {
                dl->sender.connectionLost(now);
            }
        }
        const std::vector<std::shared_ptr<qel::cXFile>> uploads = session(state_).getUploads();
        // Uploads are read from index 1, as the transfer lists read them.
        for (size_t i = 1; i < uploads.size(); ++i) {
            const std::shared_ptr<qel::cXFile>& upload = uploads[i];
            // watchedAsLost prevents a second entry when a later closing for the same node is
            // reported.
            if (upload && upload->nodeID == nodeID && transferring(*upload) &&
                !watchedAsLost(*upload)) {
                LostUpload& lost = lostUploads_.emplace_back(
                    LostUpload{upload, upload->lngProgress, now, {}});
                // The first look records the progress the wait compares against.
                lost.overdue.look(now, lost.progress);
            }
        }
        if (somethingToWatch()) {
            watch();
        }
    });
}

// Entries are compared by address. An entry whose upload has expired locks to null and so matches
// nothing.
bool LostPeerWatch::watchedAsLost(const qel::cXFile& upload) const {
    return std::any_of(lostUploads_.begin(), lostUploads_.end(), [&](const LostUpload& entry) {
        return entry.upload.lock().get() == &upload;
    });
}

void LostPeerWatch::check() {
    if (state_.closing) {
        return;
    }
    // The Timeout may have changed in the settings.
    if (const int64_t interval = transferCheckInterval(state_.Timeout);
        interval != timer_.interval()) {
        timer_.setInterval(interval);
    }
    // Both checks use the same time and interval, so the downloads and uploads of one tick are
    // judged alike.
    const qel::WatchPass pass{platform::tickCount(), timer_.interval()};
    checkDownloads(pass);
    checkUploads(pass);
    if (!somethingToWatch()) {
        timer_.setEnabled(false);  // until a download starts or a connection closes under one
    }
}

void LostPeerWatch::checkDownloads(const qel::WatchPass& pass) {
    const SenderSilence::Bounds bounds{grace(), senderSilenceMs(state_.Timeout)};
    for (const std::shared_ptr<cDownload>& dl : state_.downloads.snapshot()) {
        if (!dl || !state_.downloads.exists(dl->Key)) {
            continue;  // ended by a check before
        }
        if (!dl->phase().needsSender()) {
            continue;  // nothing of the sender is awaited
        }
        const std::string name = getFileName(dl->localPath);
        // The verdict is taken once per download and pass; a None verdict leaves the download
        // running.
        switch (dl->sender.check(pass, bounds, awaitsBlocks(*dl))) {
            case SenderSilence::Verdict::Gone:
                stopUnreachable(state_, dl, Source,
                                "The connection to the sender of " + name + " closed");
                break;
            case SenderSilence::Verdict::Silent:
                stopUnreachable(state_, dl, Source,
                                "Nothing arrived for " + name + " for " +
                                    std::to_string(bounds.silentMs) + " ms");
                break;
            case SenderSilence::Verdict::None:
                break;
        }
    }
}

// The entries are moved out and only the uploads still waiting are put back. An upload that ended,
// moved on, or was just cancelled leaves the watch.
void LostPeerWatch::checkUploads(const qel::WatchPass& pass) {
    std::vector<LostUpload> lost;
    lost.swap(lostUploads_);
    for (LostUpload& entry : lost) {
        const std::shared_ptr<qel::cXFile> upload = entry.upload.lock();
        if (!upload || !transferring(*upload) || upload->lngProgress != entry.progress) {
            continue;  // ended, or it moves on by another way
        }
        // Example: an upload lost at tick 10000 with a Timeout of 4000 has its deadline at 12000.
        if (!entry.overdue.overdue(pass, entry.lostAt + grace(), entry.progress)) {
            lostUploads_.push_back(std::move(entry));
            continue;
        }
        guarded(state_.log, Source, [&] {
            state_.log.logError(
                "The connection to the receiver of " + getFileName(upload->Resource) + " closed",
                -1, Source);
            // The entry is not put back, so the cancel is sent once per loss.
            session(state_).sendFile(upload->nodeID, upload->reqID, std::string(),
                                     qel::FS_Canceled);
        });
    }
}

}  // namespace tornel
