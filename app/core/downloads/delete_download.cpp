/*
 * Deletes a finished download's file, then takes the download out of the downloads and its row out
 * of the list. A completed file is unlinked only while its name still holds a regular, non-link
 * file with the device and inode recorded when the download completed. An unfinished download
 * returns false and is left untouched.
 */
#include "core/downloads/delete_download.h"

#include "core/state/app_state.h"
#include "core/state/download.h"
#include "core/transfers/transfer_lists.h"
#include "core/util/utilities.h"
#include "platform/files.h"

#include <unistd.h>

namespace tornel {
namespace {

// Whether the file at the download's name is still the one it made.
bool stillMadeFile(const cDownload& dl) {
    const std::optional<platform::FileStatus> now = platform::fileStatus(dl.localPath);
    return dl.madeFile && now && now->kind == platform::EntryKind::File && !now->isLink &&
           now->device == dl.madeFile->device && now->inode == dl.madeFile->inode;
}

}  // namespace

bool deleteFinishedDownload(AppState& state, const std::shared_ptr<cDownload>& dl,
                            TransferList* list) {
    if (!isFinished(*dl)) {
        return false;
    }
    // A download that did not complete has only a partial, which the partial store removes.
    if (dl->stage() != Stage::Complete) {
        state.partials.remove(*dl);
    } else if (stillMadeFile(*dl)) {
        ::unlink(dl->localPath.c_str());
    } else if (platform::fileStatus(dl->localPath)) {
        state.ui.prompts->messageBox("\"" + getFileName(dl->localPath) +
                                         "\" is no longer the file that was downloaded, so it "
                                         "was not deleted.",
                                     PromptButtons::Ok, PromptIcon::Information, "Delete");
    }
    // The download is taken out in each finished case, whatever became of its file.
    removeDownload(state, *dl, list);
    return true;
}

}  // namespace tornel
