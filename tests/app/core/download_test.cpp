/*
 * Drives whole downloads from a peer through the DownloadTest fixture and checks how each one
 * ends. A test shares files with sharedFile and sets limits and window options on state. It then
 * starts downloads with download or downloadFile and waits for them with ended(n). Afterwards it
 * reads the record, the bytes on disk, and the texts, captions and timer that the window recorded.
 * record(n) counts from 1 and window(i) from 0, so record(1) and window(0) belong to the first
 * download. MemoryList keeps transfer rows in a map so that TransferLists output can be read back,
 * and ResumeTest repeats one cancel-and-resume run for four states of the partial file.
 */
#include "core/downloads/download_manager.h"
#include "support/download_phases.h"
#include "core/transfers/transfer_lists.h"
#include "core/transfers/lost_peer_watch.h"
#include "download_fixture.h"
#include "qellib/x_file.h"
#include "support/socket_recorder.h"

#include <QTimer>

#include <map>

#include <gtest/gtest.h>

namespace tornel {
namespace {

using test::DownloadTest;
using test::readFile;
using test::waitUntil;
using test::writeFile;

TEST_F(DownloadTest, AFileArrivesWholeThroughStartingAndDownloadingToComplete) {
    const std::string bytes = sharedFile("a.bin", 5000);
    state.ShowDLWindow = true;
    state.ShowTransWindow = true;
    download("a.bin");
    const std::shared_ptr<cDownload> dl = record(1);
    ASSERT_TRUE(ended(1));

    EXPECT_EQ(dl->Status(), DL_Complete);
    EXPECT_TRUE(readFile(local("a.bin")) == bytes);
    EXPECT_EQ(dl->extendedStatus(), "");
    EXPECT_EQ(dl->lngSize, 5000);
    // lngProgress holds the index of the last byte received, not a count: 5000 bytes end at index
    // 4999, which is why the resume tests add one to get the number of bytes.
    EXPECT_EQ(dl->lngProgress, 4999);
    const auto& w = window(0);
    EXPECT_EQ(w.shown, std::vector<bool>{false});
    EXPECT_EQ(downloads->transfersShown, 1);
    EXPECT_EQ(w.texts.at("lblName"), "a.bin");
    // Sizes are shown in units of 1024 bytes with one decimal: 5000 / 1024 = 4.88, shown as 4.9
    // KB.
    EXPECT_EQ(w.texts.at("lblProgress"), "100% of 4.9 KB");
    EXPECT_EQ(w.texts.at("lblTitle"), "Download Complete");
    EXPECT_EQ(w.texts.at("lblSubtitle"), "The file has been transferred");
    EXPECT_EQ(w.texts.at("cmdCancel"), "&Close");
    EXPECT_EQ(w.texts.at("lblSpeed"), "");
    // The progress bar's full value is 1000.
    EXPECT_EQ(w.progress, 1000);
    EXPECT_TRUE(w.fileButtons);
    EXPECT_FALSE(w.timer) << "a completed window shows no more speed";
    EXPECT_EQ(w.speedShown, 1);
    // The captions trace the run: the first says Connecting, a 100% caption appears along the way,
    // and the last names the end state.
    EXPECT_EQ(w.captions.front(), "Connecting - a.bin");
    EXPECT_NE(std::find(w.captions.begin(), w.captions.end(), "100% - a.bin"), w.captions.end());
    EXPECT_EQ(w.captions.back(), "Complete - a.bin");
    // An empty log means the run logged no error.
    EXPECT_EQ(logText(), "");
}

// The checks of running transfers wake only while there is one to check.
TEST_F(DownloadTest, TheLostPeerWatchWakesOnlyWhileADownloadRuns) {
    const LostPeerWatch& watch = state.controller->lostPeerWatch();
    EXPECT_FALSE(watch.watching());
    sharedFile("a.bin", 200000);  // in blocks of 1 KiB
    download("a.bin");
    ASSERT_TRUE(waitUntil([&] { return record(1)->Status() >= DL_Downloading; }));
    // The download may already be Complete when this check runs, and the watch may then have
    // stopped, so either case is accepted.
    EXPECT_TRUE(watch.watching() || record(1)->Status() == DL_Complete);
    ASSERT_TRUE(ended(1));
    EXPECT_EQ(record(1)->Status(), DL_Complete);
    // The watch may stop some time after the download ends, so the test waits instead of checking
    // at once.
    EXPECT_TRUE(waitUntil([&] { return !watch.watching(); }));
}

TEST_F(DownloadTest, TheStateSequenceIsPendingStartingDownloadingComplete) {
    sharedFile("a.bin", 3000);
    std::vector<int32_t> trail;
    // Records a status only when it differs from the last one, so repeated samples collapse into a
    // single entry per phase.
    const auto note = [&](int32_t status) {
        if (trail.empty() || trail.back() != status) {
            trail.push_back(status);
        }
    };
    // Catches the status the record has when its window is made, before the sampler can first run.
    downloads->onNewWindow = [&](const cDownload& dl) { note(dl.Status()); };
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        // The timer can fire before the first download is in the list, when record(1) would have
        // nothing to return.
        if (!state.downloads.empty()) {
            note(record(1)->Status());
        }
    });
    // An interval of 0 fires on each pass of the event loop, so the status is sampled as often as
    // possible while the test waits in ended.
    sampler.start(0);
    download("a.bin");
    ASSERT_TRUE(ended(1));
    // The last sample may come before the end, so the final status is noted once more.
    note(record(1)->Status());
    EXPECT_EQ(trail, (std::vector<int32_t>{DL_Pending, DL_Starting, DL_Downloading, DL_Complete}));
}

