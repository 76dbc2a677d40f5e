/*
 * Tests a single download record with no network. The fixture lists one download under request
 * "REQ" from node "N1" with a recording window. Tests set its phase with putInPhase and feed it
 * blocks through incomingDownload, as the network would. startWriting gives it a clsFileIO2 opened
 * on a partial claimed from state.partials. The test clock moves only when a test advances it, so
 * speed and flush timing depend on those steps alone.
 */
#include "app_fixture.h"
#include "support/download_phases.h"
#include "core/downloads/download_manager.h"
#include "core/util/utilities.h"
#include "download_fixture.h"
#include "platform/desktop.h"
#include "platform/event_loop.h"

#include <gtest/gtest.h>

namespace tornel {
namespace {

class DownloadRecordTest : public test::AppFixture {
  protected:
    // The record is listed under a fresh GUID key, so findDownload and incomingDownload find it
    // through reqID "REQ".
    DownloadRecordTest() {
        dl->Key = GUID();
        dl->remotePath = "\\music\\song.ogg";
        dl->localPath = file("Files/song.ogg");
        dl->nodeID = "N1";
        dl->reqID = "REQ";
        dl->statusWindow = window;
        state.downloads.add(dl, dl->Key);
    }

    // The download runs into its partial ("Files" made, nothing written
    // yet), `size` bytes long.
    void startWriting(int64_t size) {
        std::filesystem::create_directory(file("Files"));
        test::putInPhase(*dl, DL_Downloading);
        dl->lngSize = size;
        // lngProgress is the index of the last byte received, as the 300-block test shows: it
        // reads 299 after bytes 0–299. So −1 means nothing has arrived yet.
        dl->lngProgress = -1;
        dl->fileIO = std::make_unique<clsFileIO2>();
        // The claimed partial records the node, remote path and size, which are later used to
        // match it to a continued download.
        dl->fileIO->openFile(
            state.partials.claimNew(dl, PartialOrigin{dl->nodeID, dl->remotePath, size}));
    }

    platform::ScopedTestClock clock;
    std::shared_ptr<test::RecordingDownloadWindow> window =
        std::make_shared<test::RecordingDownloadWindow>();
    std::shared_ptr<cDownload> dl = std::make_shared<cDownload>(state);
};

TEST_F(DownloadRecordTest, TheSpeedIsTheBytesOfTheLastWindowOverItsLength) {
    test::putInPhase(*dl, DL_Downloading);
    // Worked values: 10000 gives 15000, 0 gives 1, and 3 gives 4, because 3 × 1.5 = 4.5 rounds to
    // the even neighbour.
    EXPECT_EQ(speedWindow(10000), 15000);
    EXPECT_EQ(speedWindow(0), 1);
    EXPECT_EQ(speedWindow(3), 4);  // 4.5 to the even neighbour
    dl->lngThisChunk = 1'000'000;
    // One sample of 1,000,000 bytes over a 15000 ms window gives 66,666.7, which rounds to 66667.
    EXPECT_EQ(dl->fileSpeed(), 66667);
    clock.advance(14000);
    dl->lngThisChunk = 500'000;
    // Both samples now lie in the window: 1,500,000 / 15 s = 100000.
    EXPECT_EQ(dl->fileSpeed(), 100000);
    clock.advance(1000);  // the first sample is 15000 ms old: kept
    EXPECT_EQ(dl->fileSpeed(), 100000);
    clock.advance(1);  // 15001 ms: dropped
    // Only the 500,000-byte sample remains: 500,000 / 15 = 33333.
    EXPECT_EQ(dl->fileSpeed(), 33333);
    clock.advance(15000);  // a stall
    EXPECT_EQ(dl->fileSpeed(), 0);
}

// Before a transfer starts the speed is −1 and the refresh timer is left alone; a finished
// download also reads −1 but switches its timer off.
TEST_F(DownloadRecordTest, NoSpeedWhileNotDownloadingAndAFinishedOneStopsItsTimer) {
    for (const int32_t status : {DL_Pending, DL_Starting}) {
        window->timer = true;
        test::putInPhase(*dl, status);
        EXPECT_EQ(dl->fileSpeed(), -1);
        EXPECT_TRUE(window->timer);
    }
    for (const int32_t status : {DL_Complete, DL_Cancelled}) {
        window->timer = true;
        test::putInPhase(*dl, status);
        EXPECT_EQ(dl->fileSpeed(), -1);
        EXPECT_FALSE(window->timer);
    }
}

TEST_F(DownloadRecordTest, CancelAsksFirstAndNoChangesNothing) {
    test::putInPhase(*dl, DL_Starting, "Resuming");
    // Answers are used in order, so the first Cancel gets No and changes nothing, and the second
    // gets Yes.
    prompts->answers = {PromptAnswer::No, PromptAnswer::Yes};
    EXPECT_FALSE(dl->Cancel());
    EXPECT_EQ(dl->Status(), DL_Starting);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].text, "Are you sure you want to cancel \"song.ogg\"?");
    EXPECT_EQ(prompts->shown[0].title, "Cancel");
    EXPECT_EQ(prompts->shown[0].buttons, PromptButtons::YesNo);
    EXPECT_EQ(prompts->shown[0].icon, PromptIcon::Question);
    EXPECT_TRUE(dl->Cancel());
    EXPECT_EQ(dl->Status(), DL_Cancelled);
    EXPECT_EQ(dl->extendedStatus(), "");
    EXPECT_EQ(logText(), "");  // nothing was sent: there was no transfer to stop
}

