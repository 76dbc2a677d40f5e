/*
 * Takes pictures of the download status window in each of its states. Most states come from a
 * table: a Step function writes the window's texts, bar and caption straight onto a fresh window,
 * and each Step starts from connecting or downloading and overwrites part of it. The ended screens
 * work differently. They give a cDownload record a non-owning pointer to a window on the stack,
 * put the record in a phase, and then call the core's own steps (moveTo, cancelOp,
 * incomingDownload), which write to the window. The record's statusWindow is reset before each
 * window goes out of scope.
 */
#include "core/downloads/download_manager.h"
#include "core/state/app_state.h"
#include "core/state/download.h"
#include "screens/screens.h"
#include "support/download_phases.h"
#include "ui/download/download_status_window.h"

#include <memory>

namespace tornel::screens {

namespace {

using Step = void (*)(ui::DownloadStatusWindow&);

// Base of every step. pending, askingPermission, accepted and refused call it directly, and the
// others call it through downloading.
void connecting(ui::DownloadStatusWindow& w) {
    w.setSpeedText("");
    w.setProgressText("Retrieving Metadata");
    w.setFileName("Holiday photos.zip");
    w.setCaption("Connecting - Holiday photos.zip");
}

// Replaces the progress text and the caption but keeps the file name that connecting set.
void pending(ui::DownloadStatusWindow& w) {
    connecting(w);
    w.setProgressText("Pending");
    w.setCaption("Pending - Holiday photos.zip");
}

void askingPermission(ui::DownloadStatusWindow& w) {
    connecting(w);
    w.setProgressText("Asking Permission");
}

// The bar runs to 1000, as complete's 1000 beside "100%" shows, so 42.5% is 425; the caption
// rounds it to 43%.
void downloading(ui::DownloadStatusWindow& w) {
    connecting(w);
    w.setProgressText("42.5% of 118.3 MB");
    w.setProgressValue(425);
    w.setCaption("43% - Holiday photos.zip");
    w.setSpeedText("2.4 MB/sec");
}

void accepted(ui::DownloadStatusWindow& w) {
    connecting(w);
    w.setProgressText("Accepted");
}

void refused(ui::DownloadStatusWindow& w) {
    connecting(w);
    w.setProgressText("Refused");
}

// Builds on downloading so the file name stays. It then enables the file buttons, makes the cancel
// button read Close and clears the speed.
void complete(ui::DownloadStatusWindow& w) {
    downloading(w);
    w.setFileButtonsEnabled(true);
    w.setCancelCaption("&Close");
    w.setCaption("Complete - Holiday photos.zip");
    w.setTitle("Download Complete");
    w.setSubtitle("The file has been transferred");
    w.setProgressText("100% of 118.3 MB");
    w.setProgressValue(1000);
    w.setSpeedText("");
}

// A download its file failed: the reason stands where the progress was.
void endedBy(ui::DownloadStatusWindow& w, const std::string& reason) {
    // The bar stays at 425 from downloading. Only the text, caption and speed change, and the
    // refresh timer is switched off.
    downloading(w);
    w.setProgressText(reason);
    w.setCaption("Cancelled - Holiday photos.zip");
    w.setSpeedText("");
    w.setRefreshTimer(false);
}

void folderRemoved(ui::DownloadStatusWindow& w) {
    endedBy(w, "Folder removed");
}

void diskFull(ui::DownloadStatusWindow& w) {
    endedBy(w, "Disk full");
}

// Sets both the file name and the caption's name part, so the caption reads "43% - " followed by
// the whole name.
void longName(ui::DownloadStatusWindow& w) {
    downloading(w);
    const std::string name =
        "Minutes of the annual general meeting of the allotment society, with appendices.pdf";
    w.setFileName(name);
    w.setCaption("43% - " + name);
}

// A download that ran, then ended as `end` leaves it, its window written by
// the core from the download's phase.
void endedScreen(ScreenSet& set, const char* name, const std::string& fileName,
                 void (*end)(cDownload&)) {
    // 52,700,000 of 124,000,000 bytes is 42.5%, and 124,000,000 / 1,048,576 ≈ 118.3 MB, so the
    // record agrees with the text downloading writes.
    auto record = std::make_shared<cDownload>(set.state);
    record->Key = name;
    record->localPath = set.state.DownloadPath + "/" + fileName;
    record->lngSize = 124000000;
    record->lngProgress = 52700000;
    ui::DownloadStatusWindow window(set.state, record);
    // The window lives on this stack frame, so the deleter does nothing. The record only points at
    // it and must never delete it.
    record->statusWindow = std::shared_ptr<DownloadWindow>(&window, [](DownloadWindow*) {});
    window.showStatus(false);
    downloading(window);
    window.setFileName(fileName);
    // The phase is set after the window is written, so the `end` callback starts from a running
    // download.
    test::putInPhase(*record, DL_Downloading);
    end(*record);
    set.shots.window(QString::fromLatin1(name), window);
    window.hide();
    // Dropped before `window` is destroyed, so the record no longer points at it.
    record->statusWindow.reset();
}

void endedScreens(ScreenSet& set) {
    const std::string longName =
        "Minutes of the annual general meeting of the allotment society, with appendices.pdf";
    // Failure path: the download is stopped with a reason rather than cancelled.
    endedScreen(set, "download-ended-failed", "Holiday photos.zip",
                [](cDownload& dl) { dl.moveTo(Stage::Stopped, "Disk full"); });
    endedScreen(set, "download-ended-stopped", "Holiday photos.zip",
                [](cDownload& dl) { dl.cancelOp(); });
    endedScreen(set, "download-ended-stopped-long-name", longName,
                [](cDownload& dl) { dl.cancelOp(); });
    // Progress is one byte below the size, as in the readme rows elsewhere. The window is set to
    // 100% by hand before the move to Complete.
    endedScreen(set, "download-ended-complete", "Holiday photos.zip", [](cDownload& dl) {
        dl.lngProgress = dl.lngSize - 1;
        dl.statusWindow->setProgressText("100% of 118.3 MB");
        dl.statusWindow->setProgressValue(1000);
        dl.moveTo(Stage::Complete);
    });
    // Asked, refused by the owner, then the sender's cancel.
    auto refused = std::make_shared<cDownload>(set.state);
    refused->Key = "REFUSED";
    refused->reqID = "REFUSED-REQ";
    refused->nodeID = "OWNER";
    refused->localPath = set.state.DownloadPath + "/Holiday photos.zip";
    // Registered in state.downloads, because incomingDownload is given only the request ID and not
    // the record. It is removed again at the end.
    set.state.downloads.add(refused, refused->Key);
    ui::DownloadStatusWindow window(set.state, refused);
    refused->statusWindow = std::shared_ptr<DownloadWindow>(&window, [](DownloadWindow*) {});
    window.showStatus(false);
    connecting(window);
    // The record reads "Refused" while still downloading, before the owner's cancel arrives.
    test::putInPhase(*refused, DL_Downloading, "Refused");
    // The cancel comes from "OWNER", the same node the record names.
    incomingDownload(set.state, refused->reqID, "", nullptr, qel::FS_Canceled,
                     std::string("OWNER"));
    // Switched to information mode only after the cancel, for the picture.
    window.showStatus(true);
    set.shots.window(QStringLiteral("download-ended-refused"), window);
    window.hide();
    refused->statusWindow.reset();
    set.state.downloads.remove(refused->Key);
}

}  // namespace

// The ended screens run first. Then each table row gets its own window.
void downloadScreens(ScreenSet& set) {
    // infoMode is passed to showStatus before the step writes anything.
    const struct {
        const char* name;
        Step step;
        bool infoMode;
    } states[] = {
        {"download-connecting", connecting, false},
        {"download-pending", pending, false},
        {"download-asking-permission", askingPermission, false},
        {"download-accepted", accepted, false},
        {"download-refused", refused, false},
        {"download-receiving", downloading, false},
        {"download-receiving-information-mode", downloading, true},
        {"download-complete", complete, false},
        {"download-long-name", longName, false},
        {"download-folder-removed", folderRemoved, false},
        {"download-disk-full", diskFull, true},
    };
    endedScreens(set);
    for (const auto& state : states) {
        // A bare record that is neither registered nor linked to the window, so only the step
        // writes what it shows.
        auto record = std::make_shared<cDownload>(set.state);
        ui::DownloadStatusWindow window(set.state, record);
        window.showStatus(state.infoMode);
        state.step(window);
        set.shots.window(QString::fromLatin1(state.name), window);
        window.hide();
    }

    // Opened from the Transfers view while receiving, then the sender cancels:
    // the window only hides, and shown again it keeps no speed.
    auto record = std::make_shared<cDownload>(set.state);
    test::putInPhase(*record, DL_Downloading);
    record->Key = "SENDER-CANCELLED";
    record->localPath = set.state.DownloadPath + "/Holiday photos.zip";
    record->lngSize = 124000000;
    record->lngProgress = 52700000;
    ui::DownloadStatusWindow window(set.state, record);
    record->statusWindow = std::shared_ptr<DownloadWindow>(&window, [](DownloadWindow*) {});
    window.showStatus(true);
    downloading(window);
    // The phase changes while the window is attached. The progress text is then copied from the
    // record's extendedStatus().
    test::putInPhase(*record, DL_Cancelled, "Cancelled by sender");
    window.setProgressText(record->extendedStatus());
    // unload and then showStatus(true) stand for closing and reopening from the Transfers view.
    window.unload();
    window.showSpeed();
    window.showStatus(true);
    set.shots.window(QStringLiteral("download-cancelled-by-sender"), window);
    window.hide();
    record->statusWindow.reset();
}

}  // namespace tornel::screens
