/*
 * Tests the node search path end to end: an asking node sends a SEARCH to the test nodes linked to
 * it, each answering node replies with a SEARCHMATCH whose data holds its hits as a settings array
 * named Results, and searchReq collects those replies until its timeout runs out. Several tests
 * swap the SEARCH, SEARCHMATCH or PONG handler in the library's shared dispatch table to flood,
 * record or watch answers, keeping the previous handler so it can be put back. Folder trees built
 * on disk with symlinks drive the file searches. These trees cover links leading out of a share,
 * link cycles, a share of the whole machine, and searches queued in a node's session while long
 * work runs.
 */
#include "node_fixture.h"

#include "dispatch_table.h"
#include "fields.h"
#include "input_limits.h"
#include "library_state.h"

#include "qellib/settings.h"
#include "support/file_contents.h"
#include "support/process_resources.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <map>
#include <set>

namespace qel::test {
namespace {

// "node result" per hit, sorted; element 0 must be blank.
std::vector<std::string> hits(const std::vector<typSearchResult>& results,
                              const std::vector<const TestNode*>& nodes) {
    // Element 0 is a placeholder, so an empty result means the search produced nothing at all, not
    // even that slot; the loop below starts at 1 and counts only real hits.
    EXPECT_FALSE(results.empty());
    std::vector<std::string> shown;
    for (size_t i = 1; i < results.size(); ++i) {
        std::string who = results[i].nodeID;
        // Replaces the node ID with the test node's name when one of `nodes` has that ID; an ID no
        // listed node has is shown as is, and if several shared an ID the last one would win.
        for (const TestNode* node : nodes) {
            who = results[i].nodeID == node->id ? node->name : who;
        }
        shown.push_back(who + " " + results[i].Result);
    }
    // Sorting makes the comparison independent of the order in which the answering nodes' replies
    // arrive.
    std::sort(shown.begin(), shown.end());
    return shown;
}

// A SEARCHMATCH answering the SEARCH `asked` from `source` with `results`.
clsPacket searchMatch(const clsPacket& asked, const std::string& source,
                      const StringArray& results) {
    cSettings body;
    // SearchAnswers reads the same shape back with GetSettingArray("Results"), so the hits travel
    // as one settings array in the packet data.
    body.SaveSettingArray("Results", results);
    clsPacket match;
    match.Method = "SEARCHMATCH";
    // "TRUE" is what a match carries; the queued-search test records "Q2 FALSE" for a search that
    // found nothing.
    match.Resource = "TRUE";
    match.Data = body.getXML();
    // Copying ReqID ties this answer to the asking search, and Destination sends it back to the
    // node that asked.
    AddField(match, "ReqID", getText(asked, "ReqID"));
    AddField(match, "Destination", source);
    return match;
}

// A shared folder:
//   docs/notes.txt, v2.log, txtfiles/a.mp3, and out -> a folder outside
//   holding secret.txt.
class SharedFiles {
  public:
    SharedFiles() {
        // Parents come before their children in the list, because mkdir does not create missing
        // parent folders.
        for (const char* folder : {"share", "share/docs", "share/txtfiles", "outside"}) {
            EXPECT_EQ(::mkdir(folder_.file(folder).c_str(), 0755), 0);
        }
        for (const char* file : {"share/docs/notes.txt", "share/v2.log", "share/txtfiles/a.mp3",
                                 "outside/secret.txt"}) {
            tornel::test::writeFile(folder_.file(file), "x");
        }
        // The link target is relative to share/, so share/out leads to the outside folder and a
        // walk that entered it would reach secret.txt; the file search test expects "secret" to
        // find nothing.
        EXPECT_EQ(::symlink("../outside", folder_.file("share/out").c_str()), 0);
    }
    std::string share() const { return folder_.file("share"); }
    std::string path(const std::string& relative) const { return folder_.file(relative); }