// After the user cancels, the sender's cancel must not replace the empty reason, but it still
// unloads the window, exactly once.
TEST_F(DownloadRecordTest, TheSendersCancelAfterTheUsersKeepsTheTextButClosesTheWindow) {
    dl->cancelOp();
    incomingDownload(state, "REQ", "", nullptr, qel::FS_Canceled, std::string("N1"));
    EXPECT_EQ(dl->extendedStatus(), "");
    EXPECT_EQ(window->unloads, 1);
}

// A block for another request never touches this record, and after cancelOp blocks for its own
// request are dropped too; lngProgress stays −1 either way.
TEST_F(DownloadRecordTest, BlocksAfterTheUsersCancelAndForOtherRequestsAreDropped) {
    test::putInPhase(*dl, DL_Downloading);
    dl->lngProgress = -1;
    dl->lngSize = 4;
    incomingDownload(state, "OTHER", "ab", nullptr, qel::FS_Transferring, std::string("N1"));
    EXPECT_EQ(dl->lngProgress, -1);
    dl->cancelOp();
    incomingDownload(state, "REQ", "ab", nullptr, qel::FS_Transferring, std::string("N1"));
    EXPECT_EQ(dl->lngProgress, -1);
}

// A pushed file has no origin, so its partial is claimed with nullopt. Zero bytes must still
// report 100% and a bar of 1000 thousandths.
TEST_F(DownloadRecordTest, AnEmptyPushedFileCompletesAtAHundredPercent) {
    dl->pushedFile = true;
    test::putInPhase(*dl, DL_Downloading);
    dl->lngSize = 0;
    std::filesystem::create_directory(file("Files"));
    test::writeFile(state.partials.claimNew(dl, std::nullopt), "");
    incomingDownload(state, "REQ", "", nullptr, qel::FS_Complete, std::string("N1"));
    EXPECT_EQ(dl->Status(), DL_Complete);
    EXPECT_EQ(window->texts.at("lblProgress"), "100% of 0 bytes");
    EXPECT_EQ(window->progress, 1000);
    EXPECT_EQ(logText(), "");
}

TEST_F(DownloadRecordTest, BlocksAreWrittenAtTheirRangeAndAFailedWriteCancels) {
    startWriting(6);
    const auto range = [](int64_t start, int64_t end) {
        auto r = std::make_shared<qel::cXRange>();
        r->lngStart = start;
        r->lngEnd = end;
        r->lngLen = 6;
        return r;
    };
    // "cd" arrives first at byte 2, which is logged, yet the bytes are still placed by range and
    // the file ends as "abcdef".
    incomingDownload(state, "REQ", "cd", range(2, 3), qel::FS_Transferring, std::string("N1"));
    incomingDownload(state, "REQ", "ab", range(0, 1), qel::FS_Transferring, std::string("N1"));
    incomingDownload(state, "REQ", "ef", range(4, 5), qel::FS_Complete, std::string("N1"));
    EXPECT_EQ(test::readFile(dl->localPath), "abcdef");
    EXPECT_EQ(dl->Status(), DL_Complete);
    EXPECT_NE(logText().find("starts at byte 2 where byte 0 was expected"), std::string::npos);

    auto failing = std::make_shared<cDownload>(state);
    failing->Key = GUID();
    failing->reqID = "REQ2";
    failing->nodeID = "N1";
    test::putInPhase(*failing, DL_Downloading);
    failing->lngSize = 6;
    failing->fileIO = std::make_unique<clsFileIO2>();
    failing->fileIO->openFile(dl->localPath);
    // clsFileIO2 positions are 1-based: the file tests write at offset + 1. So position 0 makes
    // the write fail, and the download must cancel.
    failing->fileIO->setFilePos(0);  // no valid place to write
    state.downloads.add(failing, failing->Key);
    incomingDownload(state, "REQ2", "x", nullptr, qel::FS_Complete, std::string("N1"));
    EXPECT_EQ(failing->Status(), DL_Cancelled);
}

