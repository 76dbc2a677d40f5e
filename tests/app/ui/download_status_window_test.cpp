/*
 * Tests the download status window that newDownloadStatusWindow creates for one cDownload record.
 * It covers the window's fixed layout and how its Cancel button, its frame and the sender's cancel
 * behave in information mode and in prompt mode. It also covers how the window shows speed and how
 * it reports a download that ended. The fixture builds the record in the starting phase, attaches
 * the window as the record's statusWindow and lists the record in state.downloads; each test
 * reaches the window by casting that field back. Follow-up questions go to a ScriptedPrompts
 * object whose answers the tests queue.
 */
#include "ui/download/download_status_window.h"
#include "support/download_phases.h"
#include "core/downloads/download_manager.h"
#include "core/state/download.h"
#include "core/util/utilities.h"
#include "support/scripted_prompts.h"
#include "window_fixture.h"

#include <gtest/gtest.h>

namespace tornel {
namespace {

class DownloadStatusWindowTest : public test::WindowTest {
  protected:
    // Key, paths and phase are set before the window is created from the record; the record is
    // then listed under that key.
    DownloadStatusWindowTest() {
        state.ui.prompts = prompts;
        dl->Key = GUID();
        dl->remotePath = "\\docs\\plan.txt";
        dl->localPath = folder.file("plan.txt");
        test::putInPhase(*dl, DL_Starting);
        dl->statusWindow = ui::newDownloadStatusWindow(state, dl);
        state.downloads.add(dl, dl->Key);
    }

    ui::DownloadStatusWindow& window() {
        // A reference dynamic_cast throws std::bad_cast if statusWindow holds another kind of
        // window, which fails the test.
        return dynamic_cast<ui::DownloadStatusWindow&>(*dl->statusWindow);
    }
    QString cancelText() { return window().cmdCancel->text(); }

    std::shared_ptr<test::ScriptedPrompts> prompts = std::make_shared<test::ScriptedPrompts>();
    // Built during member initialisation from the base fixture's state; prompts, declared first,
    // is built before it.
    std::shared_ptr<cDownload> dl = std::make_shared<cDownload>(state);
};

TEST_F(DownloadStatusWindowTest, IsAFixedWindowWithItsControlsInside) {
    ui::DownloadStatusWindow& w = window();
    EXPECT_EQ(w.windowTitle(), "Downloading");
    EXPECT_EQ(w.size(), QSize(380, 209));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    EXPECT_EQ(w.pbFile->maximum(), 1000);
    EXPECT_EQ(w.lblTitle->text(), "Downloading File");
    const QRect inside = w.rect();
    QRect previous;
    for (QPushButton* button : {w.cmdOpen, w.cmdFolder, w.cmdCancel}) {
        EXPECT_EQ(button->size(), w.cmdFolder->size());
        EXPECT_EQ(button->height(), 25);
        // 81 pixels is the least width; the sizeHint check keeps a margin around each caption.
        EXPECT_GE(button->width(), 81);
        EXPECT_GT(button->width(), button->sizeHint().width()) << "the caption stands clear";
        EXPECT_TRUE(inside.contains(button->geometry()));
        EXPECT_FALSE(button->geometry().intersects(previous));
        // Buttons run left to right as open, folder, cancel. previous starts as an empty QRect at
        // the origin, so the first button only needs x above 0.
        EXPECT_GT(button->x(), previous.x());
        previous = button->geometry();
    }
    EXPECT_FALSE(w.cmdOpen->isEnabled());
    EXPECT_FALSE(w.cmdFolder->isEnabled());
    for (QWidget* label : {static_cast<QWidget*>(w.lblName), static_cast<QWidget*>(w.lblSpeed)}) {
        EXPECT_TRUE(w.Frame1->rect().contains(label->geometry()));
    }
}

TEST_F(DownloadStatusWindowTest, ALongNameIsCutWithTheWholeNameAsItsToolTip) {
    ui::DownloadStatusWindow& w = window();
    // A name that fits gets no tool tip; text holds the full name, while shownText is what is
    // drawn.
    w.setFileName("plan.txt");
    EXPECT_EQ(w.lblName->shownText(), "plan.txt");
    EXPECT_TRUE(w.lblName->toolTip().isEmpty());

    const QString name = QStringLiteral(
        "Minutes of the annual general meeting of the allotment society, with appendices.pdf");
    w.setFileName(name.toStdString());
    EXPECT_EQ(w.lblName->text(), name);
    const QString shown = w.lblName->shownText();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("Minutes of the"))) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(w.lblName->fontMetrics().horizontalAdvance(shown), w.lblName->width());
    EXPECT_EQ(w.lblName->toolTip(), name);
}

