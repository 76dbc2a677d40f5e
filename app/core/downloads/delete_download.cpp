#include "core/downloads/delete_download.h"

#include "core/state/app_state.h"
#include "core/state/download.h"
#include "core/transfers/transfer_lists.h"
#include "platform/files.h"

#include <unistd.h>

namespace tornel {

bool deleteFinishedDownload(AppState& state, const std::shared_ptr<cDownload>& dl,
                            TransferList* list) {
    if (!isFinished(*dl)) {
        return false;
    }
    if (dl->Status == DL_Complete) {
        if (platform::isRegularFile(dl->localPath)) {
            ::unlink(dl->localPath.c_str());
        }
    } else {
        state.partials.remove(*dl);
    }
    removeDownload(state, *dl, list);
    return true;
}

}  // namespace tornel
