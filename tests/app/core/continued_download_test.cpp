/*
 * Tests that a download broken off partway and then taken up again ends with exactly the sender's
 * current bytes. It may be taken up by a new download from the same or another sender, by its
 * row's Resume, or after a restart. Parameterised suites run each case in two ways, chosen by
 * GetParam(). Each test shares seeded bytes from a peer (b or c), starts a download, cuts it off
 * after StopAfter bytes with stopAfter, and then checks completeWith against the shared bytes and
 * the Range that was asked for. Further tests cover two same-named downloads, a remote file named
 * like a partial, and whether the controller still expects blocks after a cancel.
 */
#include "continued_download_fixture.h"
#include "core/downloads/download_manager.h"
#include "download_fixture.h"
#include "support/peer_node.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tornel {
namespace {

using test::ContinuedDownloadTest;
using test::FileSize;
using test::readFile;
using test::StopAfter;
using test::waitUntil;
using test::writeFile;

// How a download broken off is left before the next one starts.
enum class Left {
    RowCleared,    // its row cleared in the same run
    AfterRestart,  // the program ended (or was killed) and started again
};

// Gives gtest the suffix for each parameter's test names, so a failure shows which way the partial
// was left.
std::string leftName(const ::testing::TestParamInfo<Left>& info) {
    return info.param == Left::RowCleared ? "RowCleared" : "AfterRestart";
}

class LeftPartialTest : public ContinuedDownloadTest, public ::testing::WithParamInterface<Left> {
  protected:
    // RowCleared drops every row from state().downloads but stays in the same run. AfterRestart
    // calls start() again. In both cases the partial file on disk is not touched here.
    void leave() {
        if (GetParam() == Left::RowCleared) {
            state().downloads.clear();
        } else {
            start();
        }
    }
};

// B and C share report.bin with different seeds (1 and 2). The partial kept from B must not be
// reused for C's copy, and it must not be overwritten either.
TEST_P(LeftPartialTest, APartialAnotherSourceLeftIsLeftAloneAndTheFileComesWhole) {
    const std::string fromB = share(b, "report.bin", FileSize, 1);
    const std::string fromC = share(c, "report.bin", FileSize, 2);
    const std::shared_ptr<cDownload> first = download("NODE-B", "\\report.bin", "report.bin");
    const int64_t kept = stopAfter(first, StopAfter);
    const std::string partial = first->partialPath();
    leave();

    const std::shared_ptr<cDownload> second = download("NODE-C", "\\report.bin", "report.bin");
    EXPECT_TRUE(completeWith(second, fromC));
    EXPECT_EQ(second->localPath, local("report.bin"));
    ASSERT_TRUE(second->Range);
    EXPECT_EQ(second->Range->lngStart, -1);  // C was asked for its whole file
    // Compared with == rather than EXPECT_EQ so that a mismatch does not print two large binary
    // strings. The partial must still hold exactly B's first kept bytes.
    EXPECT_TRUE(readFile(partial) == fromB.substr(0, static_cast<size_t>(kept)));
}

// The same sender and unchanged bytes, so the partial is trusted. For example, if kept is 300000,
// the request starts at byte 300000 and the finished file still equals all of bytes.
TEST_P(LeftPartialTest, AnUnchangedFileContinuesFromItsPartialAndEndsExact) {
    const std::string bytes = share(b, "report.bin", FileSize, 1);
    const std::shared_ptr<cDownload> first = download("NODE-B", "\\report.bin", "report.bin");
    const int64_t kept = stopAfter(first, StopAfter);
    leave();

    const std::shared_ptr<cDownload> again = download("NODE-B", "\\report.bin", "report.bin");
    EXPECT_TRUE(completeWith(again, bytes));
    EXPECT_EQ(again->localPath, local("report.bin"));
    ASSERT_TRUE(again->Range);
    EXPECT_EQ(again->Range->lngStart, kept);  // only the bytes after the partial were asked for
    // Once the download ends whole, its report.bin.part is gone, so nothing is left to be mistaken
    // for a partial later.
    EXPECT_FALSE(std::filesystem::exists(local("report.bin.part")));
}

INSTANTIATE_TEST_SUITE_P(Ways, LeftPartialTest,
                         ::testing::Values(Left::RowCleared, Left::AfterRestart), leftName);

// How a stopped download is taken up again after its file changed on the sender.
enum class TakenUp {
    Resumed,                      // its row's Resume
    DownloadedAgainAfterRestart,  // a new download in a new run
};

class ChangedSourceTest : public ContinuedDownloadTest,
                          public ::testing::WithParamInterface<TakenUp> {};

// Each case uses its own file name, so no case can pick up another case's partial. Because the
// loop uses ASSERT_NE, the first failing case ends the whole test.
TEST_P(ChangedSourceTest, AFileChangedOnTheSenderComesWholeNeverSpliced) {
    struct Case {
        const char* name;
        int64_t size;  // of the changed file
    };
    const Case cases[] = {
        {"new bytes", FileSize},
        {"grown", FileSize * 3 / 2},
        {"shorter", StopAfter * 3 / 4},  // shorter than the bytes already kept
    };
    // Incremented before each share, so "new bytes" uses seeds 11 then 12, "grown" uses 13 then
    // 14, and "shorter" uses 15 then 16. The changed file never has the seed of the bytes already
    // kept.
    size_t seed = 10;
    for (const Case& change : cases) {
        const std::string name = std::string(change.name) + ".bin";
        share(b, name, FileSize, ++seed);
        const std::shared_ptr<cDownload> first = download("NODE-B", "\\" + name, name);
        stopAfter(first, StopAfter);
        const std::string changed = share(b, name, change.size, ++seed);

        std::shared_ptr<cDownload> again;
        if (GetParam() == TakenUp::Resumed) {
            // Resume adds a new row rather than reusing the stopped one. last() takes that newest
            // row, and it must not be first.
            resumeDownload(state(), first);
            again = last();
            ASSERT_NE(again, first) << change.name;
        } else {
            start();
            again = download("NODE-B", "\\" + name, name);
        }
        EXPECT_TRUE(completeWith(again, changed)) << change.name;
        EXPECT_EQ(again->localPath, local(name)) << change.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, ChangedSourceTest,
                         ::testing::Values(TakenUp::Resumed, TakenUp::DownloadedAgainAfterRestart),
                         [](const ::testing::TestParamInfo<TakenUp>& info) {
                             return info.param == TakenUp::Resumed
                                        ? std::string("Resumed")
                                        : std::string("DownloadedAgainAfterRestart");
                         });

// Two remote files, x/report.pdf and y/report.pdf, both saved as report.pdf. The stopped one is
// resumed while the other is still writing, and each must end with its own bytes at its own local
// path.
TEST_F(ContinuedDownloadTest, TwoDownloadsOfOneNameEachEndExact) {
    madeFolder(folder, "share-b/x");
    madeFolder(folder, "share-b/y");
    const std::string x = share(b, "x/report.pdf", FileSize, 3);
    const std::string y = share(b, "y/report.pdf", FileSize, 4);
    const std::shared_ptr<cDownload> first = download("NODE-B", "\\x\\report.pdf", "report.pdf");
    stopAfter(first, StopAfter);
    const std::shared_ptr<cDownload> other = download("NODE-B", "\\y\\report.pdf", "report.pdf");
    // Waits until the other download has passed 100000 bytes, so that the resume overlaps a
    // download that is actually writing.
    ASSERT_TRUE(waitUntil([&] { return other->bytesPresent() > 100000; }));
    ASSERT_EQ(other->Status(), DL_Downloading);

    resumeDownload(state(), first);  // while the other one writes
    const std::shared_ptr<cDownload> resumed = last();
    ASSERT_NE(resumed, first);
    EXPECT_TRUE(completeWith(other, y));
    EXPECT_TRUE(completeWith(resumed, x));
    EXPECT_NE(other->localPath, resumed->localPath);
}

TEST_F(ContinuedDownloadTest, ARemoteFileNamedLikeAPartialAndTheFileItNamesBothArriveExact) {
    const std::string namedPart = share(b, "x.bin.part", 100000, 6);
    const std::string named = share(b, "x.bin", 100000, 7);
    const std::shared_ptr<cDownload> first = download("NODE-B", "\\x.bin.part", "x.bin.part");
    ASSERT_TRUE(completeWith(first, namedPart));
    ASSERT_EQ(first->localPath, local("x.bin.part"));

    const std::shared_ptr<cDownload> second = download("NODE-B", "\\x.bin", "x.bin");
    EXPECT_TRUE(completeWith(second, named));
    EXPECT_TRUE(readFile(local("x.bin.part")) == namedPart);
    EXPECT_EQ(b.node.getUploads().size(), 3u);  // element 0, then one upload per download
}

// FileExpected reports, through its bool argument, whether blocks under this reqID from this node
// are still wanted. Before cancelOp they are wanted, and after it they are not.
TEST_F(ContinuedDownloadTest, AStoppedDownloadTakesNoMoreBlocksFromItsSender) {
    share(b, "report.bin", FileSize, 1);
    const std::shared_ptr<cDownload> dl = download("NODE-B", "\\report.bin", "report.bin");
    ASSERT_TRUE(waitUntil([&] { return dl->bytesPresent() > 0 || dl->Status() >= DL_Complete; }));
    const auto expected = [&] {
        std::string reqID = dl->reqID;
        std::string nodeID = "NODE-B";
        // Starts true, so a false result can only come from the controller setting it.
        bool Expected = true;
        state().controller->FileExpected(reqID, nodeID, Expected);
        return Expected;
    };
    ASSERT_EQ(dl->Status(), DL_Downloading);
    EXPECT_TRUE(expected());
    dl->cancelOp();
    EXPECT_FALSE(expected());
}

}  // namespace
}  // namespace tornel
