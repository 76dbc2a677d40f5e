#include "core/downloads/download_manager.h"
#include "core/state/download.h"
#include "core/util/utilities.h"
#include "support/program_node.h"
#include "support/recording_core.h"
#include "support/wait.h"
#include "support/window_environment.h"
#include "ui/classic/transfers_window.h"
#include "ui/download/download_status_window.h"
#include "ui/ui_shell.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace tornel {
namespace {

using test::waitUntil;

// With "Show individual download status" and "Display Transfer list" on, a
// new download opens its status window together with the transfers; the
// status window comes out on top, in both window modes.
class StatusWindowOrderTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        test::applyWindowLook();
        program.start();
        program.state.NewUI = GetParam();
        program.state.ShowDLWindow = true;
        program.state.ShowTransWindow = true;
        program.state.ui.shell = shell;
    }
    void TearDown() override {
        shell->unloadAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        program.state.ui.shell = std::make_shared<Shell>();
    }

    test::ProgramNode program{"Alice"};
    test::RecordingCore core;
    std::shared_ptr<ui::UiShell> shell = std::make_shared<ui::UiShell>(program.state, core);
};

TEST_P(StatusWindowOrderTest, TheStatusWindowOpensAboveTheTransfers) {
    auto dl = std::make_shared<cDownload>(program.state);
    dl->Key = GUID();
    dl->remotePath = "\\Music\\concert-recording.mkv";
    dl->localPath = program.folder.file("concert-recording.mkv");
    dl->nodeID = "PEER";
    initDownload(program.state, dl, false, true);

    auto* status = dynamic_cast<ui::DownloadStatusWindow*>(dl->statusWindow.get());
    ASSERT_TRUE(status);
    QWidget* transfers = program.state.NewUI
                             ? static_cast<QWidget*>(&shell->views().frmTrans())
                             : static_cast<QWidget*>(shell->classicWindows().frmTransfers());
    ASSERT_TRUE(transfers);
    EXPECT_TRUE(status->isVisible());
    // Whatever showing the transfers asked of the window system is done by now.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(transfers, 20000));
    // Brought to the front last, the status window is the active one.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == status; }));
    EXPECT_TRUE(transfers->isVisible());
}

INSTANTIATE_TEST_SUITE_P(WindowModes, StatusWindowOrderTest, ::testing::Values(false, true),
                         [](const auto& mode) { return mode.param ? "Skinned" : "Classic"; });

}  // namespace
}  // namespace tornel
