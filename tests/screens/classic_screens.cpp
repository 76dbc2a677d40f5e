#include "core/network/node_bring_up.h"
#include "support/download_phases.h"
#include "core/push/file_push.h"
#include "core/push/upload.h"
#include "core/state/app_state.h"
#include "core/state/download.h"
#include "core/transfers/transfer_lists.h"
#include "core/util/utilities.h"
#include "platform/event_loop.h"
#include "platform/socket_control.h"
#include "qellib/x_file.h"
#include "screens/modal_shot.h"
#include "screens/screens.h"
#include "support/file_contents.h"
#include "support/free_port.h"
#include "support/peer_node.h"
#include "support/temp_folder.h"
#include "support/wait.h"
#include "ui/classic/classic_chat_window.h"
#include "ui/classic/remote_files_window.h"
#include "ui/classic/transfers_window.h"
#include "ui/classic/users_window.h"
#include "ui/dialog_prompts.h"
#include "ui/settings/settings_dialog.h"
#include "ui/settings/settings_window.h"
#include "ui/ui_shell.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <memory>

namespace tornel::screens {

namespace {

void settle() {
    QApplication::processEvents();
}

// Settles first so the window is drawn with every change made before the shot.
void shot(ScreenSet& set, const QString& name, QWidget& window) {
    settle();
    set.shots.window(name, window);
}

// Folders nested under "Music/Live" whose names are long.
const char* const kNestedLive = "2025-08-14 Open-air concert at the lake — the complete recording";
// Second level under kNestedLive; makeShare creates both, and filesScreens opens them by these
// exact names.
const char* const kNestedSet = "Second set with the string quartet and the choir (remastered)";

// Builds the shared tree: Music/Live, Photos and Documents, a folder two long names deep with
// files named in Greek and Japanese script of 4096 bytes each, and a few plain files of 2048
// bytes.
void makeShare(const test::TempFolder& folder) {
    for (const char* dir : {"Music/Live", "Photos", "Documents"}) {
        std::filesystem::create_directories(folder.file(dir));
    }
    const std::string nested = std::string("Music/Live/") + kNestedLive + "/" + kNestedSet;
    std::filesystem::create_directories(folder.file(nested));
    for (const char* name :
         {"01 Overture for strings and voices in the evening light.flac",
          "02 Ἀλέξανδρος — Θεσσαλονίκη nocturne.flac", "03 東京の夏の夜の合唱.flac", "cover.jpg"}) {
        test::writeFile(folder.file(nested + "/" + name), std::string(4096, 'x'));
    }
    for (const char* name :
         {"Music/track 01.mp3", "Music/track 02.mp3", "Music/cover.png", "Music/lyrics.txt",
          "Music/concert.mkv", "Photos/beach.jpg", "Documents/plan.odt", "readme.txt"}) {
        test::writeFile(folder.file(name), std::string(2048, 'x'));
    }
}

// The entry of `list` showing `text`, made current with a mouse-up over it.
void pick(ui::RemoteFilesWindow& frm, const std::string& text) {
    // Every row whose text matches is made current and sent a mouse-up at its centre, with the
    // point converted from pixels to twips as the handler takes them.
    for (int row = 0; row < frm.lstFiles->count(); ++row) {
        QListWidgetItem* entry = frm.lstFiles->item(row);
        if (ui::FileList::text(entry) == text) {
            frm.lstFiles->setCurrentItem(entry);
            const QPoint at = frm.lstFiles->visualItemRect(entry).center();
            frm.lstFiles_MouseUp(1, ui::pixelsToTwips(at.x()), ui::pixelsToTwips(at.y()));
        }
    }
}

// The users window first with the network not started, then during a search of three seconds, then
// with no users found.
void usersScreens(ScreenSet& set, ui::UsersWindow& frm) {
    AppState& state = set.state;
    state.started = false;
    set.shell.classicWindows().showUsersWindow();
    shot(set, QStringLiteral("users-connecting"), frm);

    // A search of three seconds, grabbed when its bar is under way.
    state.started = true;
    // The normal timeout is kept and put back after the search, and advNetwork runs again so the
    // network takes the restored value.
    const int64_t timeout = state.Timeout;
    state.Timeout = 3000;
    advNetwork(state);
    QTimer watch;
    bool grabbed = false;
    // Polls every 20 ms and shoots once, the first time the bar is visible with a value of at
    // least 900.
    QObject::connect(&watch, &QTimer::timeout, &frm, [&] {
        if (!grabbed && frm.pbLoad->isVisible() && frm.pbLoad->value() >= 900) {
            grabbed = true;
            shot(set, QStringLiteral("users-searching"), frm);
        }
    });
    watch.start(20);
    // The timer is only served if showUsers lets events run while it searches; when it returns the
    // search is over and polling stops.
    frm.showUsers();
    watch.stop();
    state.Timeout = timeout;
    advNetwork(state);
    shot(set, QStringLiteral("users-none"), frm);
}

// The users window at its least size and at a large one, with a user chosen.
void usersSized(ScreenSet& set, ui::UsersWindow& frm) {
    // Named from "users", with {640, 560} as the large size; each shot settles first.
    smallestAndLarge(frm, QStringLiteral("users"), {640, 560},
                     [&](const QString& name) { shot(set, name, frm); });
}

void usersListed(ScreenSet& set, ui::UsersWindow& frm) {
    frm.showUsers();
    shot(set, QStringLiteral("users-listed"), frm);
    // The popup, selected, smallest and large shots need a listed user, so they are skipped when
    // none is found.
    if (frm.lvUsers->count() > 0) {
        QListWidgetItem* first = frm.lvUsers->item(0);
        frm.lvUsers->setCurrentItem(first);
        const QPoint at = frm.lvUsers->visualItemRect(first).center();
        // A mouse-up at the first user's centre with the button value 2, which brings up mnuPopup
        // for the menu shot; the menu is closed before the next shot.
        frm.lvUsers_MouseUp(2, ui::pixelsToTwips(at.x()), ui::pixelsToTwips(at.y()));
        settle();
        set.shots.windowWithMenu(QStringLiteral("users-popup"), frm, *frm.mnuPopup);
        frm.mnuPopup->close();
        shot(set, QStringLiteral("users-selected"), frm);
        usersSized(set, frm);
    }
}

// showSharedFiles registers the window under the sharer's ID; the screens go on only if it is
// found there and is a RemoteFilesWindow.
void filesScreens(ScreenSet& set, const qel::typNodeInfo& sharer) {
    AppState& state = set.state;
    set.shell.showSharedFiles(sharer);
    const WindowRef<FilesWindow>* listed = state.filesWindows.find(sharer.ID);
    auto* frm = listed ? dynamic_cast<ui::RemoteFilesWindow*>(listed->get()) : nullptr;
    if (!frm) {
        return;
    }
    shot(set, QStringLiteral("files-top"), *frm);
    pick(*frm, "Music");
    frm->lstFiles_DblClick();
    pick(*frm, "lyrics.txt");
    shot(set, QStringLiteral("files-folder-file-selected"), *frm);
    // Queued before the refresh, so the loading shot is taken when the refresh lets events run,
    // while the list is being fetched.
    QTimer::singleShot(0, frm, [&set, frm] { shot(set, QStringLiteral("files-loading"), *frm); });
    frm->tbMain_ButtonClick(QStringLiteral("refresh"));
    frm->setWidth(3000);
    frm->setHeight(3000);
    shot(set, QStringLiteral("files-smallest"), *frm);
    // Deep in folders with long names, at a large size.
    for (const char* folder : {"Music", "Live", kNestedLive, kNestedSet}) {
        pick(*frm, folder);
        frm->lstFiles_DblClick();
    }
    frm->resize(1000, 700);
    shot(set, QStringLiteral("files-nested-long-names-large"), *frm);
    frm->close();
}

// The answers of a known user to a file offered: refused, or it could not
// be sent; asked with the program's own message boxes.
void pushAnswers(ScreenSet& set, const std::string& nodeID) {
    // The stored prompts are swapped for DialogPrompts so the answers show as real message boxes,
    // and put back afterwards. Each offer is kept in pendingPushes under its reqID, then its
    // answer, REFUSE or FAILED, is delivered inside modalShot so the box it raises is caught.
    AppState& state = set.state;
    const std::shared_ptr<Prompts> kept = state.ui.prompts;
    state.ui.prompts = std::make_shared<DialogPrompts>();
    const struct {
        const char* name;
        const char* answer;
    } answers[] = {{"dialog-push-refused", "REFUSE"}, {"dialog-push-not-sent", "FAILED"}};
    for (const auto& answer : answers) {
        auto offer = std::make_shared<cUpload>();
        offer->reqID = std::string("PUSH-") + answer.answer;
        offer->nodeID = nodeID;
        offer->filePath = "/home/sam/Shared/Holiday photos.zip";
        state.pendingPushes.add(offer, offer->reqID);
        modalShot(set.shots, QString::fromLatin1(answer.name), [&] {
            Push_RemoteProcReturn(state, qel::StringArray{answer.answer, ""}, offer->reqID,
                                  offer->nodeID);
        });
    }
    state.ui.prompts = kept;
}

// The key "KEY-" followed by the name is how the screens find a download again; putInPhase sets
// its status, and the sharer is always SHARER.
void addDownload(AppState& state, const std::string& name, int32_t status, int64_t progress,
                 int64_t size) {
    auto dl = std::make_shared<cDownload>(state);
    dl->Key = "KEY-" + name;
    dl->remotePath = "\\Music\\" + name;
    dl->localPath = state.DownloadPath + "/" + name;
    dl->nodeID = "SHARER";
    test::putInPhase(*dl, status);
    dl->lngProgress = progress;
    dl->lngSize = size;
    state.downloads.add(dl, dl->Key);
}

// Downloads ended by their sender or by a failure reason, asking, resuming
// and running at 23.5 MB/s, some from a peer with a long name: the columns
// at the window's own size, its least and a large one.
void transferStatusScreens(ScreenSet& set, ui::TransfersWindow& frm) {
    // Starts from an empty list, and adds a user with a long name for the rows marked
    // fromLongName; each row is added Pending and then put in its own phase with its extended
    // reason.
    AppState& state = set.state;
    state.downloads.clear();
    frm.lvDown->clear();
    state.users.add(std::make_shared<cUser>(cUser{"LONGER", "Bartholomew Fitzgerald"}), "LONGER");
    for (const StatusRow& row : kStatusRows) {
        addDownload(state, row.name, DL_Pending, row.progress, row.size);
        const std::shared_ptr<cDownload> dl = state.downloads.item("KEY-" + std::string(row.name));
        test::putInPhase(*dl, row.status, row.extended);
        dl->nodeID = row.fromLongName ? "LONGER" : "SHARER";
    }
    // The first row's chunk is set so the shown speed works out to kStatusRowsSpeed: bytes are
    // speed times the window in ms over 1000, so a 2000 ms window holds twice the speed's bytes.
    state.downloads.item("KEY-" + std::string(kStatusRows[0].name))->lngThisChunk =
        kStatusRowsSpeed * speedWindow(state.Timeout) / 1000;
    frm.lvDown->clearSelection();
    // Called by hand since the update timer was stopped, so rows refresh only when the screens
    // ask.
    frm.timUpdate_Timer();
    shot(set, QStringLiteral("transfers-window-statuses"), frm);
    smallestAndLarge(frm, QStringLiteral("transfers-window-statuses"), {1100, 760},
                     [&](const QString& name) { shot(set, name, frm); });
    state.users.remove("LONGER");
}

// Long names, and names that differ only at their ends, from a peer with a
// long name: the names keep their share, cut in the middle, at the
// window's own size, its least and a large one.
void transferLongNameScreens(ScreenSet& set, ui::TransfersWindow& frm) {
    AppState& state = set.state;
    state.downloads.clear();
    frm.lvDown->clear();
    state.users.add(std::make_shared<cUser>(
                        cUser{"LONGER", "Bartholomew Fitzgerald-Montgomery of the Western Isles"}),
                    "LONGER");
    int k = 0;
    for (const char* name : kLongFileNames) {
        // Status cycles by k % 3 and the sender by k % 2: names 0 to 3 are Downloading from
        // SHARER, Complete from LONGER, Cancelled from SHARER, Downloading from LONGER.
        const int32_t status = k % 3 == 0   ? DL_Downloading
                               : k % 3 == 1 ? DL_Complete
                                            : DL_Cancelled;
        addDownload(state, name, status, 1048575, 4194304);
        state.downloads.item("KEY-" + std::string(name))->nodeID = k % 2 ? "LONGER" : "SHARER";
        ++k;
    }
    frm.lvDown->clearSelection();
    frm.timUpdate_Timer();
    shot(set, QStringLiteral("transfers-window-long-names"), frm);
    smallestAndLarge(frm, QStringLiteral("transfers-window-long-names"), {1100, 760},
                     [&](const QString& name) { shot(set, name, frm); });
    state.users.remove("LONGER");
}

// Four downloads, one per phase, then uploads, selections, hidden uploads and the status and long
// name screens, all in one transfers window with its update timer stopped.
void transfersScreens(ScreenSet& set) {
    AppState& state = set.state;
    addDownload(state, "concert.mkv", DL_Downloading, 312000000, 734003200);
    addDownload(state, "track 01.mp3", DL_Pending, -1, 0);
    addDownload(state, "cover.png", DL_Complete, 2047, 2048);
    addDownload(state, "old-mix.flac", DL_Cancelled, 5242879, 15728640);
    state.ShowUploads = true;
    set.shell.classicWindows().displayTransfersWindow();
    ui::TransfersWindow* frm = set.shell.classicWindows().frmTransfers();
    frm->timUpdate->stop();
    frm->timUpdate_Timer();
    // Uploads come from the node; here they are shown as the library lists them.
    const test::TempFolder files;
    // Each upload record points at a real file of size bytes written in the temporary folder, kept
    // until this function returns.
    const auto upload = [&](const std::string& reqID, const std::string& name,
                            qel::enmFileStatus status, int64_t progress, int64_t size) {
        auto record = std::make_shared<qel::cXFile>();
        record->fullPath = files.file(name);
        test::writeFile(record->fullPath, std::string(size_t(size), 'x'));
        record->reqID = reqID;
        record->Resource = "\\Photos\\" + name;
        record->nodeID = "PLAIN";
        record->Status = status;
        record->lngProgress = progress;
        record->lngSize = size;
        return record;
    };
    TransferLists(state).showUploads(
        *frm->lvUp, {nullptr, upload("R1", "beach.jpg", qel::FS_Complete, 4095, 4096),
                     upload("R2", "album.zip", qel::FS_Transferring, 1048575, 5242880)});
    frm->setButtons();
    shot(set, QStringLiteral("transfers-window"), *frm);
    // The focus makes a row current without selecting it: nothing to act on.
    frm->activateWindow();
    frm->lvDown->setFocus();
    // NoUpdate makes row 0 current without selecting it, so setButtons sees nothing to act on.
    frm->lvDown->selectionModel()->setCurrentIndex(frm->lvDown->model()->index(0, 0),
                                                   QItemSelectionModel::NoUpdate);
    frm->setButtons();
    shot(set, QStringLiteral("transfers-window-focused-nothing-selected"), *frm);
    frm->lvDown->setCurrentItem(frm->lvDown->row("KEY-cover.png"));
    frm->setButtons();
    shot(set, QStringLiteral("transfers-window-finished-selected"), *frm);
    frm->lvDown->setCurrentItem(frm->lvDown->row("KEY-concert.mkv"));
    frm->setButtons();
    shot(set, QStringLiteral("transfers-window-running-selected"), *frm);
    // Toggled twice, so the following screens see the uploads again.
    frm->toggleUploads();
    shot(set, QStringLiteral("transfers-window-uploads-hidden"), *frm);
    frm->toggleUploads();
    transferStatusScreens(set, *frm);
    transferLongNameScreens(set, *frm);
    frm->close();
    state.downloads.clear();
}

// A permanent grant saved without a name shows the name the library knows
// for the node, else the node's ID; grants for a while are not listed
// among the users who always have permission.
void grantScreens(ScreenSet& set) {
    // Grants are built straight into state: permanent ones with Expires 0, the others expiring
    // 300000 ticks after now.
    AppState& state = set.state;
    state.allowedIDs.clear();
    const auto allow = [&](const std::string& id, const std::string& name, bool always) {
        auto grant = std::make_shared<cAllowedID>();
        grant->id = id;
        grant->Name = name;
        grant->NeverExpires = always;
        grant->Expires = always ? 0 : platform::tickCount() + 300000;
        state.allowedIDs.add(std::move(grant));
    };
    allow("5F0C", "Tom", true);
    allow("SHARER", "", true);
    allow("77A1C0DE-0000-4000-8000-00000000F00D", "", true);
    ui::SettingsWindow& window = set.shell.settingsWindow();
    // Opening the settings reads the grants present at that moment, so it is called again after
    // the list is rebuilt.
    window.mnuSettings_Click();
    window.dialog->tabSettings->setCurrentIndex(0);
    shot(set, QStringLiteral("settings-general-nameless-grant"), window);
    state.allowedIDs.clear();
    allow("PLAIN", "", false);
    allow("5F0C", "Tom", true);
    allow("SHARER", "", false);
    window.mnuSettings_Click();
    shot(set, QStringLiteral("settings-general-timed-grant"), window);
    // Cancelled so nothing shown is saved back before the grants are cleared.
    window.dialog->cmdCancel_Click();
    state.allowedIDs.clear();
}

// openClassicChatWindow registers the window in state.chatWindows under the node ID, where it is
// fetched back; QPointer guards it because closing may delete it.
void classicChatScreens(ScreenSet& set) {
    AppState& state = set.state;
    qel::typNodeInfo node;
    node.ID = "SCREEN-PEER";
    node.Name = "Margaret";
    node.sharingFiles = true;
    ui::openClassicChatWindow(state, node, {}).show();
    QPointer<ui::ClassicChatWindow> frm =
        dynamic_cast<ui::ClassicChatWindow*>(state.chatWindows.item("SCREEN-PEER").get());
    frm->timPing->stop();
    shot(set, QStringLiteral("chat-old-new"), *frm);
    frm->addMessage("Margaret: Hi! Are you around? I have the photos from Saturday.", true);
    frm->addMessage(state.Name + ": Yes, send them over whenever you like.", false);
    frm->addMessage(
        "Margaret: Here is a rather long line to see how the conversation wraps when "
        "somebody writes a whole paragraph without pressing Enter even once.",
        true);
    frm->txtIn->setText(QStringLiteral("Great, thanks"));
    shot(set, QStringLiteral("chat-old-conversation"), *frm);
    frm->setStatusText("Margaret is typing a message");
    frm->setPingWarningVisible(true);
    frm->addMessage(
        "** Tornel is experiencing connection problems with Margaret. Some messages "
        "may not be received.",
        false);
    shot(set, QStringLiteral("chat-old-typing-connection-problems"), *frm);
    frm->close();

    node.ID = "SCREEN-PLAIN";
    node.Name = "Bartholomew Fitzgerald-Montgomery of the Western Isles";
    node.sharingFiles = false;
    ui::openClassicChatWindow(state, node, {}).show();
    QPointer<ui::ClassicChatWindow> other =
        dynamic_cast<ui::ClassicChatWindow*>(state.chatWindows.item("SCREEN-PLAIN").get());
    other->timPing->stop();
    shot(set, QStringLiteral("chat-old-not-sharing"), *other);
    other->setStatusText(node.Name + " is typing a message");
    shot(set, QStringLiteral("chat-old-long-name-typing"), *other);
    other->close();
    settle();
}

}  // namespace

// NewUI is turned off for the classic windows and restored at the end; the users window is taken
// before the network starts so its connecting state can be shot.
void classicScreens(ScreenSet& set) {
    AppState& state = set.state;
    const bool newUI = state.NewUI;
    state.NewUI = false;
    ui::UsersWindow& users = set.shell.classicWindows().frmUsers();

    // Outgoing connections to the peer nodes come from 127.0.0.1.
    platform::setBindAddress("127.0.0.1");
    test::TempFolder shared;
    makeShare(shared);
    state.NodeGUID = GUID();
    state.Name = "Me";
    state.Timeout = 300;
    state.Port = test::freePort();
    state.DownloadPath = state.programFile("Downloads");
    std::filesystem::create_directories(state.DownloadPath);
    initNetwork(state);
    usersScreens(set, users);

    // These peers live until the function returns; the two in the inner scope are stopped right
    // after their shot.
    test::PeerNode sharer("SHARER", "Ann Example", shared.path());
    test::PeerNode plain("PLAIN", "Bob Sample", "");
    state.qelSession->Connect(sharer.address());
    state.qelSession->Connect(plain.address());
    usersListed(set, users);
    {
        test::PeerNode longName("LONGNAME",
                                "Bartholomew Fitzgerald-Montgomery (Studio PC upstairs)", "");
        test::PeerNode cjk("CJKNAME", "東京の家族のパソコン — 居間", shared.path());
        state.qelSession->Connect(longName.address());
        state.qelSession->Connect(cjk.address());
        users.showUsers();
        shot(set, QStringLiteral("users-long-names"), users);
    }
    // The files and push screens need the sharer's node info with an ID, so they are skipped when
    // it is not found.
    const std::vector<qel::typNodeInfo> found = state.qelSession->getNodeInfo("SHARER", true);
    if (!found.empty() && !found.front().ID.empty()) {
        filesScreens(set, found.front());
        pushAnswers(set, found.front().ID);
    }
    grantScreens(set);
    transfersScreens(set);
    classicChatScreens(set);
    users.hide();
    settle();
    state.downloads.clear();
    // The session is shut down before the peer nodes and the shared folder are destroyed at the
    // end of the scope.
    state.qelSession->shutDown();
    state.NewUI = newUI;
}

}  // namespace tornel::screens
