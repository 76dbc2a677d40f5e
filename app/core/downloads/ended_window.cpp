#include "core/downloads/ended_window.h"

#include "core/state/download.h"
#include "core/util/utilities.h"

namespace tornel {

void showEnded(const cDownload& dl) {
    if (!dl.statusWindow || !dl.phase().ended()) {
        return;
    }
    DownloadWindow& window = *dl.statusWindow;
    const std::string name = getFileName(dl.localPath);
    window.setRefreshTimer(false);
    window.setSpeedText("");
    window.setCancelCaption("&Close");
    if (dl.stage() == Stage::Complete) {
        window.setFileButtonsEnabled(true);
        window.setCaption("Complete - " + name);
        window.setTitle("Download Complete");
        window.setSubtitle("The file has been transferred");
        return;
    }
    const std::string& reason = dl.phase().reason();
    window.setFileButtonsEnabled(false);
    window.setCaption("Cancelled - " + name);
    window.setTitle("Download Cancelled");
    window.setSubtitle("The file has not been transferred");
    window.setProgressText(reason.empty() ? "Cancelled" : reason);
}

}  // namespace tornel
