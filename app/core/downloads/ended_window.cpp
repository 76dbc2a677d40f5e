/*
 * Writes a download's ended window from its phase alone, so calling it again gives the same
 * result. Both ended forms rewrite the name and the bar, stop the refresh timer, clear the speed
 * and turn the cancel button into Close; a completed download then enables the file buttons, while
 * a stopped one disables them and shows why it ended.
 */
#include "core/downloads/ended_window.h"

#include "core/state/download.h"
#include "core/util/rounding.h"
#include "core/util/utilities.h"

#include <algorithm>

namespace tornel {

void showEnded(const cDownload& dl) {
    // Without a window, or while the download still runs, nothing changes.
    if (!dl.statusWindow || !dl.phase().ended()) {
        return;
    }
    DownloadWindow& window = *dl.statusWindow;
    const std::string name = getFileName(dl.localPath);
    // A window unloaded on the way (the sender's cancel) shows its design
    // texts: the name and the bar are written again.
    window.setFileName(name);
    const bool complete = dl.stage() == Stage::Complete;
    // 750 of 1000 bytes sets 750; a negative byte count is taken as 0, and an empty file fills the
    // bar only when complete.
    window.setProgressValue(static_cast<int>(
        dl.lngSize > 0 ? roundedRatio(std::max<int64_t>(0, dl.bytesPresent()), dl.lngSize, 1000)
                       : (complete ? 1000 : 0)));
    window.setRefreshTimer(false);
    window.setSpeedText("");
    window.setCancelCaption("&Close");
    if (complete) {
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
    // The user's Stop leaves the reason empty, so "Cancelled" is shown instead.
    window.setProgressText(reason.empty() ? "Cancelled" : reason);
}

}  // namespace tornel
