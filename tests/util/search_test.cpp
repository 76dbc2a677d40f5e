/*
 * Tests cSearch's folder and file listings on a tree built fresh for each test under a temporary
 * folder, using make, link and the occasional fifo. Each test runs FindFolders, FindFiles,
 * WalkFiles or WalkFoldersAndFiles and compares the result with expected(), which puts element 0
 * ("") before the full paths. Searches add a "/" to the path they are given, so each test resets
 * `path` before every call. Some tests swap the folder reader through ScopedFolderReader to make
 * levels fail, or lower the descriptor limit.
 */
#include "orvdll/search.h"

#include "find_api.h"
#include "support/temp_folder.h"

#include "platform/event_loop.h"
#include "platform/runtime_error.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

using Paths = std::vector<std::string>;

// gtest builds a new fixture for each test, so every test starts with its own temporary folder and
// a cSearch whose confined setting and LastFindErr have not been touched.
class SearchTest : public testing::Test {
  protected:
    // Makes the folders and files named, relative to the temporary folder;
    // a name ending in "/" is a folder.
    void make(const Paths& names) const {
        for (const std::string& name : names) {
            if (name.ends_with('/')) {
                // A failed ASSERT here returns only from make, not from the calling test.
                ASSERT_EQ(::mkdir(at(name).c_str(), 0755), 0) << name;
            } else {
                // Each file holds its own name; the temporary stream is closed at the end of the
                // statement.
                std::ofstream(at(name)) << name;
            }
        }
    }
    void link(const std::string& target, const std::string& name) const {
        // The target is stored as given, so it is read relative to the link's folder: "." points
        // to the folder holding the link.
        ASSERT_EQ(::symlink(target.c_str(), at(name).c_str()), 0) << name;
    }
    std::string at(const std::string& name) const { return root.file(name); }
    // Element 0 followed by each name under the temporary folder.
    Paths expected(const Paths& names) const {
        // The leading "" mirrors element 0 of every search result.
        Paths paths{""};
        for (const std::string& name : names) {
            paths.push_back(at(name));
        }
        return paths;
    }

    tornel::test::TempFolder root;
    orv::cSearch search;
};

}  // namespace

TEST_F(SearchTest, PathGetsItsSeparatorAndPrefixesEveryResult) {
    make({"data/", "data/b.txt", "data/A.txt"});
    std::string path = at("data");
    // "A.txt" comes before "b.txt" because names are compared folded ("a.txt" < "b.txt"), whatever
    // order the files were made in.
    EXPECT_EQ(search.FindFiles(path, "*.*", false), expected({"data/A.txt", "data/b.txt"}));
    EXPECT_EQ(path, at("data/"));
    // Three results: element 0 and the two files. The path already ends in "/" this time.
    EXPECT_EQ(search.FindFiles(path, "*.*", false).size(), 3U);
    EXPECT_EQ(path, at("data/"));  // already ending in "/": unchanged

    // An empty path becomes "/", so this lists the subfolders of the file system root.
    std::string top;
    const Paths atTop = search.FindFolders(top, false);
    EXPECT_EQ(top, "/");
    EXPECT_NE(std::find(atTop.begin(), atTop.end(), "/tmp"), atTop.end());
}

TEST_F(SearchTest, FoldersWithNothingToListGiveOnlyElementZero) {
    make({"empty/", "dots/", "dots/.hidden", "dots/.git/", "dots/.git/config", "locked/",
          "locked/inside/"});
    ::chmod(at("locked").c_str(), 0);
    // The preset message shows that none of these folders counts as a failed search.
    search.setLastFindErr("earlier");
    for (const char* folder : {"empty", "dots", "missing", "locked"}) {
        if (std::string(folder) == "locked" && ::geteuid() == 0) {
            continue;  // mode 000 does not stop root
        }
        std::string path = at(folder);
        // Only names beginning with "." are in "dots", and none of them is listed, so it gives
        // element 0 alone, as the empty, missing and unreadable folders do.
        EXPECT_EQ(search.FindFiles(path, "*.*", true), Paths{""}) << folder;
        // Reset, because the FindFiles call above added a "/".
        path = at(folder);
        EXPECT_EQ(search.FindFolders(path, true), Paths{""}) << folder;
    }
    ::chmod(at("locked").c_str(), 0755);
    EXPECT_EQ(search.LastFindErr(), "earlier");
}

