/*
 * Drives the single-window Transfers view, reached through a ViewSwitcher, over real download
 * records, while every question goes to a scripted prompt queue. The fixture stops the update
 * timer, so each test adds records with addDownload and calls updateLists itself. It then picks
 * rows by key with select and presses buttons by their position in imgBtn. Finally it checks the
 * prompts shown, the records' statuses, what the desktop was asked to open, the lists' rows and
 * the columns' geometry. A second fixture starts a peer node on loopback that shares a generated
 * file, so resume and delete run against a real transfer.
 */
#include "ui/views/transfers_view.h"
#include "support/download_phases.h"
#include "app/ui/download_records.h"
#include "app/ui/window_fixture.h"
#include "core/downloads/download_manager.h"
#include "core/network/node_bring_up.h"
#include "core/state/download.h"
#include "platform/desktop.h"
#include "qellib/qel.h"
#include "qellib/settings.h"
#include "support/file_contents.h"
#include "support/free_port.h"
#include "support/scripted_prompts.h"
#include "support/wait.h"
#include "ui/controls/middle_cut_delegate.h"

#include <QHeaderView>
#include <QScrollBar>

#include <numeric>

#include <sys/stat.h>

namespace tornel::test {
namespace {

// The real Transfers view with real download records and scripted prompts.
class TransfersViewTest : public WindowTest {
  protected:
    // Both members are built before this body runs, so the prompts reach the state after the view
    // switcher exists. From then on the view's questions are answered from prompts->answers and
    // recorded in prompts->shown.
    TransfersViewTest() {
        state.ui.prompts = prompts;
        view().timUpdate->stop();  // the tests refresh when they mean to
    }

    ui::TransfersView& view() { return views.frmTrans(); }

    // The record joins state.downloads at once but gets a list row only at the next updateLists,
    // so select must come after that call.
    std::shared_ptr<cDownload> addDownload(const std::string& key, int32_t status) {
        return addDownloadRecord(state, folder, key, status);
    }

    // Clearing first makes exactly the given keys selected, and an empty list leaves no selection.
    // Each key must already have a row.
    void select(std::initializer_list<const char*> keys) {
        view().lvDown->clearSelection();
        for (const char* key : keys) {
            view().lvDown->row(key)->setSelected(true);
        }
    }

    // The enabled buttons by tag, each also showing its enabled picture.
    QStringList enabledButtons() {
        QStringList on;
        for (ui::PictureBox* button : view().imgBtn) {
            const bool enabled = button->isEnabled();
            // A button's pictures sit one past its index in the image lists, so button 0 should
            // show picture 1 of imgBtns or imgDisabled. Comparing cacheKey checks that it is that
            // very pixmap, not just one that looks the same.
            const QPixmap expected =
                (enabled ? view().imgBtns : view().imgDisabled).picture(button->Index() + 1);
            EXPECT_EQ(button->Picture().cacheKey(), expected.cacheKey()) << button->Tag().data();
            if (enabled) {
                on << button->Tag();
            }
        }
        // Sorting makes the result independent of button order; every expected list in these tests
        // is written alphabetically.
        on.sort();
        return on;
    }

    // Builds an upload row keyed by reqID, with the status text in column 1 that the buttons and
    // Clear judge the upload by.
    void addUploadRow(const std::string& reqID, const std::string& status) {
        view().lvUp->addRow(reqID, reqID + ".txt", reqID + ".txt", true);
        view().lvUp->setCellText(reqID, 1, status);
        view().lvUp->setTag(reqID, reqID);
    }

    // Runs the same handler a press of the button at that index runs, with no mouse event.
    void click(int index) { view().imgBtn_Click(index); }

