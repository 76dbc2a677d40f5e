#include "core/downloads/continued_download.h"

#include "core/downloads/download_manager.h"
#include "core/network/peer_presence.h"
#include "core/network/session.h"
#include "core/state/app_state.h"
#include "core/state/download.h"
#include "qellib/qel.h"

#include <algorithm>
#include <optional>
#include <string>

namespace tornel {
namespace {

// The slowest a sender is expected to read and hash a file: a USB 2.0 disk
// reads about 30 MB/s, a busy or older one less.
constexpr int64_t SlowestHashBytesPerMs = 10 * 1000;

bool isDigest(const std::string& text) {
    return text.size() == 32 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// How long one question for the sender's MD5 of a file of `size` bytes
// waits: the Timeout, and the time a slow disk takes to read that many bytes.
int64_t remoteHashWaitMs(int64_t timeout, int64_t size) {
    return timeout + size / SlowestHashBytesPerMs;
}

SenderHash hashOf(const cDownload& dl, const qel::typFileInfo& info) {
    if (info.lngSize == dl.lngSize && isDigest(info.strHash)) {
        return {SenderHash::Verdict::Digest, info.strHash};
    }
    return {};
}

}  // namespace

PartialOrigin originOf(const cDownload& dl) {
    return {dl.nodeID, dl.remotePath, dl.lngSize};
}

void askSenderHash(AppState& state, const std::shared_ptr<cDownload>& dl, HashAnswered then) {
    const std::weak_ptr<cDownload> asked = dl;
    session(state).askFileInfo(
        dl->remotePath, dl->nodeID, false, remoteHashWaitMs(state.Timeout, dl->lngSize),
        [&state, asked, then = std::move(then)](const std::optional<qel::typFileInfo>& info) {
            const std::shared_ptr<cDownload> dl = asked.lock();
            if (!dl || dl->phase().ended()) {
                return;
            }
            if (info) {
                then(dl, hashOf(*dl, *info));
            } else if (!peerGone(state, {dl->nodeID, std::nullopt})) {
                askSenderHash(state, dl, then);  // still hashing on a slow disk
            } else {
                then(dl, {SenderHash::Verdict::Gone, {}});
            }
        });
}

void compareWithSender(AppState& state, const std::shared_ptr<cDownload>& dl, Compared then) {
    const std::weak_ptr<cDownload> checked = dl;
    state.localHashes.hash(dl->Key, dl->partialPath(),
                           [&state, checked, then = std::move(then)](const std::string& digest) {
                               const std::shared_ptr<cDownload> dl = checked.lock();
                               if (!dl || !stillListed(state, dl) ||
                                   dl->stage() != Stage::Verifying) {
                                   return;
                               }
                               then(dl, !digest.empty() && digest == dl->remoteHash);
                           });
}

}  // namespace tornel
