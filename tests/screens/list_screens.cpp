/*
 * Takes pictures of lists and trees filled with long names in several scripts. The classic
 * transfers window and classic chat are shot with NewUI forced off, then the Explore and Sharing
 * views with it restored. Each part fills state or widgets directly and stops the timers that
 * would refill them. It shoots at the least and a large size, mostly through smallestAndLarge, and
 * then removes what it added. settle runs between each change and its picture.
 */
#include "core/state/app_state.h"
#include "support/download_phases.h"
#include "core/state/download.h"
#include "qellib/types.h"
#include "screens/scoped_home.h"
#include "screens/screens.h"
#include "support/file_contents.h"
#include "support/temp_folder.h"
#include "ui/classic/classic_chat_window.h"
#include "ui/classic/classic_window_set.h"
#include "ui/classic/transfers_window.h"
#include "ui/ui_shell.h"
#include "ui/views/explore_view.h"
#include "ui/views/sharing_view.h"

#include <QApplication>
#include <QHelpEvent>
#include <QListWidget>
#include <QPointer>
#include <QToolTip>

#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace tornel::screens {

namespace {

// Names in several scripts, long enough to be cut in a narrow window.
const char* const kLongNames[] = {
    "Ångström Åsa Öberg-Müller — Sommerferien in den Bergen",
    "Αλέξανδρος Παπαδόπουλος της Θεσσαλονίκης",
    "Пётр Ильич Чайковский — Лебединое озеро",
    "東京の家族写真と夏休みのビデオ",
};

// Two passes, so events posted while the first pass is handled are also delivered before a picture
// is taken.
void settle() {
    QApplication::processEvents();
    QApplication::processEvents();
}

void shot(ScreenSet& set, const QString& name, QWidget& window) {
    settle();
    set.shots.window(name, window);
}

// Keys start with "LIST-". nodeID "B0B0" is the user that classicTransfersScreens registers with a
// long Greek name.
void addDownload(AppState& state, const std::string& name, int32_t status,
                 const std::string& extended, int64_t progress, int64_t size) {
    auto dl = std::make_shared<cDownload>(state);
    dl->Key = "LIST-" + name;
    dl->remotePath = "\\Shared\\" + name;
    dl->localPath = state.DownloadPath + "/" + name;
    dl->nodeID = "B0B0";
    test::putInPhase(*dl, status, extended);
    dl->lngProgress = progress;
    dl->lngSize = size;
    state.downloads.add(dl, dl->Key);
}

// The transfers window of the multiple-windows mode with long names, at
// its least size and a large one, with and without its uploads list.
void classicTransfersScreens(ScreenSet& set) {
    AppState& state = set.state;
    // Every download row names this peer, so the peer column also holds a long name.
    state.users.add(std::make_shared<cUser>(cUser{"B0B0", kLongNames[1]}), "B0B0");
    // 312,000,000 of 734,003,200 bytes, about 42.5%.
    addDownload(state, std::string(kLongNames[0]) + ".zip", DL_Downloading, "", 312000000,
                734003200);
    // Size 0 and progress -1 mark a file whose size is not yet known while permission is asked.
    addDownload(state, std::string(kLongNames[3]) + ".mkv", DL_Downloading, "Asking Permission", -1,
                0);
    addDownload(state, "short.txt", DL_Complete, "", 2047, 2048);
    addDownload(state, std::string(kLongNames[2]) + ".flac", DL_Cancelled, "Cancelled by sender",
                5242879, 15728640);
    // Set before the window opens, so the uploads list is part of it.
    state.ShowUploads = true;
    set.shell.classicWindows().displayTransfersWindow();
    QPointer<ui::TransfersWindow> frm = set.shell.classicWindows().frmTransfers();
    // The timer is stopped and its handler run once by hand, so the rows are filled once and stay
    // as they are between shots.
    frm->timUpdate->stop();
    frm->timUpdate_Timer();
    // The upload row is added straight to lvUp. Cells 1, 2 and 5 take its status, percent and peer
    // name.
    frm->lvUp->addRow("R1", std::string(kLongNames[3]) + ".jpg", "photo.jpg", true);
    frm->lvUp->setCellText("R1", 1, "Uploading");
    frm->lvUp->setCellText("R1", 2, "45%");
    frm->lvUp->setCellText("R1", 5, kLongNames[1]);
    frm->setButtons();
    smallestAndLarge(*frm, QStringLiteral("transfers-window"), {1100, 760},
                     [&](const QString& name) { shot(set, name, *frm); });
    // Hidden for the second pair of pictures, then shown again so the window is left as it was.
    frm->toggleUploads();
    smallestAndLarge(*frm, QStringLiteral("transfers-window-uploads-hidden"), {1100, 760},
                     [&](const QString& name) { shot(set, name, *frm); });
    frm->toggleUploads();
    frm->close();
    settle();
    // Removes the downloads and the user added above, after the window is closed.
    state.downloads.clear();
    state.users.clear();
}

// The classic chat with a conversation that fills it, at its least size and
// a large one: the newest line stays in view.
void classicChatSizes(ScreenSet& set) {
    AppState& state = set.state;
    qel::typNodeInfo node;
    node.ID = "LIST-PEER";
    node.Name = kLongNames[2];
    node.sharingFiles = true;
    // The window is found again through state.chatWindows by the node's ID. The QPointer goes null
    // if the window is deleted.
    ui::openClassicChatWindow(state, node, {}).show();
    QPointer<ui::ClassicChatWindow> frm =
        dynamic_cast<ui::ClassicChatWindow*>(state.chatWindows.item("LIST-PEER").get());
    // Its ping timer is stopped, and the ping warning is turned on by hand below.
    frm->timPing->stop();
    // Twelve lines added with `true` and then one of the user's own with `false`, so the newest
    // line is last.
    for (int i = 1; i <= 12; ++i) {
        frm->addMessage(std::string(kLongNames[2]) + ": line " + std::to_string(i) +
                            " of a long conversation about the concert on Saturday",
                        true);
    }
    frm->addMessage(state.Name + ": and this is the newest line", false);
    frm->setPingWarningVisible(true);
    smallestAndLarge(*frm, QStringLiteral("chat-old"), {900, 700},
                     [&](const QString& name) { shot(set, name, *frm); });
    frm->close();
    settle();
}

// A cut name of the Explore list with the tool tip that shows it whole.
void cutNameWithTip(ScreenSet& set, ui::ExploreView& view) {
    // The help event is aimed at the centre of the first item, in viewport and global coordinates,
    // as a real hover would be.
    QListWidget& list = *view.lstFiles;
    const QRect item = list.visualItemRect(list.item(0));
    const QPoint at = item.center();
    QHelpEvent help(QEvent::ToolTip, at, list.viewport()->mapToGlobal(at));
    QApplication::sendEvent(list.viewport(), &help);
    settle();
    // Where the desktop puts a tool tip: just below and right of the pointer.
    const QPoint tipAt = list.viewport()->mapTo(&view, at) + QPoint(2, 16);
    // Qt's tool tip is a top-level widget of class QTipLabel. Each visible one is drawn over the
    // view at tipAt.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QTipLabel") && window->isVisible()) {
            set.shots.windowWithPopup(QStringLiteral("explore-cut-name-tip"), view, *window, tipAt);
        }
    }
    QToolTip::hideText();
    settle();
}