TEST_F(DownloadStatusWindowTest, InInformationModeTheButtonAndTheFrameOnlyHide) {
    // In information mode Cancel reads Hide and, like the frame, only hides. close() returns false
    // because the close is refused, and the download, its record and the prompts stay as they
    // were.
    window().showStatus(true);
    EXPECT_EQ(cancelText(), "&Hide");
    window().cmdCancel->click();
    EXPECT_FALSE(window().isVisible());
    window().showStatus(true);
    EXPECT_FALSE(window().close());
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(dl->Status(), DL_Starting);
    EXPECT_TRUE(prompts->shown.empty());
    EXPECT_EQ(state.downloads.count(), 1u);
}

TEST_F(DownloadStatusWindowTest, InPromptModeCancelAsksAndYesCancelsAndHides) {
    state.ShowDLWindow = true;
    window().showStatus(false);
    EXPECT_EQ(cancelText(), "&Cancel");
    // The first click is answered No and changes nothing; the second is answered Yes and cancels.
    prompts->answers = {PromptAnswer::No, PromptAnswer::Yes};
    window().cmdCancel->click();
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(dl->Status(), DL_Starting);
    window().cmdCancel->click();
    EXPECT_EQ(prompts->shown.size(), 2u);
    EXPECT_FALSE(window().isVisible());
    EXPECT_FALSE(window().cmdCancel->isEnabled());
    EXPECT_EQ(dl->Status(), DL_Cancelled);
    EXPECT_TRUE(state.downloads.empty());  // the window was the download's place
}

TEST_F(DownloadStatusWindowTest, ACompleteDownloadClosesWithoutAQuestion) {
    window().showStatus(false);
    test::putInPhase(*dl, DL_Complete);
    // The caption is set to the one a complete download gets; clicking it then closes without
    // asking.
    window().setCancelCaption("&Close");
    window().cmdCancel->click();
    EXPECT_TRUE(prompts->shown.empty());
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(state.downloads.count(), 1u);  // ShowDLWindow is off: the record stays
}

TEST_F(DownloadStatusWindowTest, TheSpeedReadsInThousands) {
    window().showSpeed();
    // The download is still starting, so no speed is shown.
    EXPECT_EQ(window().lblSpeed->text(), "");
    test::putInPhase(*dl, DL_Downloading);
    state.Timeout = 1000;  // a window of 1500 ms
    // Timeout 1000 gives a 1500 ms window: 2250 bytes in it make 1500 bytes a second, shown as 1.5
    // KB because the speed counts in thousands.
    dl->lngThisChunk = 2250;
    window().showSpeed();
    EXPECT_EQ(window().lblSpeed->text(), "1.5 KB/sec");
    clock.advance(1501);
    dl->lngThisChunk = 1498;
    window().showSpeed();
    // 1498 bytes over 1500 ms is about 998.7 bytes a second; being under a thousand, it is shown
    // in bytes and rounded to 999.
    EXPECT_EQ(window().lblSpeed->text(), "999 bytes/sec");
}

TEST_F(DownloadStatusWindowTest, TheSpeedIsEmptiedOnceTheDownloadNoLongerRuns) {
    // How the download stops running; where the speed is read afterwards, it is
    // read by something other than the window's own timer (the Transfers lists).
    const std::vector<std::pair<const char*, std::function<void()>>> endings = {
        {"complete", [&] {
             test::putInPhase(*dl, DL_Complete);
             downloadComplete(dl);
         }},
        {"complete, read by the lists", [&] {
             test::putInPhase(*dl, DL_Complete);
             EXPECT_EQ(dl->fileSpeed(), -1);
         }},
        {"cancelled, read by the lists", [&] {
             dl->cancelOp();
             EXPECT_EQ(dl->fileSpeed(), -1);
         }},
    };
    for (const auto& [how, end] : endings) {
        SCOPED_TRACE(how);
        dl = std::make_shared<cDownload>(state);  // an ended download stays ended
        dl->Key = GUID();
        dl->statusWindow = ui::newDownloadStatusWindow(state, dl);
        state.downloads.add(dl, dl->Key);
        test::putInPhase(*dl, DL_Downloading);
        state.Timeout = 1000;
        dl->lngThisChunk = 2250;
        window().showStatus(false);
        // The refresh timer is started so that the readings by the lists can be checked to stop
        // it.
        window().setRefreshTimer(true);
        window().showSpeed();
        ASSERT_FALSE(window().lblSpeed->text().isEmpty());
        end();
        // However it ended, the label is empty at once, without waiting for a timer tick.
        EXPECT_EQ(window().lblSpeed->text(), "");
        if (std::string_view(how).ends_with("lists")) {
            // Only the readings by the lists check the timer; in the first case downloadComplete
            // runs instead.
            EXPECT_FALSE(window().timRefresh->isActive());
        }
    }
}