TEST_F(DownloadTest, WithOnePlaceTheSecondWaitsAsPendingAndStartsWhenTheFirstEnds) {
    const std::string first = sharedFile("a.bin", 20000);
    const std::string second = sharedFile("b.bin", 7000);
    // Only one download may run at a time, so the second must queue.
    state.MaxDL = 1;
    download("a.bin");
    download("b.bin");
    // Waits for the second download's window to show that it is queued.
    ASSERT_TRUE(waitUntil([&] { return window(1).texts.at("lblProgress") == "Pending"; }));
    EXPECT_EQ(record(2)->Status(), DL_Pending);
    EXPECT_EQ(window(1).texts.at("caption"), "Pending - b.bin");
    // Once the first ends, the second takes the free place and runs to completion.
    ASSERT_TRUE(ended(1));
    ASSERT_TRUE(ended(2));
    EXPECT_EQ(record(2)->Status(), DL_Complete);
    EXPECT_TRUE(readFile(local("a.bin")) == first);
    EXPECT_TRUE(readFile(local("b.bin")) == second);
}

TEST_F(DownloadTest, AMissingFileIsBusyAndAnEmptyOneEndsWithoutTouchingTheLocalFile) {
    writeFile(share() + "/empty.bin", "");
    writeFile(local("empty.bin"), "kept");
    state.MaxDL = 1;
    // A file the peer does not share is reported as Busy and ends Cancelled; with MaxDL at 1, the
    // empty one still runs after it.
    download("missing.bin");
    download("empty.bin");
    ASSERT_TRUE(ended(1));
    ASSERT_TRUE(ended(2));
    EXPECT_EQ(record(1)->Status(), DL_Cancelled);
    EXPECT_EQ(record(1)->extendedStatus(), "Busy");
    EXPECT_EQ(record(2)->Status(), DL_Cancelled);
    EXPECT_EQ(record(2)->extendedStatus(), "Empty File");
    // The missing file leaves no local file behind, and the empty one leaves the existing local
    // file with its old contents.
    EXPECT_FALSE(std::filesystem::exists(local("missing.bin")));
    EXPECT_EQ(readFile(local("empty.bin")), "kept");
}