TEST_F(DownloadRecordTest, BlocksWriteTheProgressOnlyWhenWhatItShowsChanges) {
    // 300 one-byte blocks go into a 10000-byte download. The progress text is written only when
    // the text or the caption would change, so fewer than 40 writes are made.
    startWriting(10000);
    std::vector<std::string> written;
    window->onProgress = [&](const std::string& text) { written.push_back(text); };
    for (int64_t start = 0; start < 300; ++start) {
        auto range = std::make_shared<qel::cXRange>();
        range->lngStart = start;
        range->lngEnd = start;
        incomingDownload(state, "REQ", "x", range, qel::FS_Transferring, std::string("N1"));
    }
    EXPECT_EQ(dl->lngProgress, 299);
    // The first block shows at once; each later write shows something new,
    // and the last shows where the download stands.
    ASSERT_FALSE(written.empty());
    EXPECT_LT(written.size(), 40U);
    // Each progress write comes with one caption, so both lists line up index by index.
    ASSERT_EQ(window->captions.size(), written.size());
    for (size_t i = 1; i < written.size(); ++i) {
        EXPECT_NE(written[i] + " | " + window->captions[i],
                  written[i - 1] + " | " + window->captions[i - 1]);
    }
    // 300 / 10000 is 3%, or 30 thousandths, and 10000 bytes shows as 9.8 KB (10000 / 1024 ≈ 9.77).
    EXPECT_EQ(written.back(), "3% of 9.8 KB");
    EXPECT_EQ(window->progress, 30);
    EXPECT_EQ(window->captions.back(), "3% - song.ogg");
}

// The lookup uses each record's current reqID. An empty request matches nothing, and a record
// removed from the list is no longer found.
TEST_F(DownloadRecordTest, ADownloadIsFoundByItsRequestOnlyWhileListedUnderIt) {
    auto other = std::make_shared<cDownload>(state);
    other->Key = GUID();
    other->reqID = "OTHER";
    state.downloads.add(other, other->Key);
    EXPECT_EQ(findDownload(state, "REQ"), dl);
    EXPECT_EQ(findDownload(state, "OTHER"), other);
    EXPECT_EQ(findDownload(state, "REQ"), dl);
    EXPECT_EQ(findDownload(state, ""), nullptr);

    dl->reqID = "RESTARTED";  // a restart asks again under a new request
    EXPECT_EQ(findDownload(state, "REQ"), nullptr);
    EXPECT_EQ(findDownload(state, "RESTARTED"), dl);

    state.downloads.remove(dl->Key);
    EXPECT_EQ(findDownload(state, "RESTARTED"), nullptr);
    EXPECT_EQ(findDownload(state, "OTHER"), other);
}

// Bytes 2, 4, 6 … come, but byte 0 never does, so every block waits beyond a gap until the
// out-of-order limit cancels the download.
TEST_F(DownloadRecordTest, ASenderThatScattersItsBlocksIsRefused) {
    startWriting(1000);
    // The partial's path is read while the download is still running, because the cancel that
    // follows removes the file.
    const std::string partial = dl->fileOnDisk();
    for (int64_t start = 2; dl->Status() == DL_Downloading && start < 1000; start += 2) {
        auto range = std::make_shared<qel::cXRange>();
        range->lngStart = start;
        range->lngEnd = start;
        incomingDownload(state, "REQ", "x", range, qel::FS_Transferring, std::string("N1"));
    }
    EXPECT_EQ(dl->Status(), DL_Cancelled);
    // Blocks beyond a gap never reach the disk: the partial, which got no
    // byte in order, is gone.
    EXPECT_FALSE(std::filesystem::exists(partial));
    EXPECT_NE(logText().find("Too many blocks of song.ogg arrived out of order"),
              std::string::npos);
}

TEST_F(DownloadRecordTest, OpenAndShowFolderHandTheDesktopTheFileAndItsFolder) {
    // The recorder catches what the desktop is asked to open: openFile passes localPath and
    // openFolder passes its parent folder.
    const platform::ScopedDesktopRecorder desktop;
    dl->openFile();
    dl->openFolder();
    EXPECT_EQ(desktop.opened(), (std::vector<std::string>{file("Files/song.ogg"), file("Files")}));
}

}  // namespace
}  // namespace tornel