// The Explore list while a folder's listing is on its way.
void exploreListLoading(ScreenSet& set, ui::ExploreView& view) {
    using Image = ui::ExploreView::UserImage;
    // The list is replaced by a single "Loading" entry with the searching picture.
    view.lstFiles->clear();
    view.lstFiles->addEntry("Loading", view.imgUsers.picture(Image::imgSearching));
    shot(set, QStringLiteral("explore-list-loading"), view);
}

// The Explore view at its least size with long names in several scripts,
// users still "Loading", and a folder listed.
void exploreNamesScreens(ScreenSet& set) {
    // The refresh timer is stopped so the tree built here is not rebuilt.
    ui::ExploreView& view = set.shell.views().frmMain();
    set.shell.views().Display(view);
    view.timRefresh->stop();
    ui::KeyedTree& tree = *view.tvLeft;
    tree.clearNodes();
    tree.setEnabled(true);
    using Image = ui::ExploreView::UserImage;
    ui::KeyedTree::Node* root =
        tree.addNode(nullptr, QStringLiteral("r"), "Network", Image::imgNetwork);
    int k = 0;
    ui::KeyedTree::Node* opened = nullptr;
    // Each name becomes a user keyed user_L0 to user_L3 with a "Loading" child keyed "ph_" plus
    // that key. `opened` keeps the first user.
    for (const char* name : kLongNames) {
        const QString key = QStringLiteral("user_L%1").arg(k++);
        ui::KeyedTree::Node* user = tree.addNode(root, key, name, Image::imgUserSharing);
        tree.addNode(user, QStringLiteral("ph_") + key, "Loading", Image::imgSearching);
        opened = opened ? opened : user;
    }
    // Ann is not sharing and gets no placeholder.
    tree.addNode(root, QStringLiteral("user_ann"), "Ann", Image::imgUserNotSharing);
    // The first user's placeholder is swapped for two folders. Only the first of them gets its own
    // "Loading" child, keyed ph_F1.
    tree.removeSubnodes(opened);
    ui::KeyedTree::Node* folder =
        tree.addNode(opened, {}, "Fotos vom Sommerurlaub in Österreich", Image::imgFolder);
    tree.addNode(folder, QStringLiteral("ph_F1"), "Loading", Image::imgSearching);
    tree.addNode(opened, {}, "Музыка", Image::imgFolder);
    root->setExpanded(true);
    opened->setExpanded(true);
    tree.setCurrentItem(folder);
    view.lstFiles->clear();
    view.lstFiles->setEnabled(true);
    // Four long names as folders, then "a.txt" labelled File but drawn with the folder picture.
    for (const char* name : kLongNames) {
        view.lstFiles->addEntry(name, view.imgUsers.picture(Image::imgFolder),
                                QStringLiteral("Folder"));
    }
    view.lstFiles->addEntry("a.txt", view.imgUsers.picture(Image::imgFolder),
                            QStringLiteral("File"));
    // Resized by hand rather than through smallestAndLarge, so the tool tip picture is taken at
    // the least size in between.
    const QSize design = view.size();
    view.resize(view.minimumSize());
    shot(set, QStringLiteral("explore-long-names-smallest"), view);
    cutNameWithTip(set, view);
    view.resize(1100, 760);
    shot(set, QStringLiteral("explore-long-names-large"), view);
    // Back at its own size before the loading picture.
    view.resize(design);
    exploreListLoading(set, view);
    tree.clearNodes();
    view.lstFiles->clear();
    settle();
}