TEST_F(DownloadTest, AnEndedDownloadsWindowSaysHowItEnded) {
    writeFile(share() + "/empty.bin", "");
    sharedFile("a.bin", 3000);
    state.ShowDLWindow = true;
    download("empty.bin");
    download("a.bin");
    ASSERT_TRUE(ended(1));
    ASSERT_TRUE(ended(2));
    // Expected texts per window index: window 0 is the empty file and window 1 is a.bin, whose
    // 3000 bytes show as 2.9 KB (3000 / 1024 = 2.93).
    const struct {
        size_t window;
        std::map<std::string, std::string> texts;
    } cases[] = {
        {0,
         {{"lblProgress", "Empty File"},
          {"caption", "Cancelled - empty.bin"},
          {"lblTitle", "Download Cancelled"},
          {"lblSubtitle", "The file has not been transferred"},
          {"cmdCancel", "&Close"}}},
        {1,
         {{"lblProgress", "100% of 2.9 KB"},
          {"caption", "Complete - a.bin"},
          {"lblTitle", "Download Complete"},
          {"lblSubtitle", "The file has been transferred"},
          {"cmdCancel", "&Close"}}},
    };
    for (const auto& c : cases) {
        for (const auto& [control, text] : c.texts) {
            // operator[] yields an empty text for a control the window never set, so a missing
            // control fails the comparison instead of throwing; the window index and control name
            // are printed with any failure.
            EXPECT_EQ(window(c.window).texts[control], text) << c.window << " " << control;
        }
        // No ended window keeps its speed timer.
        EXPECT_FALSE(window(c.window).timer);
    }
}

TEST_F(DownloadTest, ALocalFileThatCannotBeMadeEndsTheDownloadAndFreesItsPlace) {
    sharedFile("a.bin", 2000);
    const std::string bytes = sharedFile("b.bin", 2000);
    state.MaxDL = 1;
    // The local path lies inside folders that do not exist, so the local file cannot be created.
    downloadFile(state, remote("a.bin"), file("no/such/folder/a.bin"), "PEER-NODE");
    ASSERT_TRUE(ended(1));
    EXPECT_EQ(record(1)->Status(), DL_Cancelled);
    EXPECT_EQ(record(1)->extendedStatus(), "Folder missing");
    // The failure is logged under startDownload.
    EXPECT_NE(logText().find("[startDownload]"), std::string::npos);
    // With MaxDL at 1, this download can only run if the failed one gave up its place.
    download("b.bin");
    ASSERT_TRUE(ended(2));
    EXPECT_TRUE(readFile(local("b.bin")) == bytes);
}

TEST_F(DownloadTest, TheSameFileTwiceIsRefusedAlsoWhenCompleteButAllowedFromAnotherNode) {
    sharedFile("a.bin", 1000);
    download("a.bin");
    ASSERT_TRUE(ended(1));
    // The same remote file from the same node is refused with one prompt, even though the first
    // has completed, and no record is added.
    download("a.bin");
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].text, "You are already downloading \"a.bin\".");
    EXPECT_EQ(prompts->shown[0].title, "Duplicate Download");
    EXPECT_EQ(prompts->shown[0].icon, PromptIcon::Information);
    EXPECT_EQ(state.downloads.count(), 1u);

    // The same file from another node is accepted as a second record.
    downloadFile(state, remote("a.bin"), local("a.bin"), "OTHER-NODE");
    EXPECT_EQ(state.downloads.count(), 2u);
    // The first has ended, and its file stays as it is.
    EXPECT_EQ(record(2)->localPath, local("a (2).bin"));
}

TEST_F(DownloadTest, TwoRunningDownloadsOfOneNameWriteTwoFiles) {
    sharedFile("a.bin", 1000);
    state.MaxDL = 1;
    // Both later downloads queue behind the first under MaxDL 1, yet they already have distinct
    // numbered names before either of them starts.
    download("a.bin");
    downloadFile(state, remote("a.bin"), local("a.bin"), "OTHER-NODE");
    downloadFile(state, remote("a.bin"), local("a.bin"), "THIRD-NODE");
    EXPECT_EQ(record(2)->localPath, local("a (2).bin"));
    EXPECT_EQ(record(3)->localPath, local("a (3).bin"));
}