  private:
    tornel::test::TempFolder folder_;
};

class NodeSearchTest : public NodesTest {
  protected:
    // Nodes answering searches; the asking node waits 150 ms for answers.
    TestNode& searcher(const std::string& name) { return addNode(name, {{"Timeout", "150"}}); }
};

TEST_F(NodeSearchTest, ANodeSearchMatchesEachAnsweringNodesOwnName) {
    TestNode& a = searcher("Asker");
    TestNode& b = searcher("Alice");
    // The '|' in this name matters to the cases below: "#|" can only match across it, and every
    // match of this node comes back as two hits, Node7 and Robert, both listed under the full
    // name.
    TestNode& c = searcher("Node7|Robert");
    link(a, b);
    link(a, c);
    const std::vector<const TestNode*> nodes{&b, &c};
    const struct {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {"lic", {"Alice Alice"}},
        {"ROB", {"Node7|Robert Node7", "Node7|Robert Robert"}},
        {"a?i", {"Alice Alice"}},
        {"[a-c]e", {"Alice Alice", "Node7|Robert Node7", "Node7|Robert Robert"}},
        {"[!x]7", {"Node7|Robert Node7", "Node7|Robert Robert"}},
        {"#|", {"Node7|Robert Node7", "Node7|Robert Robert"}},
        {"zzz", {}},
    };
    // The cases show that matching ignores case ("ROB") and may hit anywhere in the name ("lic"),
    // with ?, #, [a-c] and [!x] as pattern characters.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hits(a->searchReq(Find_Node, c.text), nodes), c.found);
    }
    // Other search types match nothing; the asking node is not asked.
    EXPECT_EQ(hits(a->searchReq(static_cast<enmSearchType>(7), "a"), nodes).size(), 0U);
    EXPECT_EQ(hits(a->searchReq(Find_Node, "asker"), nodes).size(), 0U);
}

// However many hits the answering nodes send, one search keeps a bounded
// number of them.
TEST_F(NodeSearchTest, TheAnswersKeptForOneSearchAreBounded) {
    // The asker waits 3000 ms so both floods reach it before searchReq returns; the flooder keeps
    // the short timeout of searcher().
    TestNode& a = addNode("Asker", {{"Timeout", "3000"}});
    TestNode& b = searcher("Flooder");
    link(a, b);
    DispatchTable& methods = library().methodHandlers;
    // Saved so the real SEARCH handler can be put back at the end of the test.
    const MethodHandler search = *methods.find("SEARCH");
    // The dispatch table belongs to the library, so this handler would serve a SEARCH reaching any
    // node; only b is linked to the asker, and it answers twice with 3000 hits each, 6000 in all.
    methods.add("SEARCH",
                [&b](clsPacket& pkt, const std::shared_ptr<clsSocket>&, const std::string& source) {
                    StringArray many;
                    for (int i = 0; i < 3000; ++i) {
                        many.push_back("\\file" + std::to_string(i));
                    }
                    for (int answer = 0; answer < 2; ++answer) {
                        sendFrom(b, searchMatch(pkt, source, many));
                    }
                });
    const std::vector<typSearchResult> results = a->searchReq(Find_File, "file");
    // One placeholder plus exactly MaxSearchAnswers hits: the rest of the 6000 are dropped.
    ASSERT_EQ(results.size(), static_cast<size_t>(limits::MaxSearchAnswers) + 1);
    EXPECT_EQ(results[1].Result, "\\file0");
    // The first answer is kept whole and the second only up to the bound; if the bound were 5000,
    // hits would run file0..file2999 and then file0..file1999, and 1999 is 5000 - 3001.
    EXPECT_EQ(results.back().Result, "\\file" + std::to_string(limits::MaxSearchAnswers - 3001));
    methods.add("SEARCH", search);
}

// Few hits of a listing's size each are bounded by their bytes: one search
// keeps no more than a bounded amount of answers' text.
TEST_F(NodeSearchTest, TheAnswersKeptForOneSearchAreBoundedInBytes) {
    TestNode& a = addNode("Asker", {{"Timeout", "3000"}});
    TestNode& b = searcher("Flooder");
    link(a, b);
    constexpr size_t kHitBytes = 1024 * 1024;
    DispatchTable& methods = library().methodHandlers;
    const MethodHandler search = *methods.find("SEARCH");
    methods.add("SEARCH", [&b](clsPacket& pkt, const std::shared_ptr<clsSocket>&,
                               const std::string& source) {
        // Sixteen answers of one 1 MiB hit each, filled with the letters 'a' to 'p' so the test
        // can tell which answer survived.
        for (int answer = 0; answer < 16; ++answer) {
            sendFrom(b, searchMatch(pkt, source,
                                    StringArray{"\\" + std::string(kHitBytes, 'a' + answer)}));
        }
    });
    const std::vector<typSearchResult> results = a->searchReq(Find_File, "file");
    int64_t kept = 0;
    // Counts the bytes kept as each hit's node ID plus its result text, the same measure the byte
    // bound is checked against.
    for (size_t i = 1; i < results.size(); ++i) {
        kept += static_cast<int64_t>(results[i].nodeID.size() + results[i].Result.size());
    }
    // Each hit costs kHitBytes + 1 bytes of text plus the ID, so only whole hits that fit are
    // kept; with a bound of 8 MiB and a 10-byte ID, 8388608 / 1048587 gives 7 hits.
    EXPECT_EQ(results.size() - 1,
              static_cast<size_t>(limits::MaxSearchAnswerBytes) / (kHitBytes + 1 + b.id.size()));
    EXPECT_LE(kept, limits::MaxSearchAnswerBytes);
    // Guards the index below, which needs at least one hit kept.
    ASSERT_GT(results.size(), 1U);
    // The hit kept first is the one filled with 'a', so the bound drops later answers, not earlier
    // ones.
    EXPECT_EQ(results[1].Result, "\\" + std::string(kHitBytes, 'a'));
    methods.add("SEARCH", search);
}

// Only file names are matched: "TXT" finds neither the txtfiles folder nor a.mp3 inside it, and
// the link out of the share is not followed to secret.txt. Hits are paths below the share, each
// starting with a backslash.
TEST_F(NodeSearchTest, AFileSearchFindsSharedFilesByNameOnly) {
    SharedFiles files;
    TestNode& a = searcher("A");
    TestNode& b = searcher("B");
    TestNode& c = searcher("C");  // shares nothing
    std::string share = files.share();
    b->shareFolder(share);
    link(a, b);
    link(a, c);
    // c stays in the list so that any hit it sent would show up under its name.
    const std::vector<const TestNode*> nodes{&b, &c};
    const struct {
        const char* text;
        std::vector<std::string> found;
    } cases[] = {
        {"TXT", {"B \\docs\\notes.txt"}},  // not the folder txtfiles, nor secret.txt outside
        {"#.log", {"B \\v2.log"}},
        {"[!x]otes", {"B \\docs\\notes.txt"}},
        {"a.mp?", {"B \\txtfiles\\a.mp3"}},
        {"[a-f]", {"B \\docs\\notes.txt", "B \\txtfiles\\a.mp3"}},
        {"secret", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hits(a->searchReq(Find_File, c.text), nodes), c.found);
    }
}

// With two shares, each hit's path begins with the last name of its own share folder, here \Music
// and \share.
TEST_F(NodeSearchTest, AFileSearchOverSeveralSharesNamesTheShare) {
    SharedFiles files;
    tornel::test::TempFolder music;
    ASSERT_EQ(::mkdir(music.file("Music").c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(music.file("Music/rock").c_str(), 0755), 0);
    tornel::test::writeFile(music.file("Music/rock/song.txt"), "la");
    TestNode& a = searcher("A");
    TestNode& b = searcher("B");
    std::string first = files.share();
    std::string second = music.file("Music");
    b->shareFolder(first);
    b->shareFolder(second);
    link(a, b);
    EXPECT_EQ(
        hits(a->searchReq(Find_File, "txt"), {&b}),
        (std::vector<std::string>{"B \\Music\\rock\\song.txt", "B \\share\\docs\\notes.txt"}));
}

TEST_F(NodeSearchTest, ATextThatIsNoPatternGetsNoAnswer) {
    TestNode& a = searcher("A");
    // The brackets in this name let the second search below match it with a literal '['.
    TestNode& b = searcher("B[1]");
    link(a, b);
    // "b[" leaves a bracket open, so it is not a pattern: the answering node finds nothing and
    // reports one error through its events.
    EXPECT_EQ(hits(a->searchReq(Find_Node, "b["), {&b}).size(), 0U);
    ASSERT_EQ(b.events->errors.size(), 1U);
    EXPECT_EQ(b.events->errors[0], "Error 93: Invalid pattern string");
    // "[[]" is a bracket holding only '[', which matches the '[' in "B[1]" literally.
    EXPECT_EQ(hits(a->searchReq(Find_Node, "b[[]1"), {&b}), std::vector<std::string>{"B[1] B[1]"});
}

TEST_F(NodeSearchTest, AFileSearchArrivingDuringAWalkIsAnsweredAfterIt) {
    SharedFiles files;
    TestNode& a = searcher("A");
    TestNode& b = searcher("B");
    std::string share = files.share();
    b->shareFolder(share);
    link(a, b);
    std::vector<std::string> answered;
    const MethodHandler original = *library().methodHandlers.find("SEARCHMATCH");
    library().methodHandlers.add(
        "SEARCHMATCH",
        [&](clsPacket& pkt, const std::shared_ptr<clsSocket>& sock, const std::string& source) {
            // Records each answer as "ReqID Resource" and passes it on to the saved handler, so
            // normal handling continues.
            answered.push_back(getText(pkt, "ReqID") + " " + pkt.Resource);
            original(pkt, sock, source);
        });
    // Sends a raw SEARCH from a with a chosen ReqID, without searchReq's wait, so the test can
    // watch what b does with it.
    const auto search = [&](const char* reqID, const char* text) {
        clsPacket pkt;
        pkt.Method = "SEARCH";
        pkt.Resource = text;
        AddField(pkt, "Type", "File");
        AddField(pkt, "ReqID", reqID);
        sendFrom(a, pkt);
    };

    b.session()->longWorkRunning = true;  // as if long work were under way
    search("Q1", "notes");
    // While longWorkRunning is set, b queues the file search instead of walking the share, and no
    // answer leaves it.
    ASSERT_TRUE(waitFor([&] { return b.session()->queuedLongWork.size() == 1; }));
    EXPECT_TRUE(answered.empty());
    b.session()->longWorkRunning = false;
    // Q2 arrives with the flag clear; the answers show that Q1 is answered first, with its match,
    // and Q2 after it with none.
    search("Q2", "nothing like it");
    ASSERT_TRUE(waitFor([&] { return answered.size() == 2; }));
    // Once the walk is over, the searches are made in the order they came.
    EXPECT_EQ(answered, (std::vector<std::string>{"Q1 TRUE", "Q2 FALSE"}));
    // The flag is clear again once the queued searches are done.
    EXPECT_FALSE(b.session()->longWorkRunning);
}

// Folders d0 .. d9 in a share, each holding f<i>.txt, a link to the share
// and a link to every sibling: a walk that entered every link would go down
// every ordering of the folders.
class LinkedFolders {
  public:
    // Ten folders give each one nine sibling links, which is enough cycles to make a walk that
    // follows links blow up.
    static constexpr int Count = 10;
    LinkedFolders() {
        EXPECT_EQ(::mkdir(share().c_str(), 0755), 0);
        for (int i = 0; i < Count; ++i) {
            EXPECT_EQ(::mkdir(folder(i).c_str(), 0755), 0);
            tornel::test::writeFile(folder(i) + "/f" + std::to_string(i) + ".txt", "x");
            // d<i>/up points at the share itself, which is one more way back into every folder.
            EXPECT_EQ(::symlink("..", (folder(i) + "/up").c_str()), 0);
            for (int j = 0; j < Count; ++j) {
                const std::string link = folder(i) + "/to" + std::to_string(j);
                // For j == i the || stops before symlink is called, so no folder links to itself.
                EXPECT_TRUE(j == i ||
                            ::symlink(("../d" + std::to_string(j)).c_str(), link.c_str()) == 0);
            }
        }
    }
    std::string share() const { return folder_.file("linked"); }

  private:
    std::string folder(int i) const { return share() + "/d" + std::to_string(i); }
    tornel::test::TempFolder folder_;
};

// File searches sent from `asker`, their answers recorded as they come
// while it lives (answers still on their way when it goes are handled as
// before it).
class SearchAnswers {
  public:
    // Keeps the current SEARCHMATCH handler and installs a recorder for as long as this object
    // lives; the destructor puts the kept handler back.
    SearchAnswers() : before_(*library().methodHandlers.find("SEARCHMATCH")) {
        library().methodHandlers.add(
            "SEARCHMATCH",
            [this](clsPacket& pkt, const std::shared_ptr<clsSocket>&, const std::string&) {
                cSettings body;
                body.LoadXML(pkt.Data);
                // One entry per ReqID; a second answer with the same ReqID replaces the first.
                answers[getText(pkt, "ReqID")] = body.GetSettingArray("Results");
            });
    }
    static void ask(TestNode& asker, const std::string& reqID, const std::string& text) {
        clsPacket pkt;
        pkt.Method = "SEARCH";
        pkt.Resource = text;
        AddField(pkt, "Type", "File");
        AddField(pkt, "ReqID", reqID);
        // The guard puts the previous current session back on return, including the early return
        // of a failed ASSERT below.
        const CurrentSessionGuard restore;
        ASSERT_TRUE(switchSession(sessionOf(*asker.node)));
        // sendPacket sends from whichever session is current, which is why the asker's session is
        // switched in first.
        sendPacket(pkt);
    }
    ~SearchAnswers() { library().methodHandlers.add("SEARCHMATCH", before_); }
    // Copying is refused because the recorder's lambda holds this object's address.
    SearchAnswers(const SearchAnswers&) = delete;
    SearchAnswers& operator=(const SearchAnswers&) = delete;

    std::map<std::string, StringArray> answers;

  private:
    MethodHandler before_;
};

TEST_F(NodeSearchTest, AFileSearchOverLinkCyclesFindsEachFileOnce) {
    LinkedFolders tree;
    TestNode& a = searcher("A");
    TestNode& b = searcher("B");
    std::string share = tree.share();
    b->shareFolder(share);
    link(a, b);
    SearchAnswers found;
    // Two searches go out at once, and the wait below needs an answer to each.
    SearchAnswers::ask(a, "ALL", ".txt");
    SearchAnswers::ask(a, "ONE", "f7");
    ASSERT_TRUE(waitFor([&] { return found.answers.size() == 2; }));
    const StringArray& all = found.answers["ALL"];
    // One entry per f<i>.txt despite all the links: no file is reported twice through another
    // path.
    ASSERT_EQ(all.size(), static_cast<size_t>(LinkedFolders::Count));
    std::set<std::string> names;
    for (const std::string& entry : all) {
        // Taking the text after the last backslash gives the bare file name; ten distinct names
        // mean each folder's file is there exactly once.
        names.insert(entry.substr(entry.rfind('\\') + 1));
    }
    EXPECT_EQ(names.size(), static_cast<size_t>(LinkedFolders::Count));
    ASSERT_EQ(found.answers["ONE"].size(), 1U);
    EXPECT_TRUE(found.answers["ONE"][0].ends_with("\\f7.txt"));
}

// A search of the whole machine: it ends at its bounds with what it found,
// and the node answers another peer's ping while it walks.
TEST_F(NodeSearchTest, AFileSearchOfTheRootEndsAtItsBoundsAndPingsAreAnsweredMeanwhile) {
    TestNode& a = searcher("A");
    TestNode& b = searcher("B");
    TestNode& c = searcher("C");
    std::string root = "/";
    b->shareFolder(root);
    link(a, b);
    link(c, b);
    // The second bound is the 1.5 s of walking that the timing check below relies on.
    library().shareWalkBounds = {200'000, 1'500};
    SearchAnswers found;
    int pongsDuringTheWalk = 0;
    DispatchTable& methods = library().methodHandlers;
    const MethodHandler search = *methods.find("SEARCH");
    const MethodHandler pong = *methods.find("PONG");
    methods.add("PONG", [&](clsPacket& pkt, const std::shared_ptr<clsSocket>& sock,
                            const std::string& source) {
        // Only a PONG from b that comes while b's long work flag is set counts, which means b
        // answered the ping in the middle of its walk.
        pongsDuringTheWalk += source == b.id && b.session()->longWorkRunning ? 1 : 0;
        pong(pkt, sock, source);
    });
    methods.add("SEARCH", [&](clsPacket& pkt, const std::shared_ptr<clsSocket>& sock,
                              const std::string& source) {
        // The replaced handler runs for every node, so the check on the current session keeps the
        // ping to the search that b handles.
        if (currentSession() == b.session()) {
            // C pings B as soon as B's walk first lets events run.
            QTimer::singleShot(0, [&] {
                clsPacket ping;
                ping.Method = "PING";
                AddField(ping, "Destination", b.id);
                AddField(ping, "ReqID", "P1");
                sendFrom(c, ping);
            });
        }
        search(pkt, sock, source);
    });
    // Resident memory before the walk, to bound how much the walk grows it.
    const int64_t memoryBefore = tornel::test::residentBytes();
    const auto started = std::chrono::steady_clock::now();
    SearchAnswers::ask(a, "ROOT", "passwd");
    ASSERT_TRUE(waitFor([&] { return found.answers.count("ROOT") == 1; }));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_LT(took, std::chrono::seconds(15));  // bounded by 1.5 s of walking, on a loaded machine
    EXPECT_EQ(pongsDuringTheWalk, 1);
    // The walk of the whole machine may grow resident memory by less than 256 MiB (256 << 20
    // bytes).
    EXPECT_LT(tornel::test::residentBytes() - memoryBefore, int64_t{256} << 20);
    const StringArray& matches = found.answers["ROOT"];
    // Even when cut short by its bounds, the walk reports what it found: the passwd file, as a
    // backslash path below the root share.
    EXPECT_NE(std::find(matches.begin(), matches.end(), "\\etc\\passwd"), matches.end());
    methods.add("SEARCH", search);
    methods.add("PONG", pong);
}

}  // namespace
}  // namespace qel::test