TEST_F(SearchTest, RecursionIsDepthFirstAndSortedByFoldedName) {
    make({"A/", "A/D/", "A/b/", "A/b/C/", "A/b/a/", "A/B/", "A/1.txt", "A/b/2.txt", "A/D/3.txt"});
    std::string path = at("A");
    // "B" and "b" fold alike and are then ordered by their bytes ('B' 0x42 < 'b' 0x62). The
    // children of "b" come right after it, depth first, with "a" before "C" because they are
    // compared folded.
    EXPECT_EQ(search.FindFolders(path, true), expected({"A/B", "A/b", "A/b/a", "A/b/C", "A/D"}));
    path = at("A");
    EXPECT_EQ(search.FindFolders(path, false), expected({"A/B", "A/b", "A/D"}));
    path = at("A");
    // "1.txt" sorts first (folded, '1' < 'b'). The files of "b" and "D" follow at the point where
    // each folder is met.
    EXPECT_EQ(search.FindFiles(path, "*.*", true), expected({"A/1.txt", "A/b/2.txt", "A/D/3.txt"}));
}

TEST_F(SearchTest, RecursiveFileSearchEntersOnlyFoldersMatchingThePattern) {
    make({"t/", "t/a.TXT", "t/b.doc", "t/sub/", "t/sub/c.txt", "t/x.txt/", "t/x.txt/d.txt",
          "t/x.txt/e.doc"});
    std::string path = at("t");
    // "a.TXT" matches because matching ignores ASCII case. "sub" does not match "*.txt", so it is
    // never entered. The folder "x.txt" matches, so it is entered and "d.txt" is found.
    EXPECT_EQ(search.FindFiles(path, "*.txt", true), expected({"t/a.TXT", "t/x.txt/d.txt"}));
    path = at("t");
    EXPECT_EQ(search.FindFiles(path, "*.txt", false), expected({"t/a.TXT"}));
}

TEST_F(SearchTest, LinkCyclesEndAndOnlyFilesAndFoldersAreListed) {
    make({"A/", "A/sub/", "A/real.txt"});
    // "self1", "self2" and "sub/back" all lead back to "A", which is already being walked.
    link(".", "A/self1");
    link(".", "A/self2");
    link("..", "A/sub/back");
    link("../real.txt", "A/sub/alias.txt");
    // A dangling link and a fifo are neither file nor folder, so they are never listed.
    link("nowhere", "A/dangling");
    ASSERT_EQ(::mkfifo(at("A/pipe").c_str(), 0644), 0);
    std::string path = at("A");
    // Links to folders are listed as folders, but none of them is entered, since each leads to a
    // folder already walked.
    EXPECT_EQ(search.FindFolders(path, true),
              expected({"A/self1", "A/self2", "A/sub", "A/sub/back"}));
    path = at("A");
    // A link to a file is listed under the link's own path.
    EXPECT_EQ(search.FindFiles(path, "*.*", true), expected({"A/real.txt", "A/sub/alias.txt"}));
}