TEST_F(DownloadTest, ANewDownloadNeverTakesThePlaceOfAFileAlreadyThere) {
    const std::string bytes = sharedFile("a.bin", 3000);
    const std::string second = sharedFile("b.bin", 2000);
    // Unrelated local bytes that must survive the download of a.bin.
    const std::string mine = test::patternBytes(5000, 9);
    writeFile(local("a.bin"), mine);
    state.MaxDL = 1;
    download("a.bin");
    download("b.bin");  // waits for the first; its name is free when it is set up
    // This file is created after the second download was queued; the test expects the name to be
    // checked again, which moves the download to b (2).bin.
    writeFile(local("b.bin"), "made meanwhile");
    ASSERT_TRUE(ended(1));
    ASSERT_TRUE(ended(2));
    EXPECT_TRUE(readFile(local("a.bin")) == mine);
    EXPECT_EQ(record(1)->localPath, local("a (2).bin"));
    EXPECT_TRUE(readFile(local("a (2).bin")) == bytes);
    EXPECT_EQ(readFile(local("b.bin")), "made meanwhile");
    EXPECT_EQ(record(2)->localPath, local("b (2).bin"));
    EXPECT_TRUE(readFile(local("b (2).bin")) == second);
    // The window shows the name actually written, not the one requested.
    EXPECT_EQ(window(1).texts.at("lblName"), "b (2).bin");
}

// A list of rows in memory.
class MemoryList : public TransferList {
  public:
    bool rowExists(const std::string& key) const override { return cells.contains(key); }
    void addRow(const std::string& key, const std::string& text, const std::string&,
                bool) override {
        // Only the text of column 0 is kept; the other arguments are dropped.
        cells[key][0] = text;
    }
    std::string cellText(const std::string& key, int column) const override {
        const auto& row = cells.at(key);
        const auto cell = row.find(column);
        // A row that was never added makes at throw std::out_of_range, while a column that was
        // never set reads as an empty string.
        return cell == row.end() ? std::string() : cell->second;
    }
    void setCellText(const std::string& key, int column, const std::string& text) override {
        // The row must already exist, so setting a cell on an unknown key throws.
        cells.at(key)[column] = text;
    }
    // Tags are neither kept nor returned.
    std::string tag(const std::string&) const override { return {}; }
    void setTag(const std::string&, const std::string&) override {}
    void removeRow(const std::string& key) override { cells.erase(key); }

    // Maps each row key to its column numbers, and each column number to its text.
    std::map<std::string, std::map<int, std::string>> cells;
};

TEST_F(DownloadTest, TransferRowsNameAPeerTheNodeKnowsAlsoWhenItIsNotListedAsAUser) {
    sharedFile("a.bin", 1000);
    download("a.bin");
    ASSERT_TRUE(ended(1));
    // No user is listed, so a name for PEER-NODE can come only from what the node knows of it.
    ASSERT_TRUE(state.users.empty());
    auto upload = std::make_shared<qel::cXFile>();
    upload->reqID = "R1";
    upload->Resource = "\\a.bin";
    upload->nodeID = "PEER-NODE";
    // A copy of the same upload, given another request id and a node the session does not know.
    auto stranger = std::make_shared<qel::cXFile>(*upload);
    stranger->reqID = "R2";
    stranger->nodeID = "NOBODY";

    TransferLists lists(state);
    MemoryList lvDown;
    MemoryList lvUp;
    lists.updateDownloads(lvDown);
    // The list handed over holds a null entry ahead of the two uploads.
    lists.showUploads(lvUp, {nullptr, upload, stranger});
    // Column 5 holds the peer's name: the known node shows as Peer and the unknown one as Unknown
    // User.
    EXPECT_EQ(lvDown.cellText(record(1)->Key, 5), "Peer");
    EXPECT_EQ(lvUp.cellText("R1", 5), "Peer");
    EXPECT_EQ(lvUp.cellText("R2", 5), "Unknown User");
}

// What happens to the partial file between the cancel and the resume.
enum class PartialFile { Kept, Deleted, Truncated, Longer };

// Runs its test once for each PartialFile value.
class ResumeTest : public DownloadTest, public ::testing::WithParamInterface<PartialFile> {};