// The Sharing view over a home folder with long and nested names: at its
// least size, large, maximised, and while it searches the drives.
void sharingSizesScreens(ScreenSet& set) {
    // The paths are listed parent first, because mkdir makes one level at a time.
    test::TempFolder home;
    const std::string deep = "Music/Klassik und Jazz aus aller Welt/Live-Aufnahmen 1998";
    for (const std::string& path :
         {std::string("Music"), std::string("Music/Klassik und Jazz aus aller Welt"), deep,
          deep + "/Αθήνα", std::string("Документы"), std::string("写真")}) {
        ::mkdir(home.file(path).c_str(), 0700);
    }
    for (const char* file :
         {"Music/cover.jpg", "Music/Пётр Ильич Чайковский — Лебединое озеро.flac",
          "Music/東京の家族写真と夏休みのビデオ.mkv"}) {
        test::writeFile(home.file(file), "x");
    }
    // Points the home folder at the temporary one for the rest of this function.
    const ScopedHome fixtureHome(home.path());

    ui::ViewSwitcher& views = set.shell.views();
    ui::SharingView& view = views.frmShared();
    views.Display(view);
    set.state.sharedFolders.clear();
    // Only the deepest folder is shared, so Music and Klassik und Jazz lie above a shared folder.
    set.state.sharedFolders.add(home.file(deep), home.file(deep));
    view.showDrives();
    // The walk down to Music starts from the second child of the first top-level item.
    QTreeWidgetItem* node = view.tvLeft->topLevelItem(0)->child(1);
    // Each pass expands the node and steps into the child whose text matches. If none matches, the
    // next name is looked for in the same node.
    for (const QString& name :
         {QStringLiteral("Music"), QStringLiteral("Klassik und Jazz aus aller Welt"),
          QStringLiteral("Live-Aufnahmen 1998")}) {
        node->setExpanded(true);
        for (int i = 0; i < node->childCount(); ++i) {
            if (node->child(i)->text(0) == name) {
                node = node->child(i);
                break;
            }
        }
    }
    node->setExpanded(true);
    // The first child of the starting node is selected. Its click handler is called directly so
    // the file list fills.
    QTreeWidgetItem* music = view.tvLeft->topLevelItem(0)->child(1)->child(0);
    view.tvLeft->setCurrentItem(music);
    view.tvLeft_NodeClick(music);
    smallestAndLarge(view, QStringLiteral("sharing"), {1100, 760},
                     [&](const QString& name) { shot(set, name, view); });
    // Toggled twice: once for the maximised picture and once to restore.
    view.toggleMaximise();
    shot(set, QStringLiteral("sharing-largest"), view);
    view.toggleMaximise();

    // What the tree shows while the drives are read.
    view.lstFiles->clear();
    view.lstFiles->setEnabled(false);
    view.tvLeft->clear();
    view.tvLeft->setEnabled(false);
    // release() hands the item to the tree, which then owns it.
    auto searching = std::make_unique<QTreeWidgetItem>(QStringList{QStringLiteral("Searching")});
    searching->setIcon(0, view.comp.picture(QStringLiteral("find")));
    view.tvLeft->addTopLevelItem(searching.release());
    shot(set, QStringLiteral("sharing-searching"), view);

    // The tree is rebuilt with nothing shared, undoing the setup above.
    set.state.sharedFolders.clear();
    view.showDrives();
}

}  // namespace

// NewUI is saved and forced off so the classic windows are used, then restored for the two views.
void listScreens(ScreenSet& set) {
    AppState& state = set.state;
    const bool newUI = state.NewUI;
    state.NewUI = false;
    classicTransfersScreens(set);
    classicChatSizes(set);
    state.NewUI = newUI;
    exploreNamesScreens(set);
    sharingSizesScreens(set);
}

}  // namespace tornel::screens