// Folders holding links to each of their siblings and to their parent: a
// walk that entered every link would go down every ordering of the siblings.
TEST_F(SearchTest, EachRealFolderIsWalkedOnceHoweverManyLinksLeadToIt) {
    constexpr int Siblings = 6;
    Paths folders;
    Paths files;
    make({"top/"});
    for (int i = 0; i < Siblings; ++i) {
        const std::string folder = "top/d" + std::to_string(i);
        make({folder + "/", folder + "/f" + std::to_string(i) + ".txt"});
        folders.push_back(folder);
        files.push_back(folder + "/f" + std::to_string(i) + ".txt");
    }
    for (int i = 0; i < Siblings; ++i) {
        const std::string folder = "top/d" + std::to_string(i);
        link("..", folder + "/up");
        for (int j = 0; j < Siblings; ++j) {
            if (j != i) {
                link("../d" + std::to_string(j), folder + "/link" + std::to_string(j));
            }
        }
    }
    std::string path = at("top");
    const Paths found = search.FindFiles(path, "*.*", true);
    // Each file is listed under its real folder, because the real folders are walked before any
    // folder reached only through a link.
    EXPECT_EQ(found, expected(files));  // each where it really lies
    path = at("top");
    // Without recursion only the six real folders of "top" are seen.
    EXPECT_EQ(search.FindFolders(path, false), expected(folders));
    path = at("top");
    const Paths walk = search.FindFolders(path, true);
    // Each folder listed as met: the six, the links in the first, the links
    // seen in each folder reached through them, and the "up" links.
    EXPECT_EQ(walk.size(), 1U + Siblings + Siblings * Siblings);
}

TEST_F(SearchTest, AWalkHandsOnEachFileAsFoundWithinItsBounds) {
    // Tree of five files, with "e/again" leading back to "b".
    make({"w/", "w/a.txt", "w/b/", "w/b/c.txt", "w/b/d.txt", "w/e/", "w/e/f.txt", "w/g.txt"});
    link("../b", "w/e/again");
    std::string path = at("w");
    const Paths listed = search.FindFiles(path, "*.*", true);
    // Five files plus element 0. "again" is not walked, because "b" was walked already.
    ASSERT_EQ(listed.size(), 6U);

    // Starts with "" so that it can be compared with the FindFiles result directly.
    Paths streamed{""};
    path = at("w");
    const orv::cSearch::WalkOutcome whole = search.WalkFiles(path, [&](const std::string& file) {
        streamed.push_back(file);
        return true;
    });
    // WalkFiles adds the trailing "/" just as FindFiles does.
    EXPECT_EQ(path, at("w/"));
    EXPECT_EQ(streamed, listed);
    EXPECT_EQ(whole.end, orv::cSearch::WalkEnd::Complete);
    // Four entries at the top (a.txt, b, e, g.txt), two in "b" and two in "e" (again, f.txt).
    EXPECT_EQ(whole.entries, 8);  // "again" is met, and b not walked twice

    const auto walkWith = [&](const orv::cSearch::WalkBounds& bounds, int stopAfter) {
        Paths got;
        std::string from = at("w");
        const orv::cSearch::WalkOutcome outcome = search.WalkFiles(
            from,
            [&](const std::string& file) {
                got.push_back(file);
                // The sink answers false once it has received stopAfter files.
                return static_cast<int>(got.size()) < stopAfter;
            },
            bounds);
        return std::pair(outcome, got.size());
    };
    // Taken before the cases run, so by the time the deadline case walks, the tick count has
    // already reached this value.
    const int64_t now = platform::tickCount();
    const struct {
        const char* what;
        orv::cSearch::WalkBounds bounds;
        int stopAfter;
        orv::cSearch::WalkEnd end;
        int64_t entries;
        size_t files;
    } cases[] = {
        {"the sink stops it", {}, 2, orv::cSearch::WalkEnd::Stopped, 3, 2},
        {"entry bound", {3, INT64_MAX}, 100, orv::cSearch::WalkEnd::Bounded, 3, 2},
        {"entry bound at the end", {8, INT64_MAX}, 100, orv::cSearch::WalkEnd::Complete, 8, 5},
        {"deadline passed", {INT64_MAX, now}, 100, orv::cSearch::WalkEnd::Bounded, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto [outcome, files] = walkWith(c.bounds, c.stopAfter);
        EXPECT_EQ(outcome.end, c.end);
        EXPECT_EQ(outcome.entries, c.entries);
        EXPECT_EQ(files, c.files);
    }

    // Every level read throws, so the top level fails and the walk reports Failed.
    orv::ScopedFolderReader failing([](const std::string&) -> platform::FolderListing {
        throw platform::RuntimeError(platform::rt::PermissionDenied);
    });
    path = at("w");
    EXPECT_EQ(search.WalkFiles(path, [](const std::string&) { return true; }).end,
              orv::cSearch::WalkEnd::Failed);
    EXPECT_EQ(search.LastFindErr(), "Permission denied");
}

TEST_F(SearchTest, ConfinedSearchSkipsLinksLeadingOutOfItsFolder) {
    make({"share/", "share/in/", "share/in/a.txt", "outside/", "outside/secret.txt"});
    // "inLink" leads to a folder inside "share", and "outLink" to one outside it. "fileLink" and
    // "outFile" do the same for files.
    link("in", "share/inLink");
    link("in/a.txt", "share/fileLink");
    link("../outside", "share/outLink");
    link("../outside/secret.txt", "share/outFile");
    std::string path = at("share");
    // Every link followed; "in" is walked once, so not again as inLink.
    EXPECT_EQ(search.FindFiles(path, "*.*", true),
              expected({"share/fileLink", "share/in/a.txt", "share/outFile",
                        "share/outLink/secret.txt"}));
    search.setConfinedToPath(true);
    path = at("share");
    // Once confined, the two links that lead outside are neither listed nor entered.
    EXPECT_EQ(search.FindFiles(path, "*.*", true), expected({"share/fileLink", "share/in/a.txt"}));
    path = at("share");
    // "inLink" is still listed as a folder, but it is not entered again.
    EXPECT_EQ(search.FindFolders(path, true), expected({"share/in", "share/inLink"}));
}

TEST_F(SearchTest, DeepTreeNeedsNoDescriptorPerLevel) {
    std::string relative;
    Paths levels;
    // Builds a 300-level chain "d/d/.../d". Each prefix, without its trailing "/", is one expected
    // folder.
    for (int i = 0; i < 300; ++i) {
        relative += "d/";
        make({relative});
        levels.push_back(relative.substr(0, relative.size() - 1));
    }
    rlimit limits{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limits), 0);
    rlimit few = limits;
    // 64 descriptors are far fewer than 300 levels, so a walk that kept each level open would run
    // out of them.
    few.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &few), 0);
    std::string path = root.path();
    const Paths found = search.FindFolders(path, true);
    ::setrlimit(RLIMIT_NOFILE, &limits);
    EXPECT_EQ(found, expected(levels));
}