TEST_P(ResumeTest, CancelledMidwayThenResumedGivesTheWholeFile) {
    state.Timeout = 5000;  // the wait for the peer's MD5, on a busy machine
    // Far more than the sender's first window, so that its upload still runs
    // when the download is cancelled after its first chunks.
    constexpr int64_t Size = 3000000;
    const std::string bytes = sharedFile("big.bin", Size);
    download("big.bin");
    const std::shared_ptr<cDownload> first = record(1);
    // Cancels from within a progress update once more than 20000 bytes have arrived and the
    // download is still running.
    window(0).onProgress = [&](const std::string& text) {
        if (text.find('%') != std::string::npos && first->lngProgress > 20000 &&
            first->Status() == DL_Downloading) {
            first->cancelOp();
        }
    };
    ASSERT_TRUE(ended(1));
    ASSERT_EQ(first->Status(), DL_Cancelled);
    // The sender sees its upload cancelled.
    ASSERT_TRUE(waitUntil([&] {
        const auto uploads = peer.getUploads();
        // Waits until the peer lists two entries and the one at index 1 is marked cancelled.
        return uploads.size() == 2 && uploads[1]->Status == qel::FS_Canceled;
    }));
    // One more than the last byte index: a last index of 20479 means 20480 bytes.
    const int64_t received = first->lngProgress + 1;
    ASSERT_LT(received, Size);
    const std::string partial = local("big.bin.part");
    // The partial holds every received byte and no more, and the final file does not exist yet.
    ASSERT_EQ(std::filesystem::file_size(partial), static_cast<uintmax_t>(received));
    EXPECT_FALSE(std::filesystem::exists(local("big.bin")));
    switch (GetParam()) {
        case PartialFile::Kept:
            break;
        case PartialFile::Deleted:
            std::filesystem::remove(partial);
            break;
        case PartialFile::Truncated:
            // Keeps half of the received bytes, for example 20480 cut to 10240.
            std::filesystem::resize_file(partial, static_cast<uintmax_t>(received / 2));
            break;
        case PartialFile::Longer:
            // The right first bytes, followed by 5000 bytes that the peer's file does not have.
            writeFile(partial, bytes.substr(0, received) + std::string(5000, 'x'));
            break;
    }

    resumeDownload(state, first);
    ASSERT_EQ(state.downloads.count(), 1u);
    // Resuming replaces the old record with a new one in the same place instead of adding a
    // second.
    ASSERT_NE(record(1), first);
    ASSERT_TRUE(ended(1));
    EXPECT_EQ(record(1)->Status(), DL_Complete);
    EXPECT_TRUE(readFile(local("big.bin")) == bytes);
    // In every case the final file is whole and the partial is gone.
    EXPECT_FALSE(std::filesystem::exists(partial));
    // 3000000 / 1048576 = 2.86, shown as 2.9 MB.
    EXPECT_EQ(window(1).texts.at("lblProgress"), "100% of 2.9 MB");
}

// Names each instance after its parameter; the last return is reached only by a value outside the
// four enumerators.
std::string partialFileName(const ::testing::TestParamInfo<PartialFile>& info) {
    switch (info.param) {
        case PartialFile::Kept:
            return "Kept";
        case PartialFile::Deleted:
            return "Deleted";
        case PartialFile::Truncated:
            return "Truncated";
        case PartialFile::Longer:
            return "Longer";
    }
    return "Unknown";
}

INSTANTIATE_TEST_SUITE_P(PartialFiles, ResumeTest,
                         ::testing::Values(PartialFile::Kept, PartialFile::Deleted,
                                           PartialFile::Truncated, PartialFile::Longer),
                         partialFileName);