    std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
    ui::ViewSwitcher views{state, context, core};
};

// Button indices as imgBtn_Click takes them, in imgBtn order.
enum { Status, Stop, File, Folder, Delete, Clear, Chat, Resume };

TEST_F(TransfersViewTest, ButtonsFollowTheSelectedDownloads) {
    struct Case {
        const char* name;
        std::vector<int32_t> downloads;  // keys "D0", "D1", ...
        std::initializer_list<const char*> selected;
        const char* uploadStatus;  // one upload row with this status, or none
        QStringList enabled;
    };
    // Each case names the downloads to add, the rows to select, an optional upload status and the
    // buttons expected on. With no rows, an upload reading "Routing failed" turns on clear while
    // "Re-routing" leaves everything off. Chat comes only with a single selected row, and resume
    // only with a single cancelled one.
    const std::vector<Case> cases{
        {"no rows", {}, {}, nullptr, {}},
        {"no rows, a finished upload", {}, {}, "Routing failed", {"clear"}},
        {"no rows, a running upload", {}, {}, "Re-routing", {}},
        {"rows, nothing selected", {DL_Downloading, DL_Pending}, {}, nullptr, {"clear"}},
        {"one complete and one cancelled",
         {DL_Complete, DL_Cancelled},
         {"D0", "D1"},
         nullptr,
         {"clear", "delete", "file", "folder"}},
        {"one cancelled",
         {DL_Cancelled},
         {"D0"},
         nullptr,
         {"chat", "clear", "delete", "file", "folder", "resume"}},
        {"one starting", {DL_Starting}, {"D0"}, nullptr, {"chat", "stop"}},
        {"one downloading", {DL_Downloading}, {"D0"}, "Uploading", {"chat", "status", "stop"}},
        {"pending and downloading",
         {DL_Pending, DL_Downloading},
         {"D0", "D1"},
         "Complete",
         {"clear", "status", "stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Records and both lists are emptied for each case, so no row from an earlier case can be
        // selected or counted.
        state.downloads.clear();
        view().lvDown->clear();
        view().lvUp->clear();
        for (size_t i = 0; i < c.downloads.size(); ++i) {
            addDownload("D" + std::to_string(i), c.downloads[i]);
        }
        // This first refresh creates the download rows that select needs. The upload row and the
        // selection come after it, and the second refresh recomputes the buttons with both in
        // place.
        view().updateLists();
        if (c.uploadStatus) {
            addUploadRow("U", c.uploadStatus);
        }
        select(c.selected);
        view().updateLists();
        EXPECT_EQ(enabledButtons(), c.enabled);
        view().lvUp->clear();
    }
}

TEST_F(TransfersViewTest, ASelectedRowWhoseDownloadLeftDisablesTheSelectionButtons) {
    addDownload("A", DL_Complete);
    addDownload("B", DL_Complete);
    view().updateLists();
    select({"A", "B"});
    // Row B stays on screen and selected though its record is gone. setButtons alone, with no list
    // refresh, must then turn off every button, even those the complete A would allow.
    state.downloads.remove("B");
    view().setButtons();
    EXPECT_EQ(enabledButtons(), QStringList{});
}

TEST_F(TransfersViewTest, StopAsksWithEveryNameAndCancelsOnlyWhatStillRuns) {
    const auto first = addDownload("first", DL_Pending);
    const auto second = addDownload("second", DL_Starting);
    view().updateLists();
    select({"first", "second"});
    // Runs while the question is open: the first download finishes before the answer comes, so Yes
    // must cancel only the second, which still runs.
    prompts->whileOpen = [&] { test::putInPhase(*first, DL_Complete); };
    prompts->answers.push_back(PromptAnswer::Yes);
    click(Stop);
    ASSERT_EQ(prompts->shown.size(), 1u);
    // The question still names both selected files, joined by carriage returns, though one
    // finished while it was open.
    EXPECT_EQ(prompts->shown[0].text,
              "Are you sure you want to stop downloading: \r\rfirst.mp3\rsecond.mp3");
    EXPECT_EQ(prompts->shown[0].title, "Cancel");
    EXPECT_EQ(prompts->shown[0].icon, PromptIcon::Question);
    EXPECT_EQ(first->Status(), DL_Complete);
    EXPECT_EQ(second->Status(), DL_Cancelled);

    // Answered No, nothing changes.
    const auto third = addDownload("third", DL_Pending);
    view().updateLists();
    select({"third"});
    // No answer is queued for this question, and the pending record must stay as it was.
    click(Stop);
    EXPECT_EQ(third->Status(), DL_Pending);
}

TEST_F(TransfersViewTest, StatusOpenAndDeleteActOnTheSelectedDownloads) {
    const auto running = addDownload("running", DL_Downloading);
    const auto done = addDownload("done", DL_Complete);
    // The file is written and recorded as this download's own, so Delete has a file of its making
    // to remove.
    writeFile(done->localPath, "bytes");
    done->madeFile = test::madeFileAt(done->localPath);
    view().updateLists();

    select({"running"});
    click(Status);
    // shown gets one entry per show call, so a single true means Status showed the window once.
    EXPECT_EQ(static_cast<RecordingStatusWindow&>(*running->statusWindow).shown,
              std::vector<bool>{true});

    platform::ScopedDesktopRecorder desktop;
    select({"done"});
    click(File);
    click(Folder);
    // File opens the download's own path and Folder opens the folder holding it, in the order
    // pressed.
    EXPECT_EQ(desktop.opened(), (std::vector<std::string>{done->localPath, folder.path()}));

    prompts->answers.push_back(PromptAnswer::Yes);
    click(Delete);
    EXPECT_EQ(prompts->shown.back().text, "Are you sure you wish to delete: \r\rdone.mp3");
    EXPECT_EQ(prompts->shown.back().title, "Delete");
    EXPECT_EQ(prompts->shown.back().icon, PromptIcon::Exclamation);
    // Delete removes the file, the record and the row, and leaves the unselected running download
    // alone.
    EXPECT_FALSE(platform::isRegularFile(done->localPath));
    EXPECT_FALSE(state.downloads.exists("done"));
    EXPECT_FALSE(view().lvDown->rowExists("done"));
    EXPECT_TRUE(state.downloads.exists("running"));
}

TEST_F(TransfersViewTest, DeletingAStoppedDownloadRemovesItsPartialNeverAFileOfItsName) {
    const auto stopped = addDownload("stopped", DL_Cancelled);
    writeFile(stopped->localPath, "the user's own");
    // claimNew registers a partial for this record, keyed by its node, its remote path and a size
    // of 100, and returns where it lies. The user's file at localPath only shares the download's
    // name.
    const std::string partial =
        state.partials.claimNew(stopped, PartialOrigin{stopped->nodeID, stopped->remotePath, 100});
    writeFile(partial, "partial bytes");
    view().updateLists();
    select({"stopped"});
    prompts->answers.push_back(PromptAnswer::Yes);
    click(Delete);
    EXPECT_FALSE(platform::isRegularFile(partial));
    // Only the partial may go, because the file already at the local path was never written by the
    // download.
    EXPECT_EQ(readFile(stopped->localPath), "the user's own");
    EXPECT_FALSE(state.downloads.exists("stopped"));
}

TEST_F(TransfersViewTest, DoubleClickOpensAFinishedDownloadAndShowsTheStatusOfAnother) {
    const auto cancelled = addDownload("cancelled", DL_Cancelled);
    const auto pending = addDownload("pending", DL_Pending);
    view().updateLists();
    platform::ScopedDesktopRecorder desktop;
    // Double-click acts on the current item, so each row is made current first. A cancelled
    // download is opened like a finished one, while a pending one shows its status.
    view().lvDown->setCurrentItem(view().lvDown->row("cancelled"));
    view().lvDown_DblClick();
    EXPECT_EQ(desktop.opened(), std::vector<std::string>{cancelled->localPath});
    view().lvDown->setCurrentItem(view().lvDown->row("pending"));
    view().lvDown_DblClick();
    EXPECT_EQ(static_cast<RecordingStatusWindow&>(*pending->statusWindow).shown,
              std::vector<bool>{true});
}

TEST_F(TransfersViewTest, ClearTakesOnlyFinishedTransfers) {
    // Clear runs here with a live session on a free port, which is shut down at the end.
    state.qelSession = std::make_shared<qel::cQEL>();
    state.qelSession->Initialise("Own", freePort());
    addDownload("complete", DL_Complete);
    addDownload("cancelled", DL_Cancelled);
    addDownload("running", DL_Downloading);
    view().updateLists();
    select({"running"});
    // Complete, Cancelled and Routing failed uploads count as finished and go; Uploading,
    // Re-routing and an empty status stay. The selected running download stays too, so the
    // selection does not limit what Clear takes.
    for (const char* status :
         {"Complete", "Uploading", "Cancelled", "Re-routing", "", "Routing failed"}) {
        addUploadRow(std::string("U-") + status, status);
    }
    click(Clear);
    EXPECT_EQ(view().lvDown->keys(), std::vector<std::string>{"running"});
    EXPECT_EQ(state.downloads.count(), 1u);
    EXPECT_EQ(view().lvUp->keys(), (std::vector<std::string>{"U-", "U-Re-routing", "U-Uploading"}));
    state.qelSession->shutDown();
}

TEST_F(TransfersViewTest, ListsShareTheHeightBelowTheButtons) {
    views.Display(view());
    // The download list takes 60 % of the height below the buttons' 950 units. The upload list
    // starts 165 under it and ends 165 above the bottom. With an inner height of 4950, that is a
    // download list 2400 high and an upload list from 3515 to 4785, within 15.
    view().setHeight(view().Height() + 1500);
    const double inner = view().ScaleHeight();
    EXPECT_NEAR(view().lvDown->Height(), (inner - 950) * 0.6, 15);
    EXPECT_NEAR(view().lvUp->Top(), 950 + view().lvDown->Height() + 165, 15);
    EXPECT_NEAR(view().lvUp->Height(), inner - view().lvUp->Top() - 165, 15);
    EXPECT_NEAR(view().lvDown->Width(), view().ScaleWidth() - 330, 15);
    EXPECT_EQ(view().lvUp->Width(), view().lvDown->Width());
}

// Column widths of `list`.
std::vector<int> columnWidths(const QTreeWidget& list) {
    // One entry per column, in column order, starting with the file column 0.
    std::vector<int> widths;
    for (int column = 0; column < list.columnCount(); ++column) {
        widths.push_back(list.columnWidth(column));
    }
    return widths;
}

TEST_F(TransfersViewTest, TheColumnsFillTheListAndStopGrowingOnceTheirTextsAreWhole) {
    views.Display(view());
    for (int i = 0; i < 25; ++i) {
        // Rows alternate between two statuses. The two long texts set below are wider than
        // anything else in their columns.
        addDownload("dl" + std::to_string(i), i % 2 ? DL_Cancelled : DL_Downloading);
    }
    view().updateLists();
    view().lvDown->setCellText("dl1", 1, "Cancelled by sender");
    view().lvDown->setCellText("dl2", 5, "Bartholomew Fitzgerald-Montgomery of the Western Isles");
    const QTreeWidget& list = *view().lvDown;
    const auto othersWidth = [&] {
        const std::vector<int> widths = columnWidths(list);
        // Sum of every column except the file name in column 0.
        return std::accumulate(widths.begin() + 1, widths.end(), 0);
    };
    // Smallest: the columns share the list's width, with no blank header.
    view().resize(view().minimumSize());
    QApplication::processEvents();
    const int smallRoom = list.viewport()->width();
    // At the least size the columns sum exactly to the viewport width, leaving no blank header at
    // the end and nothing spilling past it.
    EXPECT_EQ(list.columnWidth(0) + othersWidth(), smallRoom) << "no blank header";
    const int smallOthers = othersWidth();
    // Large: the others reach their texts' widths and stop; the file takes the rest.
    view().resize(1400, 760);
    QApplication::processEvents();
    const std::vector<int> wider = columnWidths(list);
    // At 1400 wide, the peer column has room for its whole text.
    EXPECT_GE(list.columnWidth(5), list.fontMetrics().horizontalAdvance(QStringLiteral(
                                       "Bartholomew Fitzgerald-Montgomery of the Western Isles")));
    // Narrowing to 1100 may cost only the outer columns. Every column between the first and the
    // last keeps its 1400 width, and all columns still sum to the viewport with no horizontal
    // scroll bar.
    view().resize(1100, 760);
    QApplication::processEvents();
    EXPECT_GT(othersWidth(), smallOthers);
    const int largeRoom = list.viewport()->width();
    EXPECT_EQ(list.columnWidth(0) + othersWidth(), largeRoom);
    for (int column = 1; column + 1 < list.columnCount(); ++column) {
        EXPECT_EQ(wider[size_t(column)], list.columnWidth(column))
            << "column " << column << " keeps its width once it has room";
    }
    EXPECT_FALSE(list.horizontalScrollBar()->isVisible());
}

// Long file names from a peer with a long name, at the view's own size and
// at its least: the values show whole, the names keep their design share
// (3200 twips) where the room allows and are cut in the middle, and the
// peer's name gives way first.
TEST_F(TransfersViewTest, LongNamesKeepTheirShareBeforeThePeersNameAndAreCutInTheMiddle) {
    views.Display(view());
    const std::vector<std::string> names{"concert-recording-main-stage-2026.mkv",
                                         "concert-recording-main-stage-2026 (2).mkv",
                                         "Große Datei mit allen Fotos vom Sommerfest – Teil 1.zip"};
    for (size_t i = 0; i < names.size(); ++i) {
        addDownload("long" + std::to_string(i), DL_Downloading)->remotePath = "\\" + names[i];
    }
    view().updateLists();
    const std::string peer = "Bartholomew Fitzgerald-Montgomery of the Western Isles";
    for (size_t i = 0; i < names.size(); ++i) {
        view().lvDown->setCellText("long" + std::to_string(i), 5, peer);
    }
    const ui::KeyedListView& list = *view().lvDown;
    // Only the file column cuts its text in the middle; the peer column does not use that
    // delegate.
    EXPECT_TRUE(dynamic_cast<ui::MiddleCutDelegate*>(list.itemDelegateForColumn(0)));
    EXPECT_FALSE(dynamic_cast<ui::MiddleCutDelegate*>(list.itemDelegateForColumn(5)));
    const QFontMetrics metrics = list.fontMetrics();
    // The design share is 3200 twips in pixels, and nameStart is the width of ten x characters,
    // the least a file name is expected to keep.
    const int designShare = ui::twipsToPixels(3200);
    const int nameStart = metrics.horizontalAdvance(QString(10, u'x'));
    struct Case {
        const char* size;
        QSize window;
        bool shareFits;
    };
    // At the view's own size the file column must get its design share. At the least size only
    // nameStart is required, and the peer column must then fall below it.
    const Case cases[] = {{"design", view().size(), true}, {"least", view().minimumSize(), false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        view().resize(c.window);
        QApplication::processEvents();
        const std::vector<int> widths = columnWidths(list);
        for (int column = 1; column <= 4; ++column) {
            for (const std::string& key : list.keys()) {
                const QString value = QString::fromStdString(list.cellText(key, column));
                // Strictly wider, so columns 1 to 4 never cut their values at either size.
                EXPECT_GT(widths[size_t(column)], metrics.horizontalAdvance(value))
                    << "column " << column << " shows " << value.toStdString() << " whole";
            }
        }
        EXPECT_GE(widths[0], c.shareFits ? designShare : nameStart);
        EXPECT_LE(widths[5], widths[0]) << "the peer's name gives way first";
        if (!c.shareFits) {
            EXPECT_LT(widths[5], nameStart);
        }
    }
}

TEST_F(TransfersViewTest, ColumnsStandStillWhileValuesChangeWidenForALongerTextAndShrinkBack) {
    views.Display(view());
    // A download of "a.txt" ended for `reason`, at the progress of `from`.
    const auto endedAs = [&](const std::string& key, const std::string& reason, const cDownload& from) {
        // Copying the size and progress of `from` makes the new row differ from the old one only
        // in its status text.
        const auto ended = addDownload(key, DL_Pending);
        ended->remotePath = "\\a.txt";
        ended->lngSize = from.lngSize;
        ended->lngProgress = from.lngProgress;
        test::putInPhase(*ended, DL_Cancelled, reason);
        return ended;
    };
    const auto dl = addDownload("moving", DL_Pending);
    dl->remotePath = "\\a.txt";
    test::putInPhase(*dl, DL_Downloading);
    // Every later progress value lies within this size.
    dl->lngSize = 734003200;
    view().updateLists();
    QApplication::processEvents();
    const std::vector<int> before = columnWidths(*view().lvDown);
    // Progress and speed change within the widths.
    for (int tick = 1; tick <= 4; ++tick) {
        // Progress runs 409000000, 506000000, 603000000 and 700000000, and the chunk is 2182500
        // times the tick. The texts change, yet they must fit the widths set before the first
        // tick.
        dl->lngProgress = 312000000 + 97000000 * tick;
        dl->lngThisChunk = 1500 * 15 * 97 * tick;
        view().updateLists();
        QApplication::processEvents();
        EXPECT_EQ(columnWidths(*view().lvDown), before) << "at " << tick;
    }
    // A status longer than any before widens its column, at the file's cost.
    const std::string longReason = "Cancelled by sender, who removed the folder";
    test::putInPhase(*dl, DL_Cancelled, longReason);
    view().updateLists();
    QApplication::processEvents();
    const std::vector<int> after = columnWidths(*view().lvDown);
    // The long reason widens the status column, and the file column gives up the room.
    EXPECT_GT(after[1], before[1]);
    EXPECT_LT(after[0], before[0]);
    // Once it is gone, the column gives its width back; it comes again with it.
    removeDownload(state, *dl, view().lvDown);
    // A "Busy" row with the same size and progress keeps the other columns comparable while the
    // status text is short.
    const auto shorter = endedAs("shorter", "Busy", *dl);
    view().updateLists();
    QApplication::processEvents();
    EXPECT_LT(columnWidths(*view().lvDown)[1], after[1]);
    EXPECT_GT(columnWidths(*view().lvDown)[0], after[0]);
    removeDownload(state, *shorter, view().lvDown);
    const auto again = endedAs("again", longReason, *dl);
    view().updateLists();
    QApplication::processEvents();
    // The same long reason brings back exactly the earlier widths, so the widths follow the texts
    // shown rather than earlier changes.
    ASSERT_EQ(columnWidths(*view().lvDown), after);
    // Many rows of the same texts bring a scroll bar: no column moves (the
    // last one gives the bar its room).
    for (int i = 0; i < 30; ++i) {
        // Thirty complete rows with a short name, enough to need a vertical scroll bar.
        const auto more = addDownload("more" + std::to_string(i), DL_Complete);
        more->remotePath = "\\b.txt";
    }
    view().updateLists();
    // The bar may appear only after layout runs, so the test waits for it instead of checking
    // once.
    EXPECT_TRUE(waitUntil([&] { return view().lvDown->verticalScrollBar()->isVisible(); }, 5000));
    QApplication::processEvents();
    std::vector<int> scrolled = columnWidths(*view().lvDown);
    EXPECT_EQ(std::vector<int>(scrolled.begin(), scrolled.end() - 1),
              std::vector<int>(after.begin(), after.end() - 1));
    // Once the long status's row leaves, the column gives the width back.
    removeDownload(state, *again, view().lvDown);
    QApplication::processEvents();
    EXPECT_LT(columnWidths(*view().lvDown)[1], after[1]);
    EXPECT_GT(columnWidths(*view().lvDown)[0], after[0]);
}

// A peer node on loopback sharing a file, and the program's own node.
class TransfersWithPeerTest : public TransfersViewTest {
  protected:
    // Sets up the peer's shared folder and file, starts the peer listening on peerPort, then
    // starts the program's own node and connects it to the peer. A non-empty Connect result is
    // taken as success.
    TransfersWithPeerTest() {
        ::mkdir(folder.file("share").c_str(), 0700);
        // 300000 bytes of letters stepping by 7 through the alphabet (a, h, o, v, ...), so a block
        // written at the wrong offset shows up in a byte compare.
        for (int i = 0; i < 300000; ++i) {
            content += char('a' + (i * 7) % 26);
        }
        writeFile(folder.file("share/big.bin"), content);
        qel::cSettings settings;
        settings.SaveSetting("nodeID", std::string("PEER-NODE"));
        settings.SaveSetting("Timeout", int64_t{2000});
        settings.SaveSetting("filePacket", int64_t{1});  // KiB: a download takes many blocks
        peer.Initialise("Peer", peerPort, qel::role_Peer, "PEER", folder.file("share"),
                        settings.getXML());
        peer.Listen();
        // The own node's ID differs from PEER-NODE, the ID the downloads name as their source.
        state.NodeGUID = "OWN-NODE";
        state.Timeout = 2000;
        state.Port = freePort();
        initNetwork(state);
        EXPECT_FALSE(state.qelSession->Connect("127.0.0.1:" + std::to_string(peerPort)).empty());
    }
    // Both nodes stop at the end of each test, the peer first.
    ~TransfersWithPeerTest() override {
        peer.shutDown();
        state.qelSession->shutDown();
    }

    std::string content;
    // Initialised before the constructor body runs, so Initialise and Connect use the same port.
    int peerPort = freePort();
    qel::cQEL peer;
};

TEST_F(TransfersWithPeerTest, ResumeCompletesTheStoppedDownloadByteForByte) {
    // The record says 99999 bytes arrived, while the claimed partial holds the first 100000 bytes.
    // Whatever offset resume picks, the finished file must match content byte for byte.
    const auto stopped = addDownload("stopped", DL_Cancelled);
    stopped->remotePath = "\\big.bin";
    stopped->nodeID = "PEER-NODE";
    stopped->localPath = folder.file("big.bin");
    stopped->lngProgress = 99999;
    stopped->lngSize = int64_t(content.size());
    writeFile(
        state.partials.claimNew(stopped, PartialOrigin{"PEER-NODE", "\\big.bin", stopped->lngSize}),
        content.substr(0, 100000));
    view().updateLists();
    select({"stopped"});
    click(Resume);

    // Resume takes the stopped row away at once and leaves one record, the new download.
    EXPECT_FALSE(view().lvDown->rowExists("stopped"));
    ASSERT_EQ(state.downloads.count(), 1u);
    const std::shared_ptr<cDownload> resumed = state.downloads.item(1);
    ASSERT_TRUE(waitUntil([&] { return resumed->Status() == DL_Complete; }));
    EXPECT_EQ(readFile(folder.file("big.bin")), content);
    view().updateLists();
    EXPECT_EQ(view().lvDown->keys(), std::vector<std::string>{resumed->Key});
    EXPECT_EQ(view().lvDown->cellText(resumed->Key, 1), "Complete");
}

TEST_F(TransfersWithPeerTest, DeletingAStoppedDownloadLeavesThePartialARunningOneWrites) {
    ::mkdir(folder.file("share/other").c_str(), 0700);
    // The reversed bytes have the same length but different content, so the final compare shows
    // which source filled the file.
    const std::string other(content.rbegin(), content.rend());  // another file of the same name
    writeFile(folder.file("share/other/big.bin"), other);
    // Waits until more than `bytes` are present or the download ends, with any status from
    // DL_Complete up counting as ended.
    const auto holds = [](const std::shared_ptr<cDownload>& dl, int64_t bytes) {
        return waitUntil([&] { return dl->bytesPresent() > bytes || dl->Status() >= DL_Complete; });
    };
    // Both downloads target the same local path. The first is cancelled partway so its partial
    // stays behind while the second writes its own.
    downloadFile(state, "\\big.bin", folder.file("big.bin"), "PEER-NODE");
    const std::shared_ptr<cDownload> stopped = state.downloads.item(1);
    ASSERT_TRUE(holds(stopped, 50000));
    stopped->cancelOp();
    downloadFile(state, "\\other\\big.bin", folder.file("big.bin"), "PEER-NODE");
    const std::shared_ptr<cDownload> running = state.downloads.item(2);
    ASSERT_TRUE(holds(running, 50000));
    ASSERT_EQ(running->Status(), DL_Downloading);

    view().updateLists();
    select({stopped->Key.c_str()});
    prompts->answers.push_back(PromptAnswer::Yes);
    // Deleting the stopped record may remove only its own partial. The running download must still
    // complete and hold the other file's bytes.
    click(Delete);
    EXPECT_FALSE(state.downloads.exists(stopped->Key));
    ASSERT_TRUE(waitUntil([&] { return running->Status() >= DL_Complete; }));
    EXPECT_EQ(running->Status(), DL_Complete);
    EXPECT_TRUE(readFile(running->localPath) == other);
}

}  // namespace
}  // namespace tornel::test