TEST_F(SearchTest, SearchStartedByAnEventHandlerMidSearchIsIndependent) {
    make({"x/", "x/1/", "x/1/f", "x/2/", "x/2/g", "y/", "y/h"});
    Paths nested;
    std::string outerPath = at("x");
    // The queued handler runs when the recursive outer search lets events run. It changes the
    // caller's path variable and starts a second search on the same cSearch.
    QTimer::singleShot(0, qApp, [&] {
        outerPath = "/changed/by/the/handler";
        std::string nestedPath = at("y");
        nested = search.FindFiles(nestedPath, "*.*", true);
    });
    const Paths outer = search.FindFiles(outerPath, "*.*", true);
    EXPECT_EQ(nested, expected({"y/h"}));
    // The outer search still lists "x", because it works on its own copy of the path.
    EXPECT_EQ(outer, expected({"x/1/f", "x/2/g"}));
}

TEST_F(SearchTest, FailuresEndTheirLevelAndOnlyATopLevelOneIsReported) {
    make({"top/", "top/a/", "top/a/in_a", "top/b/", "top/b/in_b", "top/c"});
    const std::string failing = at("top/a/");
    // Only the level "top/a/" fails; every other folder is read normally.
    orv::ScopedFolderReader reader([&](const std::string& folder) {
        if (folder == failing) {
            throw platform::RuntimeError(platform::rt::PermissionDenied);
        }
        return platform::readFolder(folder, platform::FolderDetail::Kinds);
    });
    std::string path = at("top");
    // The failure ends only the level of "a", so "in_a" is missing, and the failure is not
    // reported.
    EXPECT_EQ(search.FindFiles(path, "*.*", true), expected({"top/b/in_b", "top/c"}));
    EXPECT_EQ(search.LastFindErr(), "");

    path = failing;
    // A failure of the top level gives an empty result.
    EXPECT_TRUE(search.FindFiles(path, "*.*", false).empty());  // not even element 0
    EXPECT_EQ(search.LastFindErr(), "Permission denied");
    path = at("top");
    // Listing "top" reads only the top level, so "a" is listed normally.
    EXPECT_EQ(search.FindFolders(path, false), expected({"top/a", "top/b"}));
    EXPECT_EQ(search.LastFindErr(), "Permission denied");  // kept through a success
}

