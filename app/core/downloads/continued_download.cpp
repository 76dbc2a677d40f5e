#include "core/downloads/continued_download.h"

#include "core/downloads/download_manager.h"
#include "core/network/session.h"
#include "core/state/app_state.h"
#include "core/state/download.h"
#include "qellib/qel.h"

#include <algorithm>
#include <string>

namespace tornel {
namespace {

// The slowest a node is expected to read and hash a file (a busy disk),
// far below MD5's own speed.
constexpr int64_t SlowestHashBytesPerMs = 50 * 1000;

bool isDigest(const std::string& text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The bytes a download may keep: up to its resume point when it resumes,
// else all of the file.
int64_t keepable(const cDownload& dl) {
    const bool resuming = dl.Range && dl.Range->lngStart >= 1;
    return resuming ? std::min(dl.Range->lngStart, dl.lngSize) : dl.lngSize;
}

// The sender's MD5 of the file, "" when it gives none of that size.
std::string remoteHash(AppState& state, cDownload& dl) {
    std::string path = dl.remotePath;
    const qel::typFileInfo info = session(state).getFileInfo(
        path, dl.nodeID, false, remoteHashWaitMs(state.Timeout, dl.lngSize));
    return info.lngSize == dl.lngSize && isDigest(info.strHash) ? info.strHash : std::string();
}

}  // namespace

PartialOrigin originOf(const cDownload& dl) {
    return {dl.nodeID, dl.remotePath, dl.lngSize};
}

int64_t remoteHashWaitMs(int64_t timeout, int64_t size) {
    return timeout + size / SlowestHashBytesPerMs;
}

bool keepBytesOnDisk(AppState& state, const std::shared_ptr<cDownload>& dl) {
    const PartialOrigin origin = originOf(*dl);
    int64_t kept = state.partials.keepFor(dl, origin, keepable(*dl));
    dl->remoteHash.clear();
    if (kept > 0) {
        std::string hash = remoteHash(state, *dl);
        if (!stillListed(state, dl) || dl->Status != DL_Starting) {
            return false;
        }
        if (hash.empty()) {
            state.partials.startAfresh(*dl, origin);
            kept = 0;
        }
        dl->remoteHash = std::move(hash);
    }
    dl->Range = kept > 0 ? session(state).makeRange(kept, dl->lngSize - 1)
                         : session(state).makeRange(-1, -1, -1);
    dl->lngProgress = kept - 1;
    return true;
}

void compareWithSender(AppState& state, const std::shared_ptr<cDownload>& dl, Compared then) {
    const std::weak_ptr<cDownload> checked = dl;
    state.localHashes.hash(dl->Key, dl->partialPath(),
                           [&state, checked, then = std::move(then)](const std::string& digest) {
                               const std::shared_ptr<cDownload> dl = checked.lock();
                               if (!dl || !stillListed(state, dl) || dl->Status != DL_Downloading) {
                                   return;
                               }
                               then(dl, !digest.empty() && digest == dl->remoteHash);
                           });
}

}  // namespace tornel
