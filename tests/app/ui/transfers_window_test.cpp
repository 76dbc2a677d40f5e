/*
 * Drives the Transfers window of the multiple-windows mode, opened through a ClassicWindowSet with
 * NewUI off, over real download records and scripted prompts. frm opens the window on first use
 * and stops its timer, so refresh runs the timer handler and setButtons by hand. select makes a
 * row current and calls the click handler as a user click does, and press triggers a toolbar
 * action. The tests check which toolbar buttons are on, what each command does, the uploads list's
 * toggle and layout, the header captions, and the size saved when the window closes.
 */
#include "ui/classic/transfers_window.h"
#include "app/ui/download_records.h"
#include "app/ui/window_fixture.h"
#include "core/state/download.h"
#include "platform/desktop.h"
#include "qellib/qel.h"
#include "support/file_contents.h"
#include "support/free_port.h"
#include "support/scripted_prompts.h"
#include "support/wait.h"
#include "ui/classic/classic_window_set.h"
#include "ui/skinned/window_section.h"

#include <QPointer>

namespace tornel::test {
namespace {

// The transfers window of the multiple-windows mode over real download
// records, opened through its set as the program opens it.
class TransfersWindowTest : public WindowTest {
  protected:
    TransfersWindowTest() {
        state.ui.prompts = prompts;
        state.NewUI = false;
    }
    // Only tests that start a session need it shut down.
    ~TransfersWindowTest() override {
        if (state.qelSession) {
            state.qelSession->shutDown();
        }
    }

    // The set drops the window once it is closed and deleted, so a later call opens a fresh one
    // and stops that one's timer too.
    ui::TransfersWindow& frm() {
        if (!windows.frmTransfers()) {
            windows.displayTransfersWindow();
            windows.frmTransfers()->timUpdate->stop();  // the tests refresh when they mean to
        }
        return *windows.frmTransfers();
    }

    std::shared_ptr<cDownload> addDownload(const std::string& key, int32_t status) {
        return addDownloadRecord(state, folder, key, status);
    }
    void addUploadRow(const std::string& reqID, const std::string& status) {
        frm().lvUp->addRow(reqID, reqID + ".txt", reqID + ".txt", true);
        frm().lvUp->setCellText(reqID, 1, status);
        frm().lvUp->setTag(reqID, reqID);
    }
    void refresh() {
        // The timer handler fills the lists, and setButtons then recomputes the toolbar from them.
        frm().timUpdate_Timer();
        frm().setButtons();
    }
    void select(const std::string& key) {
        // The click handler is called by hand because setCurrentItem fires no click.
        frm().lvDown->setCurrentItem(frm().lvDown->row(key));
        frm().lvDown_Click();
    }
    // The enabled buttons, sorted.
    std::vector<std::string> enabledButtons() {
        std::vector<std::string> on;
        // The keys are in alphabetical order, so the result comes out sorted; buttons outside this
        // list are not checked.
        for (const char* key : {"clear", "delete", "file", "folder", "status", "stop"}) {
            if (frm().tbMain->isButtonEnabled(key)) {
                on.push_back(key);
            }
        }
        return on;
    }
    void press(const char* key) { frm().tbMain->button(key)->trigger(); }

