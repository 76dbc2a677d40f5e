/*
 * Tests the exit path. exitQuestion builds the prompt text from upload and download counts.
 * closeTransfers asks through the fixture's scripted prompts only when pending or downloading rows
 * exist, and cancels them on Yes. shutDown sets state.closing unless the question is declined,
 * ignores a nested request while the prompt is open, and gives way to endWithoutQuestion. tearDown
 * removes the tray icon, unloads the windows, then saves settings and window placement.
 */
#include "core/program/shutdown.h"
#include "support/download_phases.h"
#include "app_fixture.h"
#include "core/settings/program_settings.h"
#include "core/util/utilities.h"

#include <gtest/gtest.h>

namespace tornel {
namespace {

using ShutdownTest = test::AppFixture;

// Each row gets a fresh GUID as its list key and is appended in argument order, so statuses()
// reports phases in that same order.
void addDownloads(AppState& state, std::initializer_list<int32_t> statuses) {
    for (const int32_t status : statuses) {
        auto download = std::make_shared<cDownload>(state);
        download->Key = GUID();
        test::putInPhase(*download, status);
        state.downloads.add(download, download->Key);
    }
}

std::vector<int32_t> statuses(const AppState& state) {
    std::vector<int32_t> found;
    for (const auto& entry : state.downloads) {
        found.push_back(entry.item->Status());
    }
    return found;
}

TEST(ExitQuestionTest, TextForEachMixOfTransfers) {
    const std::string tail =
        ".\rExiting will cancel these transfers. Are you sure you wish to exit?";
    // With nothing running there is no question at all, which is how closeTransfers knows to skip
    // the prompt.
    EXPECT_EQ(exitQuestion(0, 0), std::nullopt);
    EXPECT_EQ(exitQuestion(0, 3), "There are currently 3 active downloads" + tail);
    EXPECT_EQ(exitQuestion(2, 1),
              "There are currently 2 files being uploaded from you and 1 active downloads" + tail);
    EXPECT_EQ(exitQuestion(2, 0), "There are currently 2 files being uploaded from you" + tail);
}

TEST_F(ShutdownTest, CloseTransfersAsksAboutPendingAndRunningDownloadsOnly) {
    // DL_Starting, DL_Complete and DL_Cancelled are not counted, so no prompt appears and closing
    // may go ahead.
    addDownloads(state, {DL_Starting, DL_Complete, DL_Cancelled});
    EXPECT_TRUE(closeTransfers(state));
    EXPECT_TRUE(prompts->shown.empty());

    addDownloads(state, {DL_Pending, DL_Downloading, DL_Pending});
    prompts->answers = {PromptAnswer::No};
    EXPECT_FALSE(closeTransfers(state));
    ASSERT_EQ(prompts->shown.size(), 1U);
    EXPECT_EQ(prompts->shown[0].title, "Exit");
    EXPECT_EQ(prompts->shown[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(prompts->shown[0].icon, PromptIcon::Question);
    // The count is 3: two pending rows and one downloading row; the first three rows are left out.
    EXPECT_EQ(prompts->shown[0].text.substr(0, 40), "There are currently 3 active downloads.\r");
    // A No leaves every row as it was: the first three keep 1, 3, 4, and the later three still
    // hold 0, 2, 0.
    EXPECT_EQ(statuses(state), (std::vector<int32_t>{1, 3, 4, 0, 2, 0}));

    prompts->answers = {PromptAnswer::Yes};
    EXPECT_TRUE(closeTransfers(state));
    // A Yes moves only the three asked-about rows to 4, the value the already cancelled third row
    // holds.
    EXPECT_EQ(statuses(state), (std::vector<int32_t>{1, 3, 4, 4, 4, 4}));
}

TEST_F(ShutdownTest, DownloadsThatChangedWhileTheQuestionWasOpenKeepTheirNewState) {
    addDownloads(state, {DL_Pending, DL_Downloading});
    prompts->answers = {PromptAnswer::Yes};
    // The second row completes while the prompt is open, so the Yes must cancel only rows still
    // pending or running: it stays at 3.
    prompts->whileOpen = [this] { test::putInPhase(*state.downloads.item(1), DL_Complete); };
    EXPECT_TRUE(closeTransfers(state));
    EXPECT_EQ(statuses(state), (std::vector<int32_t>{3, 4}));
}

TEST_F(ShutdownTest, ShutDownMarksClosingAndAsksOnlyWhenConfirming) {
    addDownloads(state, {DL_Downloading});
    prompts->answers = {PromptAnswer::No};
    shutDown(state, true);
    EXPECT_FALSE(state.closing);
    EXPECT_EQ(prompts->shown.size(), 1U);

    // Without confirmation no prompt is shown, closing is set, and the running download is left as
    // it is.
    shutDown(state, false);
    EXPECT_TRUE(state.closing);
    EXPECT_EQ(prompts->shown.size(), 1U);
    EXPECT_EQ(statuses(state), std::vector<int32_t>{DL_Downloading});
}

TEST_F(ShutdownTest, ASecondExitRequestWhileTheQuestionIsOpenDoesNothing) {
    addDownloads(state, {DL_Downloading});
    prompts->answers = {PromptAnswer::No, PromptAnswer::Yes};
    // The nested shutDown shows no second prompt, so the queued Yes is never used and the outer No
    // keeps closing false.
    prompts->whileOpen = [this] { shutDown(state, true); };
    shutDown(state, true);
    EXPECT_EQ(prompts->shown.size(), 1U);
    EXPECT_FALSE(state.closing);
}

TEST_F(ShutdownTest, ATerminationSignalEndsEvenWithTheQuestionOpen) {
    addDownloads(state, {DL_Downloading});
    prompts->answers = {PromptAnswer::No};
    // The termination runs while the prompt is open; despite the No that follows, closing is set
    // and the download is cancelled.
    prompts->whileOpen = [this] { endWithoutQuestion(state); };
    shutDown(state, true);
    EXPECT_TRUE(state.closing);
    EXPECT_EQ(statuses(state), std::vector<int32_t>{DL_Cancelled});
}

TEST_F(ShutdownTest, TearDownSavesSettingsAndPlacementAfterTheWindowsUnload) {
    loadSettings(state);
    state.serverList.add("127.0.0.1:9", "127.0.0.1:9");
    // Writing a width during unloadAll shows that Windows.xml is saved only after the windows
    // unload.
    struct PlacingShell : test::RecordingShell {
        AppState* state = nullptr;
        void unloadAll() override {
            RecordingShell::unloadAll();
            state->windowSettings.rootNode();
            state->windowSettings.openNode("frmMain");
            state->windowSettings.setValue("width", 640);
            state->windowSettings.closeNode();
        }
    };
    auto placing = std::make_shared<PlacingShell>();
    placing->state = &state;
    state.ui.shell = placing;
    tearDown(state);
    EXPECT_EQ(tray->calls, std::vector<std::string>{"removeIcon"});
    EXPECT_EQ(placing->calls, std::vector<std::string>{"unloadAll"});
    EXPECT_NE(test::readFile(file("Windows.xml")).find("<width>640</width>"), std::string::npos);
    EXPECT_NE(test::readFile(file("Settings.xml")).find("<Server>127.0.0.1:9</Server>"),
              std::string::npos);
    // The server list is saved to Settings.xml first and only then emptied.
    EXPECT_EQ(state.serverList.count(), 0U);
    EXPECT_TRUE(state.closing);
}

}  // namespace
}  // namespace tornel
