/*
 * Covers whole download lifetimes against a second node `b`: deleting finished downloads,
 * continuing partials after the sender's file changed, a sender slow to hash, names that are not
 * UTF-8 or are near the 255-byte limit, and the partials store on disk. Most tests share a file
 * from `b`, download it, and check the local bytes with completeWith. Tests about continuing stop
 * a first download with stopAfter and resume it. They then check that Range->lngStart equals the
 * bytes already kept, which shows that those bytes were not fetched again.
 */
#include "continued_download_fixture.h"
#include "core/downloads/delete_download.h"
#include "core/downloads/download_manager.h"
#include "core/downloads/partial_store.h"
#include "support/download_phases.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace tornel {
namespace {

using test::ContinuedDownloadTest;
using test::FileSize;
using test::readFile;
using test::StopAfter;
using test::waitUntil;
using test::writeFile;

using DownloadLifeTest = ContinuedDownloadTest;

// The window of a download, as the test's shell made it.
test::RecordingDownloadWindow& windowOf(const std::shared_ptr<cDownload>& dl) {
    // The cast holds only for windows the test's shell made, which are RecordingDownloadWindow
    // objects.
    return static_cast<test::RecordingDownloadWindow&>(*dl->statusWindow);
}

// Two different remote files land under the same local name, one after the other. Deleting the
// first download must then leave the file, because the second download now owns it.
TEST_F(DownloadLifeTest, DeleteLeavesAFileThatTookTheNameOfTheOneTheDownloadMade) {
    test::madeFolder(folder, "share-b/s1");
    test::madeFolder(folder, "share-b/s2");
    const std::string one = share(b, "s1/report.bin", 50000, 1);
    const std::string two = share(b, "s2/report.bin", 60000, 2);
    const std::shared_ptr<cDownload> first = download("NODE-B", "\\s1\\report.bin", "report.bin");
    ASSERT_TRUE(completeWith(first, one));
    // Moving the first file away frees its name, so the second download takes the same localPath,
    // as checked just below.
    std::filesystem::rename(local("report.bin"), folder.file("kept elsewhere.bin"));
    const std::shared_ptr<cDownload> second = download("NODE-B", "\\s2\\report.bin", "report.bin");
    ASSERT_TRUE(completeWith(second, two));
    ASSERT_EQ(second->localPath, first->localPath);

    // The call still returns true and drops the record even though the file stays; the user is
    // told why, in one prompt.
    EXPECT_TRUE(deleteFinishedDownload(state(), first, nullptr));
    EXPECT_TRUE(readFile(local("report.bin")) == two);
    EXPECT_EQ(second->Status(), DL_Complete);
    EXPECT_FALSE(state().downloads.exists(first->Key));
    ASSERT_EQ(core->prompts->shown.size(), 1u);
    EXPECT_EQ(core->prompts->shown[0].text,
              "\"report.bin\" is no longer the file that was downloaded, so it was not deleted.");

    // A file still the one its download made goes with it.
    EXPECT_TRUE(deleteFinishedDownload(state(), second, nullptr));
    EXPECT_FALSE(std::filesystem::exists(local("report.bin")));
    EXPECT_TRUE(readFile(folder.file("kept elsewhere.bin")) == one);
}

// A partial of the first version of "report.bin" is continued after the
// file changed on the sender: its bytes do not make the sender's file, and
// the download begins again from its start.
class MismatchTest : public DownloadLifeTest {
  protected:
    // The resumed download, after a first one that stopped at StopAfter and
    // a change of the shared file to `seed`'s bytes.
    std::shared_ptr<cDownload> resumeAfterAChange(size_t seed) {
        // The first version uses seed 1; the later share with `seed` changes the bytes but keeps
        // the same size, FileSize.
        share(b, "report.bin", FileSize, 1);
        const std::shared_ptr<cDownload> first = download("NODE-B", "\\report.bin", "report.bin");
        stopAfter(first, StopAfter);
        share(b, "report.bin", FileSize, seed);
        resumeDownload(state(), first);
        return last();
    }
};

// The peer is shut down as soon as "Verifying" shows, so the sender is gone in the middle of the
// check. The download must end as cancelled with the reason "Busy", and no file may be left under
// the name.
TEST_F(MismatchTest, AFreshDownloadWhoseSenderLeftWhileTheFileWasVerifiedEndsWithAReason) {
    const std::shared_ptr<cDownload> again = resumeAfterAChange(2);
    windowOf(again).onProgress = [this](const std::string& text) {
        if (text == "Verifying") {
            b.node.shutDown();
        }
    };
    ASSERT_TRUE(ended(again)) << again->extendedStatus();
    EXPECT_EQ(again->Status(), DL_Cancelled);
    EXPECT_EQ(again->extendedStatus(), "Busy");
    EXPECT_EQ(windowOf(again).texts.at("caption"), "Cancelled - report.bin");
    EXPECT_FALSE(std::filesystem::exists(local("report.bin")));
}

TEST_F(MismatchTest, ARefetchAfterTheSendersFileChangedAgainEndsExactAndComplete) {
    const std::shared_ptr<cDownload> again = resumeAfterAChange(2);
    // The file changes once more right after the sender gave its MD5.
    std::string latest;
    windowOf(again).onProgress = [&](const std::string& text) {
        // The empty check makes the file change only once, even if "Asking Permission" shows again
        // while the file is fetched again.
        if (text == "Asking Permission" && latest.empty()) {
            latest = share(b, "report.bin", FileSize, 3);
        }
    };
    ASSERT_TRUE(ended(again)) << again->extendedStatus();
    EXPECT_EQ(again->extendedStatus(), "");
    ASSERT_FALSE(latest.empty());
    EXPECT_TRUE(completeWith(again, latest));
}

// The sender is kept busy hashing a large file while it stays connected. The resumed download must
// still keep its bytes rather than start over.
TEST_F(DownloadLifeTest, ASenderSlowToHashKeepsTheBytesKeptWhileItStaysConnected) {
    const std::string bytes = share(b, "report.bin", FileSize, 40);
    const std::shared_ptr<cDownload> first = download("NODE-B", "\\report.bin", "report.bin");
    const int64_t kept = stopAfter(first, StopAfter);
    // The sender hashes a large file first, as a slow disk would: the MD5 of
    // this one comes long after a Timeout.
    const std::string large = b.sharedDir + "/large.bin";
    writeFile(large, "");
    // Shifting 4 in uintmax_t gives 4294967296 bytes (4 GiB) without int overflow; resize_file
    // leaves the file sparse, so it takes no real space.
    std::filesystem::resize_file(large, uintmax_t{4} << 30);  // sparse
    // This request is made before the resume, so it is already in progress on the sender when the
    // resumed download asks about report.bin.
    state().qelSession->askFileInfo("\\large.bin", "NODE-B", false, 600000, nullptr);
    resumeDownload(state(), first);
    const std::shared_ptr<cDownload> again = last();
    EXPECT_TRUE(completeWith(again, bytes)) << again->extendedStatus();
    ASSERT_TRUE(again->Range);
    EXPECT_EQ(again->Range->lngStart, kept) << "the kept bytes were not fetched again";
}

// Names that are not UTF-8 are bytes, kept exactly in "Partials.xml".
TEST_F(DownloadLifeTest, NamesThatAreNotUtf8ContinueFromTheirPartialAfterARestart) {
    const struct {
        const char* what;
        std::string name;
    } cases[] = {
        {"Latin-1", "caf\xE9.bin"},
        {"U+FFFE", "odd\xEF\xBF\xBE.bin"},
    };
    // The seed is raised before each use, so the cases get seeds 21 and 22 and so different bytes.
    size_t seed = 20;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string bytes = share(b, c.name, FileSize, ++seed);
        const std::shared_ptr<cDownload> first = download("NODE-B", "\\" + c.name, c.name);
        const int64_t kept = stopAfter(first, StopAfter);
        // The program starts again between the two downloads. The second one must find its
        // partial, resume at `kept`, take the plain name, and leave no ".part" file behind.
        start();

        const std::shared_ptr<cDownload> again = download("NODE-B", "\\" + c.name, c.name);
        EXPECT_TRUE(completeWith(again, bytes));
        ASSERT_TRUE(again->Range);
        EXPECT_EQ(again->Range->lngStart, kept);
        EXPECT_EQ(again->localPath, local(c.name));
        EXPECT_FALSE(std::filesystem::exists(local(c.name + ".part")));
    }
}

