/*
 * Tests TransferLists, which writes download records and upload records into keyed list views. It
 * covers the text of each column in every download state, the name shown for a pushed file, and
 * the speed units. For uploads it covers row order, a size that is written once, and the sampling
 * window behind the speed. It also checks that an unchanged refresh writes no cell, and that
 * removal works whichever of the row and the record goes first. Downloads are added to
 * state.downloads under their key. Uploads are separate records passed in a vector whose element 0
 * is null.
 */
#include "core/transfers/transfer_lists.h"
#include "support/download_phases.h"
#include "app/ui/window_fixture.h"
#include "core/state/download.h"
#include "qellib/x_file.h"
#include "support/file_contents.h"
#include "ui/controls/keyed_list_view.h"
#include "ui/controls/transfer_columns.h"

#include <QSignalSpy>

namespace tornel::test {
namespace {

using Row = std::vector<std::string>;

// Counts setButtons calls, so a test can see how often a refresh asked its owner to update the
// buttons.
class CountingOwner : public TransferListOwner {
  public:
    void setButtons() override { ++buttonUpdates; }
    int buttonUpdates = 0;
};

// Real list widgets and records, the test clock, the default time-out.
class TransferListsTest : public WindowTest {
  protected:
    // Sets the peer PEER and the phase, then registers the download in state.downloads under
    // `key`.
    std::shared_ptr<cDownload> addDownload(const std::string& key, int32_t status,
                                           const std::string& remotePath = "\\Music\\song.mp3") {
        auto dl = std::make_shared<cDownload>(state);
        dl->Key = key;
        dl->remotePath = remotePath;
        dl->nodeID = "PEER";
        test::putInPhase(*dl, status);
        state.downloads.add(dl, key);
        return dl;
    }

    // Resource is built from reqID, so "R1" becomes "\Docs\R1.txt", shown as "R1.txt".
    static std::shared_ptr<qel::cXFile> upload(const std::string& reqID, qel::enmFileStatus status,
                                               int64_t progress = 0, int64_t size = 0) {
        auto record = std::make_shared<qel::cXFile>();
        record->reqID = reqID;
        record->Resource = "\\Docs\\" + reqID + ".txt";
        record->nodeID = "PEER";
        record->Status = status;
        record->lngProgress = progress;
        record->lngSize = size;
        return record;
    }

    // The library's shape: element 0 empty.
    using Uploads = std::vector<std::shared_ptr<qel::cXFile>>;
    // Records start at index 1 behind a null element 0.
    static Uploads listed(std::initializer_list<std::shared_ptr<qel::cXFile>> records) {
        Uploads all{nullptr};
        all.insert(all.end(), records);
        return all;
    }

    // Reads the six columns by key: name, status, progress, size, speed, user.
    static Row row(const ui::KeyedListView& list, const std::string& key) {
        Row cells;
        for (int column = 0; column < 6; ++column) {
            cells.push_back(list.cellText(key, column));
        }
        return cells;
    }