// The folders and the files a walk of both hands on, each in walk order.
struct FoldersAndFiles {
    Paths folders{""};
    Paths files{""};
    orv::cSearch::WalkOutcome outcome;
};

// Sorts each entry into the folder list or the file list. Both start with "", so they compare
// directly with FindFolders and FindFiles results.
FoldersAndFiles walkBoth(orv::cSearch& search, std::string& path, bool subDirs,
                         const orv::cSearch::WalkBounds& bounds = {}) {
    FoldersAndFiles walked;
    walked.outcome = search.WalkFoldersAndFiles(
        path, subDirs,
        [&walked](const std::string& entry, bool folder) {
            (folder ? walked.folders : walked.files).push_back(entry);
            return true;
        },
        bounds);
    return walked;
}

TEST_F(SearchTest, OneWalkGivesTheFoldersAndFilesOfTheTwoSearches) {
    make({"share/", "share/B/", "share/b/", "share/b/deep/", "share/b/deep/x.txt", "share/.dot/",
          "share/.dot/hidden", "share/a.txt", "share/b/c", "outside/", "outside/secret.txt"});
    link(".", "share/b/self");
    link("../outside", "share/outLink");
    link("../outside/secret.txt", "share/outFile");
    // All four combinations. setConfinedToPath stays set on the fixture's search for the later
    // calls.
    for (const bool confined : {false, true}) {
        for (const bool subDirs : {false, true}) {
            search.setConfinedToPath(confined);
            std::string path = at("share");
            const Paths folders = search.FindFolders(path, subDirs);
            path = at("share");
            const Paths files = search.FindFiles(path, "*.*", subDirs);
            path = at("share");
            const FoldersAndFiles walk = walkBoth(search, path, subDirs);
            EXPECT_EQ(path, at("share/"));
            EXPECT_EQ(walk.outcome.end, orv::cSearch::WalkEnd::Complete);
            EXPECT_EQ(walk.folders, folders) << confined << subDirs;
            EXPECT_EQ(walk.files, files) << confined << subDirs;
            // Makes sure the compared lists are not trivially equal.
            EXPECT_GT(files.size(), 1U);
        }
    }

    // Within bounds, it stops where they end.
    std::string path = at("share");
    // Two entries reach the sink. The "" at the start of each list brings the total to four.
    const FoldersAndFiles bounded = walkBoth(search, path, true, {2, INT64_MAX});
    EXPECT_EQ(bounded.outcome.end, orv::cSearch::WalkEnd::Bounded);
    EXPECT_EQ(bounded.folders.size() + bounded.files.size(), 2U + 2U);

    orv::ScopedFolderReader failing([](const std::string&) -> platform::FolderListing {
        throw platform::RuntimeError(platform::rt::PermissionDenied);
    });
    path = at("share");
    const FoldersAndFiles walk = walkBoth(search, path, true);
    EXPECT_EQ(walk.outcome.end, orv::cSearch::WalkEnd::Failed);
    // Only the two leading "" remain.
    EXPECT_EQ(walk.folders.size() + walk.files.size(), 2U);  // element 0 of each alone
    EXPECT_EQ(search.LastFindErr(), "Permission denied");
}