TEST_F(DownloadTest, AResumedDownloadWithEveryByteOnDiskCompletesWithoutAskingForBytes) {
    state.Timeout = 5000;  // the wait for the peer's MD5, on a busy machine
    const std::string bytes = sharedFile("a.bin", 4000);
    // A cancelled record that claims every byte: last index 3999 of 4000.
    auto old = std::make_shared<cDownload>(state);
    old->Key = GUID();
    old->remotePath = remote("a.bin");
    old->nodeID = "PEER-NODE";
    old->localPath = local("a.bin");
    old->lngSize = 4000;
    old->lngProgress = 3999;
    test::putInPhase(*old, DL_Cancelled);
    state.downloads.add(old, old->Key);
    // claimNew gives the partial path tied to this record and its origin, and the whole file is
    // written there.
    writeFile(state.partials.claimNew(old, PartialOrigin{"PEER-NODE", remote("a.bin"), 4000}),
              bytes);
    resumeDownload(state, old);
    ASSERT_TRUE(ended(1));
    EXPECT_EQ(record(1)->Status(), DL_Complete);
    // No request id was ever set, so nothing was asked of the peer.
    EXPECT_EQ(record(1)->reqID, "");
    EXPECT_TRUE(readFile(local("a.bin")) == bytes);
    EXPECT_FALSE(std::filesystem::exists(local("a.bin.part")));
    // One entry, against the two seen in ResumeTest after one upload, so no upload was started.
    EXPECT_EQ(peer.getUploads().size(), 1u);
}

TEST_F(DownloadTest, ResumingADownloadThatNeverReceivedAskesForTheWholeFile) {
    const std::string bytes = sharedFile("a.bin", 4000);
    auto old = std::make_shared<cDownload>(state);
    old->Key = GUID();
    old->remotePath = remote("a.bin");
    old->nodeID = "PEER-NODE";
    old->localPath = local("a.bin");
    // A last index of -1 means no byte was received.
    old->lngProgress = -1;
    test::putInPhase(*old, DL_Cancelled);
    writeFile(local("a.bin.part"), "");  // its own partial, still empty
    resumeDownload(state, old);
    ASSERT_TRUE(ended(1));
    EXPECT_EQ(record(1)->extendedStatus(), "");
    // The record's own empty partial does not push the file to a numbered name.
    EXPECT_EQ(record(1)->localPath, local("a.bin"));
    EXPECT_TRUE(readFile(local("a.bin")) == bytes);
}

TEST_F(DownloadTest, APushedFileCannotBeResumed) {
    // Precondition: the session knows PEER-NODE, which supplies the name Peer used in the prompt.
    ASSERT_FALSE(state.qelSession->getNodeInfo("PEER-NODE", false).at(0).ID.empty());
    auto pushed = std::make_shared<cDownload>(state);
    pushed->Key = GUID();
    pushed->remotePath = "\\UPLOAD\\notes.txt";
    pushed->nodeID = "PEER-NODE";
    pushed->pushedFile = true;
    test::putInPhase(*pushed, DL_Cancelled);
    state.downloads.add(pushed, pushed->Key);
    resumeDownload(state, pushed);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].text,
              "notes.txt cannot be resumed as it was sent specifically by Peer.\rThe file must be "
              "re-sent by the other party.");
    EXPECT_EQ(prompts->shown[0].title, "Resume file");
    EXPECT_EQ(prompts->shown[0].icon, PromptIcon::Exclamation);
    // The refused resume leaves the same record in place.
    EXPECT_EQ(record(1), pushed);
}

TEST_F(DownloadTest, TheSendersCancelEndsTheDownloadAndClosesItsWindow) {
    sharedFile("big.bin", 300000);
    download("big.bin");
    const std::shared_ptr<cDownload> dl = record(1);
    bool told = false;
    window(0).onProgress = [&](const std::string& text) {
        if (!told && text.find('%') != std::string::npos) {
            told = true;
            // On the first progress update, the peer sends a cancel status for this request.
            peer.sendFile(state.NodeGUID, dl->reqID, "", qel::FS_Canceled);
        }
    };
    ASSERT_TRUE(ended(1));
    EXPECT_EQ(dl->Status(), DL_Cancelled);
    EXPECT_EQ(dl->extendedStatus(), "Cancelled by sender");
    // The window is unloaded once, and no prompt is left showing.
    EXPECT_EQ(window(0).unloads, 1);
    EXPECT_FALSE(window(0).showPrompt);
    // The download's file access has been released.
    EXPECT_FALSE(dl->fileIO);
    // Opened again from the Transfers view, it says how the download ended.
    EXPECT_EQ(window(0).texts["lblProgress"], "Cancelled by sender");
    EXPECT_EQ(window(0).texts["caption"], "Cancelled - big.bin");
    EXPECT_FALSE(window(0).timer);
}

}  // namespace
}  // namespace tornel