    ui::ImageList icons;
    ui::KeyedListView lvDown{nullptr, QStringLiteral("lvDown"), icons, ui::downloadColumns()};
    ui::KeyedListView lvUp{nullptr, QStringLiteral("lvUp"), icons, ui::uploadColumns()};
    TransferLists lists{state};
};

TEST_F(TransferListsTest, DownloadRowsInEveryState) {
    state.users.add(std::make_shared<cUser>(cUser{"PEER", "Ann"}), "PEER");
    struct Case {
        int32_t status;
        std::string extended;
        int64_t progress;
        int64_t size;
        Row expected;
    };
    // Progress rounds to the nearest percent: 449/1000 gives 45% and 99/400 gives 25%. 1023/1024
    // shows as 100%. A progress of -1 shows 0% when a size is known and "-" otherwise. An extended
    // status such as "Busy" replaces the state word.
    const std::vector<Case> cases{
        {DL_Pending, "", -1, 0, {"song.mp3", "Pending", "-", "-", "-", "Ann"}},
        {DL_Starting, "", -1, 2048, {"song.mp3", "Starting", "0%", "-", "-", "Ann"}},
        {DL_Downloading,
         "Asking Permission",
         -1,
         2048,
         {"song.mp3", "Asking Permission", "0%", "2 KB", "0 bytes/s", "Ann"}},
        {DL_Downloading,
         "",
         449,
         1000,
         {"song.mp3", "Downloading", "45%", "1000 bytes", "0 bytes/s", "Ann"}},
        {DL_Complete, "", 1023, 1024, {"song.mp3", "Complete", "100%", "1 KB", "-", "Ann"}},
        {DL_Cancelled, "Busy", -1, 0, {"song.mp3", "Busy", "-", "0 bytes", "-", "Ann"}},
        {DL_Cancelled, "", 99, 400, {"song.mp3", "Cancelled", "25%", "400 bytes", "-", "Ann"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // Each download starts as pending and is then moved into its case's phase.
        const auto dl = addDownload("K" + std::to_string(i), DL_Pending);
        test::putInPhase(*dl, cases[i].status, cases[i].extended);
        dl->lngProgress = cases[i].progress;
        dl->lngSize = cases[i].size;
    }
    CountingOwner owner;
    lists.updateTransfers(lvDown, lvUp, owner);
    // One updateTransfers call asks the owner for one button update.
    EXPECT_EQ(owner.buttonUpdates, 1);
    ASSERT_EQ(lvDown.rowCount(), int(cases.size()));
    for (size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(row(lvDown, "K" + std::to_string(i)), cases[i].expected) << i;
        EXPECT_EQ(ui::KeyedListView::keyOf(lvDown.topLevelItem(int(i))), "K" + std::to_string(i))
            << "new downloads join at the end";
    }

    // The state word comes back once the extended status is cleared; an
    // unknown sender is "Unknown User".
    state.downloads.item("K2")->moveTo(Stage::Receiving);
    state.downloads.item("K2")->nodeID = "STRANGER";
    // updateDownloads alone refreshes rows that already exist, without an owner.
    lists.updateDownloads(lvDown);
    EXPECT_EQ(lvDown.cellText("K2", 1), "Downloading");
    EXPECT_EQ(lvDown.cellText("K2", 5), "Unknown User");
}

TEST_F(TransferListsTest, APushedFileIsListedUnderTheNameItWasSavedAs) {
    // A pushed file is named after its local file, "big300 (2).bin". A fetched one keeps the last
    // part of its remote path, whatever its local name.
    const auto pushed = addDownload("PUSHED", DL_Downloading, "\\UPLOAD\\big300.bin");
    pushed->pushedFile = true;
    pushed->localPath = folder.file("big300 (2).bin");
    addDownload("FETCHED", DL_Downloading, "\\Music\\big300.bin")->localPath =
        folder.file("elsewhere.bin");
    CountingOwner owner;
    lists.updateTransfers(lvDown, lvUp, owner);
    EXPECT_EQ(lvDown.cellText("PUSHED", 0), "big300 (2).bin");
    EXPECT_EQ(lvDown.cellText("FETCHED", 0), "big300.bin") << "a download keeps the remote name";
}

TEST_F(TransferListsTest, DownloadSpeedDividesBy1000AndUploadSpeedBy1024) {
    const auto dl = addDownload("D", DL_Downloading);
    dl->lngSize = 100000000;
    dl->lngThisChunk = 1500 * 15;  // over the 15 s window: 1500 bytes a second
    lists.updateDownloads(lvDown);
    // 1500 bytes a second divided by 1000 gives 1.5 KB/s.
    EXPECT_EQ(lvDown.cellText("D", 4), "1.5 KB/s");

    const auto sending = upload("U", qel::FS_Transferring, 0, 100000000);
    lists.showUploads(lvUp, listed({sending}));
    EXPECT_EQ(lvUp.cellText("U", 4), "0 bytes/s") << "the first sight records no sample";
    // 1536 * 15 bytes over the 15 s window is 1536 bytes a second; divided by 1024 that gives 1.5
    // KB/s.
    sending->lngProgress += 1536 * 15;
    clock.advance(1000);
    lists.showUploads(lvUp, listed({sending}));
    EXPECT_EQ(lvUp.cellText("U", 4), "1.5 KB/s");
}

TEST_F(TransferListsTest, UploadRowsNewestOnTopWithTheirTexts) {
    writeFile(folder.file("a.txt"), std::string(1536, 'a'));
    writeFile(folder.file(".hidden"), "h");
    const auto first = upload("R1", qel::FS_Transferring, 0, 2048);
    first->fullPath = folder.file("a.txt");
    const auto second = upload("R2", qel::enmFileStatus{}, 0, 0);
    second->fullPath = folder.file(".hidden");
    const auto noRequest = upload("", qel::FS_Complete, 99, 100);
    noRequest->Resource = "\\Docs\\pushed.bin";
    // Passed oldest first; the last record ends up in the top row.
    lists.showUploads(lvUp, listed({first, second, noRequest}));

    // An upload without a reqID is keyed by its Resource followed by its nodeID.
    EXPECT_EQ(lvUp.keys(), (std::vector<std::string>{"\\Docs\\pushed.binPEER", "R2", "R1"}));
    // The size comes from the file on disk, 1536 bytes or 1.5 KB, not from lngSize.
    EXPECT_EQ(row(lvUp, "R1"),
              (Row{"R1.txt", "Uploading", "0%", "1.5 KB", "0 bytes/s", "Unknown User"}));
    EXPECT_EQ(row(lvUp, "R2"), (Row{"R2.txt", "", "-", "", "-", "Unknown User"}))
        << "not started: the status is left as it is; a hidden file shows no size";
    // A complete upload shows 100% although 99 of 100 bytes are counted. Without a fullPath its
    // size cell stays empty.
    EXPECT_EQ(row(lvUp, "\\Docs\\pushed.binPEER"),
              (Row{"pushed.bin", "Complete", "100%", "", "-", "Unknown User"}));
    // The tag holds the reqID, and is empty when there is none.
    EXPECT_EQ(lvUp.tag("R1"), "R1");
    EXPECT_EQ(lvUp.tag("\\Docs\\pushed.binPEER"), "");

    // Re-routing shows while transferring; cancelled wins over any extended
    // status; the size is written once only.
    first->extendedStatus = "Re-routing";
    // The file grows to 5000 bytes, but the size cell keeps its first value.
    writeFile(folder.file("a.txt"), std::string(5000, 'a'));
    lists.showUploads(lvUp, listed({first, second, noRequest}));
    EXPECT_EQ(lvUp.cellText("R1", 1), "Re-routing");
    EXPECT_EQ(lvUp.cellText("R1", 3), "1.5 KB");
    first->Status = qel::FS_Canceled;
    // Only the first record is passed, yet the other two rows remain.
    lists.showUploads(lvUp, listed({first}));
    EXPECT_EQ(lvUp.cellText("R1", 1), "Cancelled");
    EXPECT_EQ(lvUp.cellText("R1", 4), "-");
    EXPECT_EQ(lvUp.rowCount(), 3) << "rows stay until cleared";
}

TEST_F(TransferListsTest, UploadSpeedWindowAndStatus) {
    std::deque<cChunk> samples;
    // A finished upload gives -1 and records no sample.
    EXPECT_EQ(uploadSpeed(5000, qel::FS_Complete, samples, 10000), -1);
    EXPECT_TRUE(samples.empty());
    // 15000 bytes over the 15 s window gives 1000 bytes a second.
    EXPECT_EQ(uploadSpeed(15000, qel::FS_Transferring, samples, 10000), 1000);
    clock.advance(15000);
    EXPECT_EQ(uploadSpeed(0, qel::FS_Transferring, samples, 10000), 1000)
        << "15000 ms still counts";
    clock.advance(1);
    // The first sample, now 15001 ms old, falls out of the window; the two zero-byte samples
    // remain.
    EXPECT_EQ(uploadSpeed(0, qel::FS_Transferring, samples, 10000), 0) << "15001 ms is dropped";
    EXPECT_EQ(samples.size(), 2u);
}

TEST_F(TransferListsTest, AnUnchangedRefreshWritesNothing) {
    addDownload("A", DL_Complete)->lngSize = 10;
    test::putInPhase(*addDownload("B", DL_Pending), DL_Downloading, "Asking Permission");
    lists.updateDownloads(lvDown);
    // Watches writes only after the first fill, so the identical second refresh must produce none.
    QSignalSpy writes(lvDown.model(), &QAbstractItemModel::dataChanged);
    lists.updateDownloads(lvDown);
    EXPECT_EQ(writes.count(), 0);
    // Changes one cell of row B, which gives exactly one write.
    state.downloads.item("B")->setOwnersAnswer(false);
    lists.updateDownloads(lvDown);
    EXPECT_EQ(writes.count(), 1);
    setListText(lvDown, "missing", 1, "x");  // no row: ignored
}

TEST_F(TransferListsTest, RemoveDownloadInEitherOrder) {
    const auto rowGone = addDownload("A", DL_Complete);
    const auto recordGone = addDownload("B", DL_Complete);
    lists.updateDownloads(lvDown);

    // The row goes first, and removeDownload still drops the record.
    lvDown.removeRow("A");
    removeDownload(state, *rowGone, &lvDown);
    EXPECT_FALSE(state.downloads.exists("A"));

    // The record goes first, and removeDownload still drops the row.
    state.downloads.remove("B");
    removeDownload(state, *recordGone, &lvDown);
    EXPECT_FALSE(lvDown.rowExists("B"));
    EXPECT_EQ(lvDown.rowCount(), 0);
}

}  // namespace
}  // namespace tornel::test
