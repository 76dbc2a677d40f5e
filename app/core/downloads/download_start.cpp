/*
 * Runs the start of a download as a chain of posted steps. postStart queues startStep, which takes
 * a free place and asks the node for the file's size. sizeAnswered records the size and decides
 * which bytes from before survive; when some do, hashAnswered waits for the sender's MD5 before
 * requestFrom sends the request through startDownload. Each callback holds the download weakly or
 * checks through stillIn that it is still listed in the expected stage, so an answer arriving
 * after a stop, removal or restart changes nothing; each step runs inside guarded, and disk work
 * goes through fileStep, which ends the download when it fails.
 */
#include "core/downloads/download_start.h"

#include "core/downloads/continued_download.h"
#include "core/downloads/download_manager.h"
#include "core/downloads/download_steps.h"
#include "core/log/guarded.h"
#include "core/network/session.h"
#include "core/state/app_state.h"
#include "core/state/download.h"
#include "core/util/utilities.h"

#include <QTimer>

#include <algorithm>
#include <optional>

namespace tornel {
namespace {

constexpr const char* Source = "downloadFile";

// The bytes a download may keep: up to its resume point when it resumes,
// else all of the file.
int64_t keepable(const cDownload& dl) {
    // Without a Range, or with one starting at byte 0, the whole file may be kept; lngStart 500 of
    // a 2000-byte file keeps 500, and a start past the end is capped at the size.
    const bool resuming = dl.Range && dl.Range->lngStart >= 1;
    return resuming ? std::min(dl.Range->lngStart, dl.lngSize) : dl.lngSize;
}

// Whether `dl` is still listed in `stage`: an answer for a download that
// was stopped, removed or moved on meanwhile changes nothing.
bool stillIn(const AppState& state, const std::shared_ptr<cDownload>& dl, Stage stage) {
    // Both checks are needed: the record may have been replaced under its key while this pointer
    // stays alive.
    return stillListed(state, dl) && dl->stage() == stage;
}

// Asks for the bytes after the `kept` ones (all of the file when none).
void requestFrom(AppState& state, const std::shared_ptr<cDownload>& dl, int64_t kept) {
    // With 500 of 2000 bytes kept this asks for bytes 500 to 1999.
    dl->Range = kept > 0 ? session(state).makeRange(kept, dl->lngSize - 1)
                         : session(state).makeRange(-1, -1, -1);
    // Set to kept - 1: 499 after 500 kept bytes, -1 when none are kept.
    dl->lngProgress = kept - 1;
    startDownload(state, dl, true);
}

void hashAnswered(AppState& state, const std::shared_ptr<cDownload>& dl, int64_t kept,
                  const SenderHash& hash) {
    if (!stillIn(state, dl, Stage::AwaitingHash)) {
        return;
    }
    switch (hash.verdict) {
        case SenderHash::Verdict::Gone:
            // The kept bytes stay for a later Resume.
            endWithReason(state, dl, Source, "Busy");
            return;
        case SenderHash::Verdict::Digest:
            // The digest is stored, and KeptBytes records that the completed file must match it.
            dl->remoteHash = hash.digest;
            dl->check = SenderCheck::KeptBytes;
            requestFrom(state, dl, kept);
            return;
        // startAfresh drops the kept bytes; if that throws, fileStep has already ended the
        // download and no request is sent.
        case SenderHash::Verdict::None:
            // A sender without an MD5 of that file cannot confirm the kept bytes.
            if (fileStep(state, dl, Source,
                         [&] { state.partials.startAfresh(*dl, originOf(*dl)); })) {
                requestFrom(state, dl, 0);
            }
            return;
    }
}

void sizeAnswered(AppState& state, const std::shared_ptr<cDownload>& dl, int64_t size) {
    if (!stillIn(state, dl, Stage::Starting)) {
        return;
    }
    // 0 means an empty remote file; a negative size, including the -1 passed when no file info
    // came back, ends it "Busy"; checkPending then hands the freed place to a waiting download.
    if (size <= 0) {
        dl->moveTo(Stage::Stopped, size == 0 ? "Empty File" : "Busy");
        checkPending(state);
        return;
    }
    dl->lngSize = size;
    int64_t kept = 0;
    if (!fileStep(state, dl, Source, [&] {
            // A download fetched again after a mismatch keeps nothing; otherwise keepFor decides
            // how many of up to keepable bytes from the same origin stay.
            kept = dl->check == SenderCheck::Refetched
                       ? 0
                       : state.partials.keepFor(dl, originOf(*dl), keepable(*dl));
        })) {
        return;
    }
    if (kept <= 0) {
        requestFrom(state, dl, 0);
        return;
    }
    // kept is captured by value because the answer arrives in a later step, after this frame is
    // gone.
    dl->moveTo(Stage::AwaitingHash);
    askSenderHash(state, dl, [&state, kept](const std::shared_ptr<cDownload>& asked,
                                            const SenderHash& hash) {
        guarded(state.log, Source, [&] { hashAnswered(state, asked, kept, hash); });
    });
}

void startStep(AppState& state, const std::shared_ptr<cDownload>& dl) {
    if (!stillIn(state, dl, Stage::Pending)) {
        return;
    }
    // A MaxDL of 0 or less still lets one download run; a download refused here stays Pending
    // until checkPending tries it again.
    if (activeCount(state) >= std::max<int64_t>(1, state.MaxDL)) {
        windowOf(*dl).setProgressText("Pending");
        windowOf(*dl).setCaption("Pending - " + getFileName(dl->remotePath));
        return;
    }
    dl->moveTo(Stage::Starting);
    // Held weakly so that a pending question does not keep a dropped download alive; the callback
    // then does nothing.
    const std::weak_ptr<cDownload> asked = dl;
    session(state).askFileInfo(dl->remotePath, dl->nodeID, true, 0,
                               [&state, asked](const std::optional<qel::typFileInfo>& info) {
                                   if (const std::shared_ptr<cDownload> dl = asked.lock()) {
                                       guarded(state.log, Source, [&] {
                                           sizeAnswered(state, dl, info ? info->lngSize : -1);
                                       });
                                   }
                               });
}

}  // namespace

void postStart(AppState& state, const std::shared_ptr<cDownload>& dl) {
    const std::weak_ptr<cDownload> posted = dl;
    // A zero-delay single shot runs the step on a later turn of the event loop, never inside the
    // caller; tying it to state.downloadSteps means it is dropped if that object is destroyed
    // first.
    QTimer::singleShot(0, &state.downloadSteps, [&state, posted] {
        if (const std::shared_ptr<cDownload> dl = posted.lock()) {
            guarded(state.log, Source, [&] { startStep(state, dl); });
        }
    });
}

}  // namespace tornel
