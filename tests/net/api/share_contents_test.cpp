/*
 * Tests the share listings a node gives out. toWireEntry turns one relative name into a
 * backslash-joined wire entry, or none. listFolder lists a folder one level deep or recursively.
 * BoundedListing caps the text a listing may grow to. getShareContents maps a requested path onto
 * a Session's shares before listing. Every listing shown starts with an empty element, so a
 * listing with nothing in it is {""}.
 */
#include "share_contents.h"
#include "bounded_listing.h"
#include "library_state.h"
#include "settings_text.h"
#include "share_tree.h"
#include "wire_entries.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using platform::EntryKind;
using qel::getShareContents;
using qel::listFolder;
using qel::Session;
using qel::StringArray;
using qel::toWireEntry;
using qel::typShare;
using tornel::test::writeFile;

// Each case gives a name with "/" between its parts, its kind, the prefix put in front, and the
// expected entry; nullopt means the name is left out.
TEST(WireEntries, JoinNamesWithBackslashesAndLeaveOutNamesThatCannotTravel) {
    struct Case {
        const char* relative;
        EntryKind kind;
        const char* prefix;
        std::optional<std::string> entry;
    };
    const std::vector<Case> cases = {
        {"a", EntryKind::File, "\\", "\\a"},
        {"a", EntryKind::Folder, "\\", "\\a\\"},
        {"a/b/c", EntryKind::File, "", "a\\b\\c"},
        {"Album/x", EntryKind::File, "Music\\Rock\\", "Music\\Rock\\Album\\x"},
        {"a<b>/50% off", EntryKind::File, "", "a<b>\\50% off"},
        {"x\\y", EntryKind::File, "", std::nullopt},
        {"dir/x\\y", EntryKind::Folder, "", std::nullopt},
        {"c\rd", EntryKind::File, "", std::nullopt},
        {"c\nd", EntryKind::File, "", std::nullopt},
        {"dir/e</Contents>", EntryKind::File, "", "dir\\e<\\Contents>"},  // "/" separates names
        {"<settings>", EntryKind::Folder, "\\", std::nullopt},
    };
    for (const Case& c : cases) {
        // The loop shares one EXPECT, so the trace labels a failure with its case's name.
        SCOPED_TRACE(c.relative);
        EXPECT_EQ(toWireEntry(c.relative, c.kind, c.prefix), c.entry);
    }
}

// One level deep, entries start with a backslash: folders first, then files. A missing folder
// still gives element zero alone, not nullopt.
TEST(ShareListing, FoldersFirstThenFilesWithoutLinksOutOrSpecialFiles) {
    const qel::test::ShareTree tree;
    EXPECT_EQ(listFolder(tree.share(), false),
              (StringArray{"", "\\inlink\\", "\\sub\\", "\\b.txt", "\\song.mp3"}));
    EXPECT_EQ(listFolder(tree.path("share/sub"), false),
              (StringArray{"", "\\deeper\\", "\\inner.txt"}));
    EXPECT_EQ(listFolder(tree.path("missing"), false), StringArray{""});
}

// Recursive entries have no leading backslash, and every folder at any depth comes before any
// file.
TEST(ShareListing, RecursiveEntriesArePathsBelowTheFolder) {
    const qel::test::ShareTree tree;
    // inlink leads to sub, which is listed once, where it really lies.
    EXPECT_EQ(listFolder(tree.share(), true),
              (StringArray{"", "inlink\\", "sub\\", "sub\\deeper\\", "b.txt", "song.mp3",
                           "sub\\deeper\\x", "sub\\inner.txt"}));
    // The third argument is put before each entry, so the recursive paths read from P rather than
    // from sub.
    EXPECT_EQ(listFolder(tree.path("share/sub"), true, "P\\"),
              (StringArray{"", "P\\deeper\\", "P\\deeper\\x", "P\\inner.txt"}));
}

TEST(ShareListing, NamesThatCannotTravelAreLeftOutWithEverythingBelowThem) {
    const qel::test::ShareTree tree;
    // The backslash is a character of the folder's name on disk, not a separator, so the folder
    // and the file hidden below it are both left out.
    tree.makeFolder("share/sub/bad\\dir");
    for (const char* name : {"a\\b", "c\nd", "<Settings>", "sub/bad\\dir/hidden"}) {
        writeFile(tree.path(std::string("share/") + name), "?");
    }
    EXPECT_EQ(listFolder(tree.share(), false),
              (StringArray{"", "\\inlink\\", "\\sub\\", "\\b.txt", "\\song.mp3"}));
    EXPECT_EQ(listFolder(tree.path("share/sub"), true),
              (StringArray{"", "deeper\\", "deeper\\x", "inner.txt"}));
}

TEST(ShareListing, ALinkLoopIsListedButNotEntered) {
    const qel::test::ShareTree tree;
    // The link up points back to share/sub, the folder being listed, so following it would loop.
    tree.link("..", "share/sub/deeper/up");
    const std::optional<StringArray> listing = listFolder(tree.path("share/sub"), true);
    EXPECT_EQ(listing, (StringArray{"", "deeper\\", "deeper\\up\\", "deeper\\x", "inner.txt"}));
}