    std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
    ui::ClassicWindowSet windows{state, context, core};
};

TEST_F(TransfersWindowTest, ButtonsFollowTheSelectedDownloadsState) {
    EXPECT_EQ(frm().windowTitle(), "Transfers");
    // A fresh window has nothing to act on, yet even an upload that is still running turns on
    // clear.
    EXPECT_TRUE(enabledButtons().empty());
    addUploadRow("U1", "Uploading");
    frm().setButtons();
    EXPECT_EQ(enabledButtons(), std::vector<std::string>{"clear"});

    // Each status is paired with the buttons a lone selected row of it should turn on. Clear stays
    // on throughout, and a starting download offers no status.
    const std::vector<std::pair<int32_t, std::vector<std::string>>> table{
        {DL_Pending, {"clear", "status", "stop"}},
        {DL_Starting, {"clear", "stop"}},
        {DL_Downloading, {"clear", "status", "stop"}},
        {DL_Complete, {"clear", "delete", "file", "folder"}},
        {DL_Cancelled, {"clear", "delete", "file", "folder"}},
    };
    for (const auto& [status, expected] : table) {
        // All records are added before the single refresh, keyed by their status number, so each
        // selection sees the same list.
        addDownload("dl" + std::to_string(status), status);
    }
    refresh();
    for (const auto& [status, expected] : table) {
        select("dl" + std::to_string(status));
        EXPECT_EQ(enabledButtons(), expected) << "state " << status;
    }
}

TEST_F(TransfersWindowTest, WithNoRowSelectedOnlyClearIsOffered) {
    addDownload("running", DL_Downloading);
    refresh();
    // What the focus does to a list: a current row that nobody selected.
    QTreeWidget& list = *frm().lvDown;
    // NoUpdate makes the row current without selecting it.
    list.selectionModel()->setCurrentIndex(list.model()->index(0, 0),
                                           QItemSelectionModel::NoUpdate);
    ASSERT_NE(list.currentItem(), nullptr);
    refresh();
    // The buttons follow the selection, not the current row, and Stop asks nothing when no row is
    // selected.
    EXPECT_EQ(enabledButtons(), std::vector<std::string>{"clear"});
    frm().tbMain_ButtonClick(QStringLiteral("stop"));
    EXPECT_TRUE(prompts->shown.empty()) << "no question about a file nobody picked";

    list.currentItem()->setSelected(true);  // the user's own pick
    // There is no refresh in between, so the toolbar follows selection changes on its own.
    EXPECT_EQ(enabledButtons(), (std::vector<std::string>{"clear", "status", "stop"}));
    list.clearSelection();
    EXPECT_EQ(enabledButtons(), std::vector<std::string>{"clear"});
}

TEST_F(TransfersWindowTest, TheCommandsActOnTheSelectedDownload) {
    const auto running = addDownload("running", DL_Downloading);
    const auto done = addDownload("done", DL_Complete);
    const auto gone = addDownload("gone", DL_Cancelled);
    writeFile(done->localPath, "bytes");
    done->madeFile = test::madeFileAt(done->localPath);
    refresh();

    select("running");
    press("status");
    EXPECT_EQ(static_cast<RecordingStatusWindow&>(*running->statusWindow).shown,
              std::vector<bool>{true});
    // No is queued, so the download keeps running; the single-file question quotes the name.
    prompts->answers.push_back(PromptAnswer::No);
    press("stop");
    EXPECT_EQ(prompts->shown.back().text, "Are you sure you want to cancel \"running.mp3\"?");
    EXPECT_EQ(running->Status(), DL_Downloading);

    platform::ScopedDesktopRecorder desktop;
    select("done");
    press("file");
    press("folder");
    // Double-clicking the finished row opens its file again, the third open recorded.
    frm().lvDown_DblClick();
    EXPECT_EQ(desktop.opened(),
              (std::vector<std::string>{done->localPath, folder.path(), done->localPath}));

    prompts->answers.push_back(PromptAnswer::Yes);
    press("delete");
    EXPECT_EQ(prompts->shown.back().text, "Are you sure you wish to delete \"done.mp3\"?");
    EXPECT_EQ(prompts->shown.back().title, "Delete");
    EXPECT_EQ(prompts->shown.back().icon, PromptIcon::Exclamation);
    EXPECT_FALSE(platform::isRegularFile(done->localPath));
    EXPECT_FALSE(state.downloads.exists("done"));

    // A file that is not there any more: the row and the record still go.
    prompts->answers.push_back(PromptAnswer::Yes);
    // gone is cancelled and has no file on disk. Delete still asks and removes the record, leaving
    // only the running row.
    select("gone");
    press("delete");
    EXPECT_EQ(prompts->shown.back().text, "Are you sure you wish to delete \"gone.mp3\"?");
    EXPECT_FALSE(state.downloads.exists("gone"));
    EXPECT_EQ(frm().lvDown->keys(), std::vector<std::string>{"running"});
}

TEST_F(TransfersWindowTest, DeletingAStoppedDownloadRemovesItsPartialNeverAFileOfItsName) {
    const auto stopped = addDownload("stopped", DL_Cancelled);
    writeFile(stopped->localPath, "the user's own");
    // The partial claimed here is the only file delete may remove; the user's file at localPath
    // stays.
    const std::string partial =
        state.partials.claimNew(stopped, PartialOrigin{stopped->nodeID, stopped->remotePath, 100});
    writeFile(partial, "partial bytes");
    refresh();
    select("stopped");
    prompts->answers.push_back(PromptAnswer::Yes);
    press("delete");
    EXPECT_FALSE(platform::isRegularFile(partial));
    EXPECT_EQ(readFile(stopped->localPath), "the user's own");
    EXPECT_FALSE(state.downloads.exists("stopped"));
}

TEST_F(TransfersWindowTest, ClearTakesOnlyFinishedTransfers) {
    // Complete and cancelled downloads go, and pending and running ones stay whatever is selected.
    // Of the uploads, only Uploading, Re-routing and the empty status stay.
    state.qelSession = std::make_shared<qel::cQEL>();
    state.qelSession->Initialise("Own", freePort());
    addDownload("complete", DL_Complete);
    addDownload("cancelled", DL_Cancelled);
    addDownload("pending", DL_Pending);
    addDownload("running", DL_Downloading);
    refresh();
    select("running");
    for (const char* status :
         {"Complete", "Uploading", "Cancelled", "Re-routing", "", "Routing failed"}) {
        addUploadRow(std::string("U-") + status, status);
    }
    press("clear");
    EXPECT_EQ(frm().lvDown->keys(), (std::vector<std::string>{"pending", "running"}));
    EXPECT_EQ(state.downloads.count(), 2U);
    EXPECT_EQ(frm().lvUp->keys(), (std::vector<std::string>{"U-", "U-Re-routing", "U-Uploading"}));
}

TEST_F(TransfersWindowTest, TheUploadsListHidesAndShowsAndTheChoiceIsKept) {
    // Uploads start hidden, so the window opens with ulHide showing and the download list reaching
    // to 800 above the bottom.
    state.ShowUploads = false;
    ui::TransfersWindow& window = frm();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.lvUp->isHidden());
    EXPECT_FALSE(window.ulHide->isHidden());
    // The download list's left edge is the margin M that the layout uses below and between the
    // lists.
    const double M = window.lvDown->Left();
    EXPECT_DOUBLE_EQ(window.lvDown->Height(), window.ScaleHeight() - window.lvDown->Top() - 800);
    EXPECT_DOUBLE_EQ(window.picUL->Top(), window.lvDown->Top() + window.lvDown->Height() + M);
    EXPECT_EQ(window.lblUL->toolTip(), "Show Uploads");