// Names at the file system's limit: ".part" and " (2)" would take them past it.
TEST_F(DownloadLifeTest, NamesOfUpTo255BytesDownloadTwiceBesideEachOther) {
    test::madeFolder(folder, "share-b/x");
    test::madeFolder(folder, "share-b/y");
    size_t seed = 30;
    for (const size_t length : {251u, 255u}) {
        SCOPED_TRACE(length);
        // Length − 4 letters plus ".bin" makes a name of exactly `length` bytes; 255 gives 251
        // 'n's. The two lengths use different letters so that their files never share a name.
        const std::string name = std::string(length - 4, length == 255 ? 'n' : 'm') + ".bin";
        const std::string x = share(b, "x/" + name, 30000, ++seed);
        const std::string y = share(b, "y/" + name, 40000, ++seed);
        const std::shared_ptr<cDownload> first = download("NODE-B", "\\x\\" + name, name);
        const std::shared_ptr<cDownload> second = download("NODE-B", "\\y\\" + name, name);
        EXPECT_TRUE(completeWith(first, x)) << first->extendedStatus();
        EXPECT_TRUE(completeWith(second, y)) << second->extendedStatus();
        EXPECT_EQ(first->localPath, local(name));
        // The second download must get a numbered name that still fits in 255 bytes, though " (2)"
        // adds 4 bytes to a name already at the limit.
        const std::string numbered = std::filesystem::path(second->localPath).filename().string();
        EXPECT_LE(numbered.size(), 255u);
        EXPECT_NE(numbered.find(" (2).bin"), std::string::npos) << numbered;
    }
    // local("") is the "Files" folder itself; no partial may remain there after both lengths.
    for (const auto& entry : std::filesystem::directory_iterator(local(""))) {
        EXPECT_NE(entry.path().extension(), ".part") << entry.path();
    }
}

