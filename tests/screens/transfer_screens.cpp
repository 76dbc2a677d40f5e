/*
 * Takes pictures of the Transfers view. Downloads go into state.downloads and are drawn by the
 * view's updateLists. Uploads are cXFile records backed by real temporary files and drawn by
 * TransferLists::showUploads. transferScreens sets up seven downloads and five uploads, then
 * shoots selections, a pressed button and sizes. It then runs the many-rows, long-name and status
 * sets, which share the view and state, and finally clears everything. The update timer is stopped
 * first, so the lists change only when this code updates them.
 */
#include "core/state/app_state.h"
#include "support/download_phases.h"
#include "core/state/download.h"
#include "qellib/x_file.h"
#include "screens/screens.h"
#include "support/file_contents.h"
#include "support/temp_folder.h"
#include "ui/skinned/pressed_buttons.h"
#include "ui/skinned/window_context.h"
#include "ui/views/transfers_view.h"

#include <QApplication>

namespace tornel::screens {

namespace {

// Keys are "KEY-" plus the name, which later lookups and row selections rely on. nodeID "5E5E" is
// the user Marta.
void addDownload(AppState& state, const std::string& name, int32_t status,
                 const std::string& extended, int64_t progress, int64_t size) {
    auto dl = std::make_shared<cDownload>(state);
    dl->Key = "KEY-" + name;
    dl->remotePath = "\\Shared\\" + name;
    dl->nodeID = "5E5E";
    test::putInPhase(*dl, status, extended);
    dl->lngProgress = progress;
    dl->lngSize = size;
    state.downloads.add(dl, dl->Key);
}

std::shared_ptr<qel::cXFile> upload(const test::TempFolder& files, const std::string& reqID,
                                    const std::string& name, qel::enmFileStatus status,
                                    const std::string& extended, int64_t progress, int64_t size) {
    // Writes a file of exactly `size` bytes, so the record's size matches the file on disk;
    // mix.flac gets 31,457,280 bytes.
    auto record = std::make_shared<qel::cXFile>();
    record->fullPath = files.file(name);
    test::writeFile(record->fullPath, std::string(size_t(size), 'x'));
    record->reqID = reqID;
    record->Resource = "\\Music\\" + name;
    record->nodeID = "7A7A";
    record->Status = status;
    record->extendedStatus = extended;
    record->lngProgress = progress;
    record->lngSize = size;
    return record;
}

// Lets the lists lay out their columns and scroll bars, then saves the view.
void shot(ScreenSet& set, const QString& name, ui::TransfersView& view) {
    // setButtons runs first, so the buttons follow the current selection before the events are
    // processed.
    view.setButtons();
    QApplication::processEvents();
    QApplication::processEvents();
    set.shots.window(name, view);
}

// The lists at the least size a view takes and at a large one.
void sizedScreens(ScreenSet& set, ui::TransfersView& view) {
    smallestAndLarge(view, QStringLiteral("transfers"), {1100, 760},
                     [&](const QString& name) { shot(set, name, view); });
}

// Twenty-five downloads, then long file and peer names.
void manyAndLongScreens(ScreenSet& set, ui::TransfersView& view) {
    AppState& state = set.state;
    const QSize design = view.size();
    // 18 names added to the seven downloads transferScreens left in place make the 25 rows.
    const char* names[] = {"birthday.mov",   "budget-2026.ods", "garden.jpg",   "invoice-0341.pdf",
                           "kitchen.jpg",    "letter.odt",      "map.png",      "notes.txt",
                           "podcast-12.mp3", "recipes.pdf",     "roadtrip.mkv", "scan-01.png",
                           "scan-02.png",    "school.pdf",      "song.flac",    "taxes.zip",
                           "trip.gpx",       "wedding.zip"};
    int k = 0;
    for (const char* name : names) {
        // k % 3 cycles Complete, Downloading and Pending. Pending rows get -1 of 0. The others get
        // 1024·(k+1)−1 of 4096·(k+1); k=1 gives 2,047 of 8,192.
        const int32_t status = k % 3 == 0 ? DL_Complete : k % 3 == 1 ? DL_Downloading : DL_Pending;
        addDownload(state, name, status, "", status == DL_Pending ? -1 : 1024 * (k + 1) - 1,
                    status == DL_Pending ? 0 : 4096 * (k + 1));
        ++k;
    }
    view.updateLists();
    shot(set, QStringLiteral("transfers-25-rows"), view);

    // State and list are both cleared, so only the long-name rows remain.
    state.downloads.clear();
    view.lvDown->clear();
    state.users.add(std::make_shared<cUser>(
                        cUser{"B0B0", "Bartholomew Fitzgerald-Montgomery of the Western Isles"}),
                    "B0B0");
    // The helper overrides the "5E5E" that addDownload sets. Each row is 1,048,575 of 4,194,304
    // bytes.
    const auto longDownload = [&](const std::string& name, int32_t status,
                                  const std::string& extended, const std::string& node) {
        addDownload(state, name, status, extended, 1048575, 4194304);
        state.downloads.item("KEY-" + name)->nodeID = node;
    };
    int row = 0;
    // Status cycles Downloading, Complete, Cancelled. Even rows come from Marta and odd rows from
    // the long-named B0B0, so six names give three of each.
    for (const char* name : kLongFileNames) {
        const int32_t status = row % 3 == 0   ? DL_Downloading
                               : row % 3 == 1 ? DL_Complete
                                              : DL_Cancelled;
        longDownload(name, status, status == DL_Cancelled ? "Cancelled by sender" : "",
                     row % 2 == 0 ? "5E5E" : "B0B0");
        ++row;
    }
    view.updateLists();
    shot(set, QStringLiteral("transfers-long-names"), view);
    // Large and then least, and finally back at the size the view had.
    view.resize(1100, 760);
    shot(set, QStringLiteral("transfers-long-names-large"), view);
    view.resize(view.minimumSize());
    shot(set, QStringLiteral("transfers-long-names-smallest"), view);
    view.resize(design);
    QApplication::processEvents();
}

// Downloads ended by their sender or by a failure reason, asking, resuming
// and running at 23.5 MB/s, with long peer names: the columns at the
// view's own size, its least and a large one.
void statusScreens(ScreenSet& set, ui::TransfersView& view) {
    AppState& state = set.state;
    // Clears both lists as well as the state, so only the status rows show.
    state.downloads.clear();
    view.lvDown->clear();
    view.lvUp->clear();
    state.users.add(std::make_shared<cUser>(cUser{"B1B1", "Bartholomew Fitzgerald"}), "B1B1");
    for (const StatusRow& row : kStatusRows) {
        addDownload(state, row.name, row.status, row.extended, row.progress, row.size);
        state.downloads.item("KEY-" + std::string(row.name))->nodeID =
            row.fromLongName ? "B1B1" : "5E5E";
    }
    // Bytes of one chunk at 23,500,000 a second over speedWindow(state.Timeout) thousandths of a
    // second; a window of 1000 would give 23,500,000.
    state.downloads.item("KEY-" + std::string(kStatusRows[0].name))->lngThisChunk =
        kStatusRowsSpeed * speedWindow(state.Timeout) / 1000;
    view.updateLists();
    // The temporary folder lives until the function returns, so the upload files exist while the
    // pictures are taken.
    const test::TempFolder files;
    TransferLists(state).showUploads(
        *view.lvUp,
        {nullptr, upload(files, "R1", "song.mp3", qel::FS_Complete, "", 3145727, 3145728),
         upload(files, "R2", "mix.flac", qel::FS_Transferring, "", 10485759, 31457280),
         upload(files, "R3", "old-set.mp3", qel::FS_Transferring, "Routing failed", 0, 2048)});
    shot(set, QStringLiteral("transfers-statuses"), view);
    // The statuses are shot at the view's own size above, then at the least and a large one here.
    smallestAndLarge(view, QStringLiteral("transfers-statuses"), {1100, 760},
                     [&](const QString& name) { shot(set, name, view); });
}

}  // namespace

void transferScreens(ScreenSet& set, ui::TransfersView& view) {
    AppState& state = set.state;
    // Stopped so that only updateLists calls made here change the rows.
    view.timUpdate->stop();
    // 5E5E is the peer every download names, and 7A7A the peer every upload names.
    state.users.add(std::make_shared<cUser>(cUser{"5E5E", "Marta"}), "5E5E");
    state.users.add(std::make_shared<cUser>(cUser{"7A7A", "Jonas"}), "7A7A");
    addDownload(state, "holiday-photos.zip", DL_Pending, "", -1, 0);
    addDownload(state, "lecture-notes.pdf", DL_Starting, "", -1, 0);
    addDownload(state, "concert.mkv", DL_Downloading, "Asking Permission", -1, 734003200);
    addDownload(state, "album-cover.png", DL_Downloading, "", 412000, 1048576);
    addDownload(state, "readme.txt", DL_Complete, "", 2047, 2048);
    addDownload(state, "setup-tool.tar.gz", DL_Cancelled, "", 5242879, 15728640);
    addDownload(state, "missing-file.doc", DL_Cancelled, "Busy", -1, 0);
    auto& dl = *state.downloads.item("KEY-album-cover.png");
    // 1500 × 15 = 22,500 bytes in this chunk for the running download.
    dl.lngThisChunk = 1500 * 15;
    view.updateLists();
    // Uploads come from the node; here they are shown as the library lists them.
    view.lvUp->clear();
    const test::TempFolder files;
    TransferLists uploads(state);
    uploads.showUploads(
        *view.lvUp,
        {nullptr, upload(files, "R1", "song.mp3", qel::FS_Complete, "", 3145727, 3145728),
         upload(files, "R2", "mix.flac", qel::FS_Transferring, "", 10485759, 31457280),
         upload(files, "R3", "talk.ogg", qel::FS_Transferring, "Re-routing", 0, 524288),
         upload(files, "R4", "demo.wav", qel::FS_Canceled, "", 1000, 4096),
         upload(files, "R5", "old-set.mp3", qel::FS_Transferring, "Routing failed", 0, 2048)});
    shot(set, QStringLiteral("transfers-lists"), view);

    // A complete row and a cancelled row are selected together.
    view.lvDown->row("KEY-readme.txt")->setSelected(true);
    view.lvDown->row("KEY-setup-tool.tar.gz")->setSelected(true);
    shot(set, QStringLiteral("transfers-finished-selected"), view);

    // The most buttons one selection enables: a stopped download.
    view.lvDown->clearSelection();
    view.lvDown->row("KEY-setup-tool.tar.gz")->setSelected(true);
    shot(set, QStringLiteral("transfers-buttons-enabled"), view);

    view.lvDown->clearSelection();
    view.lvDown->row("KEY-album-cover.png")->setSelected(true);
    shot(set, QStringLiteral("transfers-running-selected"), view);
    // The pressed look of the second button is set only for one picture, then cleared.
    ui::PressedButtons& pressed = view.context().pressedButtons;
    pressed.setButtonDown(*view.imgBtn[1], true);
    shot(set, QStringLiteral("transfers-pressed-stop"), view);
    pressed.setButtonDown(*view.imgBtn[1], false);
    view.lvDown->clearSelection();

    // The seven downloads stay in place for the size pictures, and the next set adds its rows to
    // them.
    sizedScreens(set, view);
    manyAndLongScreens(set, view);
    statusScreens(set, view);
    // Leaves state, both lists, the buttons and the users empty for later groups.
    state.downloads.clear();
    view.lvDown->clear();
    view.lvUp->clear();
    view.setButtons();
    state.users.clear();
}

}  // namespace tornel::screens