TEST_F(DownloadStatusWindowTest, ClosedThroughTheFrameInPromptModeItHidesAndStillTakesWrites) {
    window().showStatus(false);
    window().setProgressText("12% of 3 KB");
    // In prompt mode the frame's close is accepted, yet the download goes on: only the window
    // hides, and its progress text goes back to the placeholder.
    EXPECT_TRUE(window().close());
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(dl->Status(), DL_Starting);
    EXPECT_EQ(window().lblProgress->text(), "<Progress>");
    // The hidden window still takes later writes, so showing it again shows the current progress.
    window().setProgressText("20% of 3 KB");
    EXPECT_EQ(window().lblProgress->text(), "20% of 3 KB");
}

TEST_F(DownloadStatusWindowTest, TheSendersCancelUnloadsAPromptWindowButOnlyHidesAnInformationOne) {
    window().showStatus(true);
    window().setProgressText("Asking Permission");
    // In information mode unload only hides and keeps the text; in prompt mode it also resets the
    // progress text.
    window().unload();
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(window().lblProgress->text(), "Asking Permission");
    window().showStatus(false);
    window().unload();
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(window().lblProgress->text(), "<Progress>");
}

TEST_F(DownloadStatusWindowTest, DroppingTheRecordDeletesTheWindowLater) {
    QPointer<QWidget> alive(&window());
    // Clearing the list and dropping the test's pointer release the record; the window outlives it
    // until deferred deletions are delivered.
    state.downloads.clear();
    dl.reset();
    EXPECT_TRUE(alive);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(alive);
}

TEST_F(DownloadStatusWindowTest, AnEndedDownloadsWindowSaysSoAndClosesWithoutAQuestion) {
    state.ShowDLWindow = true;
    window().showStatus(false);
    test::putInPhase(*dl, DL_Downloading);
    // Stopping with a reason turns this into an ended window: cancelled titles, the reason as
    // progress text, Close on the button and no refresh timer.
    dl->moveTo(Stage::Stopped, "Disk full");
    EXPECT_EQ(window().lblTitle->text(), "Download Cancelled");
    EXPECT_EQ(window().lblSubtitle->text(), "The file has not been transferred");
    EXPECT_EQ(window().lblProgress->text(), "Disk full");
    EXPECT_EQ(window().windowTitle(), "Cancelled - plan.txt");
    EXPECT_EQ(cancelText(), "&Close");
    EXPECT_FALSE(window().timRefresh->isActive());
    window().cmdCancel->click();
    EXPECT_TRUE(prompts->shown.empty());
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(state.downloads.exists(dl->Key)) << "its row keeps the reason, for a Resume";
}

TEST_F(DownloadStatusWindowTest, ARequestTheOwnerRefusedEndsRefusedAndItsWindowSaysSo) {
    dl->reqID = "REQ";
    dl->nodeID = "PEER";
    // The record is put in the downloading phase with Refused as its extended status. An incoming
    // FS_Canceled from PEER for REQ then ends it; the status must still read Refused afterwards,
    // and the window hides.
    test::putInPhase(*dl, DL_Downloading, "Refused");
    window().showStatus(false);
    incomingDownload(state, "REQ", "", nullptr, qel::FS_Canceled, std::string("PEER"));
    EXPECT_EQ(dl->extendedStatus(), "Refused");
    EXPECT_FALSE(window().isVisible());
    window().showStatus(true);  // from the Transfers view
    EXPECT_EQ(window().lblProgress->text(), "Refused");
    EXPECT_EQ(window().lblTitle->text(), "Download Cancelled");
    EXPECT_EQ(window().windowTitle(), "Cancelled - plan.txt");
}

}  // namespace
}  // namespace tornel