TEST_F(DownloadLifeTest, SavesOfThePartialsStoreLeftByAKillAreClearedAtStart) {
    // The core is stopped before the leftovers are written, and start() then runs the clean-up at
    // start. Only "Partials.xml.tmp" followed by a suffix is removed; a bare ".tmp" and other
    // stores' temporary files stay.
    core.reset();
    writeFile(folder.file("Partials.xml.tmpAb12Cd"), "<Partials><Part");
    writeFile(folder.file("Partials.xml.tmp"), "not ours");
    writeFile(folder.file("Settings.xml.tmpAb12Cd"), "not ours");
    start();
    EXPECT_FALSE(std::filesystem::exists(folder.file("Partials.xml.tmpAb12Cd")));
    EXPECT_TRUE(std::filesystem::exists(folder.file("Partials.xml.tmp")));
    EXPECT_TRUE(std::filesystem::exists(folder.file("Settings.xml.tmpAb12Cd")));
}

// A store written before names were kept as bytes still loads.
TEST(PartialStore, AStoreWithoutTheBytesOfItsNamesStillLoads) {
    test::TempFolder folder;
    const std::string path = folder.file("Partials.xml");
    // This store has only the text fields of an entry and none of the byte fields that later
    // stores keep.
    writeFile(path,
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Partials><Partial><Path>/d/a.bin.part</Path>"
              "<Node>NODE-B</Node><Remote>\\a.bin</Remote><Size>1000</Size></Partial></Partials>\n");
    const std::vector<StoredPartial> loaded = loadPartials(path);
    ASSERT_EQ(loaded.size(), 1u);
    EXPECT_EQ(loaded[0].path, "/d/a.bin.part");
    EXPECT_EQ(loaded[0].origin, (PartialOrigin{"NODE-B", "\\a.bin", 1000}));

    // The entry mixes a Latin-1 byte, a control byte in the node and U+FFFE, so the round trip
    // must keep them as they are.
    const std::vector<StoredPartial> odd = {{"/d/caf\xE9.bin.part", {"N\x01", "\\\xEF\xBF\xBE", 7}}};
    savePartials(path, odd);
    const std::vector<StoredPartial> back = loadPartials(path);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].path, odd[0].path);
    EXPECT_EQ(back[0].origin, odd[0].origin);
}

}  // namespace
}  // namespace tornel