    // Showing uploads saves the choice to state and splits the room. The download list takes 60 %
    // of the height below its top, and the upload list starts M+200 below it and ends 3M above the
    // bottom. With ScaleHeight 5000, top 1000 and M 100, that gives a download list 2400 high and
    // an upload list from 3700 to 4700.
    click(window.ulHide);
    EXPECT_TRUE(state.ShowUploads);
    EXPECT_FALSE(window.lvUp->isHidden());
    EXPECT_TRUE(window.ulHide->isHidden());
    EXPECT_EQ(window.lblUL->toolTip(), "Hide Uploads");
    const double down = window.lvDown->Height();
    EXPECT_NEAR(down, (window.ScaleHeight() - window.lvDown->Top()) * 0.6, 0.01);
    EXPECT_DOUBLE_EQ(window.lvUp->Top(), window.lvDown->Top() + down + M + 200);
    EXPECT_DOUBLE_EQ(window.lvUp->Top() + window.lvUp->Height(), window.ScaleHeight() - 3 * M);
    EXPECT_DOUBLE_EQ(window.picDL->Left() + window.picDL->Width(), M + window.lvDown->Width() - 20);
    const QRect inside = window.rect();
    // Every control stays inside the window, and neither the download list nor the upload header
    // overlaps the upload list.
    for (QWidget* control :
         std::initializer_list<QWidget*>{window.tbMain, window.lvDown, window.lvUp, window.picDL,
                                         window.picUL, window.sbMain}) {
        EXPECT_TRUE(inside.contains(control->geometry())) << control->objectName().toStdString();
    }
    EXPECT_FALSE(window.lvDown->geometry().intersects(window.lvUp->geometry()));
    EXPECT_FALSE(window.picUL->geometry().intersects(window.lvUp->geometry()));