TEST(ShareListing, ARecursiveListingIsGivenUpPastItsBoundsAndOneLevelHasNone) {
    const qel::ScopedLibraryState state;
    const qel::test::ShareTree tree;
    const std::optional<StringArray> whole = listFolder(tree.share(), true);
    ASSERT_TRUE(whole);
    const StringArray level = {"", "\\inlink\\", "\\sub\\", "\\b.txt", "\\song.mp3"};

    // Entries looked at: a listing that does not end within them has none.
    qel::library().shareWalkBounds.maxEntries = 3;
    EXPECT_EQ(listFolder(tree.share(), true), std::nullopt);
    EXPECT_EQ(listFolder(tree.share(), false), level);
    // Raising the bound brings back the whole listing, so the nullopt came from the bound alone.
    qel::library().shareWalkBounds.maxEntries = 100;
    EXPECT_EQ(listFolder(tree.share(), true), whole);
    // Time: one whose deadline has passed.
    qel::library().shareWalkBounds = {1'000'000, -1};
    EXPECT_EQ(listFolder(tree.share(), true), std::nullopt);
    EXPECT_EQ(listFolder(tree.share(), false), level);
}

TEST(ShareListing, AListingTakesEntriesWhileItsTextStaysWithinItsBound) {
    namespace st = qel::settings_text;
    // The bound is the text of a Contents array of 3 values totalling 4 bytes: element zero "",
    // "f1" and "d\" fill it exactly.
    qel::BoundedListing listing(st::arrayTextLength(qel::ContentsArrayKey, 3, 4));
    EXPECT_TRUE(listing.add("f1", false));
    EXPECT_TRUE(listing.add("d\\", true));
    EXPECT_FALSE(listing.add("f", false));  // one byte beyond
    listing.endWalk();
    // After endWalk, any further value would make four, so even an empty one no longer fits.
    EXPECT_FALSE(listing.add("", false));  // four values are longer, even empty
    // take gives element zero, then the folder, then the file, whatever the order of adding.
    EXPECT_EQ(std::move(listing).take(), (StringArray{"", "d\\", "f1"}));
}

// However many entries of whatever lengths, a listing takes exactly those
// whose text fits its bound: the entries' count crossing a power of ten
// lengthens every later index and the "Count".
TEST(ShareListing, AListingTakesExactlyTheEntriesThatFitItsBound) {
    namespace st = qel::settings_text;
    // Entry i has i % 7 bytes. The bound counts fitting + 1 values, element zero included. The
    // counts sit on either side of 10, 100 and 1000, where indices gain a digit.
    const auto entry = [](size_t i) { return std::string(i % 7, 'e'); };
    for (const size_t fitting : {0, 8, 9, 10, 99, 100, 1000, 12345}) {
        SCOPED_TRACE(fitting);
        size_t valueBytes = 0;
        for (size_t i = 0; i < fitting; ++i) {
            valueBytes += entry(i).size();
        }
        qel::BoundedListing listing(
            st::arrayTextLength(qel::ContentsArrayKey, fitting + 1, valueBytes));
        size_t taken = 0;
        // Adding stops at the first refusal, so taken must land exactly on fitting, neither one
        // short nor one over.
        while (listing.add(entry(taken), taken % 2 == 0)) {
            ++taken;
        }
        EXPECT_EQ(taken, fitting);
    }
}

class SeveralShares : public ::testing::Test {
  protected:
    SeveralShares() {
        tree.makeFolder("Music [2020]");
        tree.makeFolder("Music [2020]/Rock");
        tree.makeFolder("Music [2020]/Rock/Album");
        writeFile(tree.path("Music [2020]/Rock/Album/x"), "x");
        // A share's folder and its share name may differ, and a name may hold spaces and brackets.
        own.shares = {typShare{tree.path("share/sub"), "sub"},
                      typShare{tree.path("Music [2020]"), "Music [2020]"}};
        own.sharing = true;
    }

    qel::test::ShareTree tree;
    Session own;
};

TEST_F(SeveralShares, TheRootListsTheShares) {
    // At the root, each share is listed as a folder under its share name, in the order of
    // own.shares.
    EXPECT_EQ(getShareContents(own, "\\", false), (StringArray{"", "\\sub\\", "\\Music [2020]\\"}));
    EXPECT_EQ(getShareContents(own, "\\", true),
              (StringArray{"", "sub\\", "sub\\deeper\\", "sub\\deeper\\x", "sub\\inner.txt",
                           "Music [2020]\\", "Music [2020]\\Rock\\", "Music [2020]\\Rock\\Album\\",
                           "Music [2020]\\Rock\\Album\\x"}));
}

TEST_F(SeveralShares, ListingsBelowAShareKeepThePathFromTheRoot) {
    EXPECT_EQ(getShareContents(own, "\\Music [2020]\\Rock\\", false),
              (StringArray{"", "\\Album\\"}));
    // Forward slashes are taken like backslashes. Entries below a share keep its name and the path
    // from the root.
    EXPECT_EQ(getShareContents(own, "/Music [2020]/Rock/", true),
              (StringArray{"", "Music [2020]\\Rock\\Album\\", "Music [2020]\\Rock\\Album\\x"}));
    EXPECT_EQ(getShareContents(own, "\\Music [2020]\\", true),
              (StringArray{"", "Music [2020]\\Rock\\", "Music [2020]\\Rock\\Album\\",
                           "Music [2020]\\Rock\\Album\\x"}));
}

TEST_F(SeveralShares, RefusedPathsAndANodeSharingNothingListElementZeroOnly) {
    // A path that climbs above a share, names a file, or names no share gives {""}.
    for (const char* path : {"\\..\\", "\\sub\\..\\..\\", "\\sub\\inner.txt", "\\nothing\\"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(getShareContents(own, path, false), StringArray{""});
    }
    own.sharing = false;
    // With sharing off, even the root gives {""}.
    EXPECT_EQ(getShareContents(own, "\\", true), StringArray{""});
}

}  // namespace
