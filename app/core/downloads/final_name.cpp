/*
 * Gives a finished download its local name: takeFinalName flushes and drops the file writer,
 * checks that the partial still exists with exactly lngSize bytes, then has the partial store
 * rename it, seeking a fresh numbered name whenever the chosen one is taken. takeFreeName picks
 * such a name ahead of time, and either one shows a changed name in the download's window.
 */
#include "core/downloads/final_name.h"

#include "core/downloads/download_steps.h"
#include "core/downloads/unused_local_path.h"
#include "core/state/app_state.h"
#include "core/state/download.h"
#include "core/util/utilities.h"
#include "platform/files.h"
#include "platform/runtime_error.h"

#include <cerrno>

namespace tornel {
namespace {

// Names tried when the free one is taken between the look and the rename.
constexpr int MaxNameAttempts = 100;

}  // namespace

void takeFinalName(AppState& state, cDownload& dl) {
    const std::string partial = dl.partialPath();
    if (dl.fileIO) {
        dl.fileIO->flush();  // every byte on disk, and the file still at its path
    }
    dl.fileIO.reset();
    // An empty partial path means the download owns no partial; a size below 0 is read as the file
    // being gone.
    const int64_t length = partial.empty() ? -1 : platform::fileSize(partial);
    if (length < 0) {
        throw fileGoneError(partial.empty() ? dl.localPath : partial);
    }
    if (length != dl.lngSize) {
        throw platform::RuntimeError(platform::rt::DeviceIOError, "Wrong size");
    }
    const bool replace = dl.mayReplaceLocalFile && !state.partials.claimed(dl.localPath);
    std::string target;
    for (int attempt = 0;; ++attempt) {
        target = replace ? dl.localPath : unusedLocalPath(state, dl.localPath, &dl);
        const int error = state.partials.finish(dl, target, replace);
        if (error == ENOENT) {
            throw fileGoneError(partial);
        }
        // EEXIST means the free name was taken after unusedLocalPath looked, so another is sought;
        // other errors, or EEXIST after MaxNameAttempts retries, go to throwIfErrno.
        if (error != EEXIST || attempt >= MaxNameAttempts) {
            platform::throwIfErrno(error);
            break;
        }
    }
    if (target != dl.localPath) {
        dl.localPath = target;
        windowOf(dl).setFileName(getFileName(target));
    }
}

void takeFreeName(AppState& state, cDownload& dl) {
    if (dl.mayReplaceLocalFile || !platform::fileStatus(dl.localPath)) {
        return;
    }
    dl.localPath = unusedLocalPath(state, dl.localPath, &dl);
    windowOf(dl).setFileName(getFileName(dl.localPath));
}

}  // namespace tornel