    // Clicking the caption hides the list again and stores that choice as well.
    click(window.lblUL);
    EXPECT_FALSE(state.ShowUploads);
    EXPECT_TRUE(window.lvUp->isHidden());
}

TEST_F(TransfersWindowTest, TheHeaderBoxesFitTheirCaptionsAndShowWhetherTheirListIsShown) {
    ui::TransfersWindow& window = frm();
    for (ui::Label* caption : {window.lblDL, window.lblUL}) {
        SCOPED_TRACE(caption->text().toStdString());
        EXPECT_TRUE(caption->font().bold());
        // Each caption must be wider than its bold text by at least 12 pixels and lie inside its
        // header box.
        const int text = caption->fontMetrics().horizontalAdvance(caption->text());
        EXPECT_GE(caption->width() - text, 12) << "room on either side";
        EXPECT_TRUE(caption->parentWidget()->rect().contains(caption->geometry()));
    }
    const auto captionColour = [&] { return window.lblUL->palette().color(QPalette::WindowText); };
    const QColor shown = captionColour();
    // A hidden list changes its caption's colour, and showing the list restores the original.
    click(window.lblUL);
    ASSERT_TRUE(window.lvUp->isHidden());
    EXPECT_NE(captionColour(), shown);
    click(window.ulHide);
    EXPECT_EQ(captionColour(), shown);
}

TEST_F(TransfersWindowTest, AClosedWindowSavesItsPlacementAndAFreshOneOpensNext) {
    QPointer<ui::TransfersWindow> first = &frm();
    first->close();
    // close defers the deletion; delivering DeferredDelete clears the QPointer and the set's own
    // pointer.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_FALSE(windows.frmTransfers());
    // The size is saved under the frmTransfers section, with a positive width.
    const ui::WindowSection section(state.windowSettings, QStringLiteral("frmTransfers"));
    EXPECT_GT(section.read("width", -1.0), 0);

    windows.displayTransfersWindow();
    ASSERT_TRUE(windows.frmTransfers());
    EXPECT_TRUE(windows.frmTransfers()->isVisible());
}

// The size a window saves is the size it opens at next time, frame and
// all: it does not grow by its frame at every start.
TEST_F(TransfersWindowTest, ItOpensAtTheSizeItSavedAtEveryStart) {
    std::vector<std::pair<double, double>> saved;
    for (int start = 1; start <= 3; ++start) {
        windows.displayTransfersWindow();
        QPointer<ui::TransfersWindow> window = windows.frmTransfers();
        ASSERT_TRUE(window);
        // The window system gives the frame once the window is shown.
        ASSERT_TRUE(waitUntil([&] { return window->frameGeometry().size() != window->size(); }));
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_FALSE(window);
        const ui::WindowSection section(state.windowSettings, QStringLiteral("frmTransfers"));
        saved.emplace_back(section.read("width", -1.0), section.read("height", -1.0));
    }
    // Each start saves the size it opened at, so the second and third saves match the first.
    EXPECT_EQ(saved[1], saved[0]);
    EXPECT_EQ(saved[2], saved[0]);
}

TEST_F(TransfersWindowTest, AWindowClosedDuringTheDeleteQuestionIsLeftAlone) {
    const auto done = addDownload("done", DL_Complete);
    refresh();
    select("done");
    QPointer<ui::TransfersWindow> window = &frm();
    // Runs while the delete question is open: the window closes and is deleted before the answer
    // arrives.
    prompts->whileOpen = [&] {
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    prompts->answers.push_back(PromptAnswer::Yes);
    press("delete");
    // The Yes still deletes the record, even though the window is already gone.
    EXPECT_FALSE(window);
    EXPECT_FALSE(state.downloads.exists("done"));
}

}  // namespace
}  // namespace tornel::test
