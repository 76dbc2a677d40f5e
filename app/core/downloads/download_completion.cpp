#include "core/downloads/download_completion.h"

#include "core/downloads/continued_download.h"
#include "core/downloads/download_manager.h"
#include "core/downloads/download_start.h"
#include "core/downloads/download_steps.h"
#include "core/downloads/final_name.h"
#include "core/log/guarded.h"
#include "core/network/session.h"
#include "core/state/app_state.h"
#include "core/state/download.h"
#include "core/util/utilities.h"
#include "platform/files.h"

namespace tornel {
namespace {

constexpr const char* Source = "verifyDownload";

// Ends the download Complete under its final name, remembering the file it made.
void completeUnderName(AppState& state, const std::shared_ptr<cDownload>& dl) {
    if (!fileStep(state, dl, "incomingDownload", [&] { takeFinalName(state, *dl); })) {
        return;
    }
    if (const std::optional<platform::FileStatus> made = platform::fileStatus(dl->localPath)) {
        dl->madeFile = MadeFile{made->device, made->inode};
    }
    writeProgress(*dl);
    dl->moveTo(Stage::Complete);
    downloadComplete(dl);
}

// Closes the completed partial for its check; a partial that is gone fails.
void closeForCheck(cDownload& dl) {
    if (dl.fileIO) {
        dl.fileIO->flush();  // every byte on disk, and the file still at its path
    }
    dl.closeFile();
    dl.fileIO.reset();
}

// The bytes kept from before did not make the sender's file: the download
// begins again from its first byte, in its own partial, by a start of its
// own, and is checked again at the end.
void beginAfresh(AppState& state, const std::shared_ptr<cDownload>& dl) {
    state.logError(getFileName(dl->localPath) +
                       " differs from the sender's file; it is downloaded again from its start",
                   -1, Source);
    if (!fileStep(state, dl, Source, [&] { state.partials.startAfresh(*dl, originOf(*dl)); })) {
        return;
    }
    dl->check = SenderCheck::Refetched;
    dl->remoteHash.clear();
    dl->Range = session(state).makeRange(-1, -1, -1);
    dl->lngProgress = -1;
    dl->blocksAhead = BlocksAhead();
    dl->moveTo(Stage::Pending);
    initDownload(state, dl, true, false);
    postStart(state, dl);
}

void checked(AppState& state, const std::shared_ptr<cDownload>& dl, bool same) {
    guarded(state.log, Source, [&] {
        if (same) {
            completeUnderName(state, dl);
            checkPending(state);
        } else if (dl->check == SenderCheck::KeptBytes) {
            beginAfresh(state, dl);
        } else {
            endWithReason(state, dl, Source, "MD5 mismatch");
        }
    });
}

void compare(AppState& state, const std::shared_ptr<cDownload>& dl) {
    compareWithSender(state, dl, [&state](const std::shared_ptr<cDownload>& verified, bool same) {
        checked(state, verified, same);
    });
}

// A download begun again is compared with the sender's MD5 of now: the
// file may have changed since it was asked before.
void askAgainAndCompare(AppState& state, const std::shared_ptr<cDownload>& dl) {
    askSenderHash(state, dl, [&state](const std::shared_ptr<cDownload>& asked,
                                      const SenderHash& hash) {
        guarded(state.log, Source, [&] {
            if (!stillListed(state, asked) || asked->stage() != Stage::Verifying) {
                return;
            }
            switch (hash.verdict) {
                case SenderHash::Verdict::Digest:
                    asked->remoteHash = hash.digest;
                    compare(state, asked);
                    return;
                case SenderHash::Verdict::Gone:
                    endWithReason(state, asked, Source, "Busy");
                    return;
                case SenderHash::Verdict::None:
                    endWithReason(state, asked, Source, "MD5 mismatch");
                    return;
            }
        });
    });
}

}  // namespace

void finishDownload(AppState& state, const std::shared_ptr<cDownload>& dl) {
    if (dl->bytesPresent() < dl->lngSize) {
        state.logError(getFileName(dl->localPath) + " ended with " +
                           std::to_string(dl->bytesPresent()) + " of its " +
                           std::to_string(dl->lngSize) + " bytes",
                       -1, "incomingDownload");
        dl->moveTo(Stage::Stopped, "Incomplete");
        return;
    }
    if (dl->check == SenderCheck::None) {
        completeUnderName(state, dl);
        return;
    }
    if (!fileStep(state, dl, "incomingDownload", [&] { closeForCheck(*dl); })) {
        return;
    }
    dl->moveTo(Stage::Verifying);
    windowOf(*dl).setProgressText("Verifying");
    if (dl->check == SenderCheck::Refetched) {
        askAgainAndCompare(state, dl);
    } else {
        compare(state, dl);
    }
}

}  // namespace tornel
