/*
 * Tests cMain, the controller, both by calling its handlers directly and through a real peer node.
 * ControllerTest wires a RecordingTree into state.ui.explore and feeds nodeInfo,
 * connectionEstab/connectionClosed, FileReceived and MessageReceived by hand. Its helper
 * runningDownload puts a download in mid-transfer into state.downloads. ControllerPeerTest builds
 * on the DownloadTest fixture and uses a ChatShell whose newConv opens FakeChat windows, so that
 * messages, RPC calls and file blocks can arrive over the network. UnsolicitedChats, which bounds
 * the chat windows strangers can open, is also tested on its own with explicit millisecond times.
 */
#include "core/network/controller.h"
#include "support/download_phases.h"
#include "app_fixture.h"
#include "core/downloads/download_manager.h"
#include "core/util/utilities.h"
#include "download_fixture.h"
#include "fake_chat.h"
#include "qellib/settings.h"
#include "support/raw_peer.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>

namespace tornel {
namespace {

using test::FakeChat;
using test::waitUntil;

// The Explore tree as a list of what was done to it.
class RecordingTree : public ExploreTree {
  public:
    // One string per call, in call order, so a test can compare the whole sequence of tree changes
    // at once.
    std::vector<std::string> calls;
    void stopRefreshTimer() override { calls.push_back("stop timer"); }
    void clearFileList() override { calls.push_back("clear files"); }
    void clearTree() override { calls.push_back("clear tree"); }
    void addItem(const std::string& parentKey, const std::string& key, const std::string& text,
                 int image, const std::string& tag) override {
        // Formats each addition as parent > key "text" image tag. For example, "r > user_N1 \"Name
        // of N1\" 4 N1" means key user_N1 under r, with image 4 and tag N1.
        calls.push_back(parentKey + " > " + key + " \"" + text + "\" " + std::to_string(image) +
                        " " + tag);
    }
    void expandItem(const std::string& key) override { calls.push_back("expand " + key); }
};

// A download of 10 bytes from `nodeID` under `reqID`, running into `path`
// (opened, nothing written yet), in the program's list of downloads.
std::shared_ptr<cDownload> runningDownload(AppState& state, const std::string& reqID,
                                           const std::string& nodeID, const std::string& path) {
    auto dl = std::make_shared<cDownload>(state);
    dl->Key = GUID();
    dl->reqID = reqID;
    dl->nodeID = nodeID;
    dl->localPath = path;
    test::putInPhase(*dl, DL_Downloading);
    dl->lngSize = 10;
    // -1 means no bytes have been taken yet. Tests compare against it to see whether a block was
    // applied.
    dl->lngProgress = -1;
    // The file is opened here so a test can check that stopping the download closes it (fileOpen()
    // false).
    dl->fileIO = std::make_unique<clsFileIO2>();
    dl->fileIO->openFile(dl->localPath);
    state.downloads.add(dl, dl->Key);
    return dl;
}

class ControllerTest : public test::AppFixture {
  protected:
    // Installed before any announce, so the very first tree reset is recorded.
    ControllerTest() { state.ui.explore = tree; }

    static qel::typNodeInfo node(const std::string& id, const std::string& kind,
                                 bool sharing = true) {
        qel::typNodeInfo n;
        n.ID = id;
        n.Name = "Name of " + id;
        n.Descriptor = kind;
        n.sharingFiles = sharing;
        return n;
    }
    void announce(qel::typNodeInfo n) { controller.nodeInfo(n); }

    std::shared_ptr<RecordingTree> tree = std::make_shared<RecordingTree>();
    cMain controller{state};
};

// Judged by Descriptor. TORNEL_NODE and KESTO_NODE are listed in either case of letters. Any other
// kind is listed only with ShowOther set, and an empty kind is not listed without it.
TEST_F(ControllerTest, NodesAreListedByTheirKind) {
    struct Case {
        const char* kind;
        bool showOther;
        bool listed;
    };
    const Case cases[] = {
        {"TORNEL_NODE", false, true}, {"tornel_node", false, true}, {"KESTO_NODE", false, true},
        {"kesto_node", false, true},  {"OTHER", false, false},      {"OTHER", true, true},
        {"", false, false},
    };
    for (const Case& c : cases) {
        // Cleared on every pass, so each case checks a fresh listing rather than N1 left over from
        // an earlier case.
        state.users.clear();
        state.ShowOther = c.showOther;
        announce(node("N1", c.kind));
        EXPECT_EQ(state.users.exists("N1"), c.listed) << c.kind << " " << c.showOther;
    }
}

// The first node stops the timer, clears the files and the tree, then adds the root "r" and
// expands it. A node that shares files gets image 4 and a "Loading" child. A repeat of N1 and an
// empty ID add nothing. N2, which does not share, gets image 1 and no child, after stopping the
// timer again.
TEST_F(ControllerTest, TheFirstNodeResetsTheTreeAndEachNodeIsListedOnce) {
    announce(node("N1", "TORNEL_NODE"));
    announce(node("N1", "TORNEL_NODE"));
    announce(node("N2", "TORNEL_NODE", false));
    announce(node("", "TORNEL_NODE"));
    EXPECT_EQ(tree->calls, (std::vector<std::string>{
                               "stop timer",
                               "clear files",
                               "clear tree",
                               " > r \"Network\" 5 ",
                               "expand r",
                               "r > user_N1 \"Name of N1\" 4 N1",
                               "user_N1 > ph_N1 \"Loading\" 3 user_root",
                               "stop timer",
                               "r > user_N2 \"Name of N2\" 1 N2",
                           }));
    EXPECT_EQ(state.users.count(), 2u);
    EXPECT_EQ(state.userCount, 2);
    EXPECT_EQ(state.users.item("N1")->Name, "Name of N1");
}

// Once a search has timed out, an announced node changes neither users nor the tree. A grant with
// that ID still takes on the announced name.
TEST_F(ControllerTest, AfterATimedOutSearchNodesAreNotListedButGrantsStillLearnTheirNames) {
    auto grant = std::make_shared<cAllowedID>();
    grant->id = "N1";
    grant->Name = "Old";
    state.allowedIDs.add(grant, "N1");
    state.searchTimedOut = true;
    announce(node("N1", "TORNEL_NODE"));
    EXPECT_TRUE(state.users.empty());
    EXPECT_TRUE(tree->calls.empty());
    EXPECT_EQ(grant->Name, "Name of N1");
}

// Keyed by connection ID, so a second connectionEstab keeps one entry. A second connectionClosed
// of an entry already gone leaves the list empty without failing.
TEST_F(ControllerTest, ConnectionsAreKeptByTheirID) {
    std::string address = "127.0.0.1";
    std::string id = "C1";
    std::string node;
    qel::enmConMode mode = qel::mode_Incoming;
    controller.connectionEstab(address, mode, id);
    controller.connectionEstab(address, mode, id);
    EXPECT_EQ(state.connections.count(), 1u);
    EXPECT_EQ(state.connections.item("C1"), "127.0.0.1");
    controller.connectionClosed(address, node, id);
    controller.connectionClosed(address, node, id);
    EXPECT_TRUE(state.connections.empty());
}

// The node raises a cancel of its own (no packet, so no sender) when it
// finds a running download's sender unreachable: the download stops as the
// user's Stop leaves it, not "Cancelled by sender".
TEST_F(ControllerTest, TheNodesReportOfAnUnreachableSenderStopsTheDownloadResumable) {
    std::filesystem::create_directory(file("Files"));
    const auto dl = runningDownload(state, "REQ", "N1", file("Files/a.bin"));
    // Calls FileReceived with no node ID, as a cancel raised by the node itself would arrive.
    const auto raise = [&](std::string data, qel::enmFileStatus status) {
        std::string reqID = "REQ";
        std::shared_ptr<qel::cXRange> range;
        qel::Variant metadata = std::string();
        controller.FileReceived(reqID, data, range, status, metadata);
    };
    // Data arriving without a sender is ignored, so lngProgress stays -1.
    raise("data", qel::FS_Transferring);  // never data without a sender
    EXPECT_EQ(dl->lngProgress, -1);
    // The empty cancel stops the download. It ends Cancelled with an empty extended status, the
    // file is closed, and the log names the unreachable sender.
    raise("", qel::FS_Canceled);
    EXPECT_EQ(dl->Status(), DL_Cancelled);
    EXPECT_EQ(dl->extendedStatus(), "");
    EXPECT_FALSE(dl->fileIO->fileOpen());
    EXPECT_NE(logText().find("The sender of a.bin cannot be reached"), std::string::npos);
}

// A chat window already open for the sender.
TEST_F(ControllerTest, ChatTextGoesToThePeersWindowWhichFlashesWhenNotInFront) {
    // A window flashes only when it is minimised or not in front. Each of the two later messages
    // adds exactly one flash.
    std::vector<std::string> lines;
    FakeChat chat("N1", lines);
    state.chatWindows.add(chat.ref(), "N1");
    std::string text = "hello";
    std::string type;
    std::string from = "N1";
    controller.MessageReceived(text, type, from);  // no session: the name is "Unknown"
    EXPECT_EQ(lines, std::vector<std::string>{"Unknown: hello (remote)"});
    EXPECT_EQ(chat.flashes, 0);
    chat.minimised = true;
    controller.MessageReceived(text, type, from);
    EXPECT_EQ(chat.flashes, 1);
    chat.minimised = false;
    chat.foreground = false;
    controller.MessageReceived(text, type, from);
    EXPECT_EQ(chat.flashes, 2);
}

// A shell whose newConv opens a recording chat window, or fails to.
class ChatShell : public test::DownloadShell {
  public:
    ChatShell(AppState& state, std::vector<std::string>& lines) : state_(state), lines_(lines) {}
    // Every request is recorded in opened, even when opens is false. A window is created only when
    // opens is true; windows owns it, and it is registered in chatWindows under the node's ID.
    void newConv(const qel::typNodeInfo& node) override {
        opened.push_back(node.ID + " " + node.Name);
        if (opens) {
            windows.push_back(std::make_unique<FakeChat>(node.ID, lines_));
            state_.chatWindows.add(windows.back()->ref(), node.ID);
        }
    }
    std::vector<std::string> opened;
    std::vector<std::unique_ptr<FakeChat>> windows;
    bool opens = true;

  private:
    AppState& state_;
    std::vector<std::string>& lines_;
};

class ControllerPeerTest : public test::DownloadTest {
  protected:
    ControllerPeerTest() { state.ui.shell = chats; }
    std::vector<std::string> lines;
    std::shared_ptr<ChatShell> chats = std::make_shared<ChatShell>(state, lines);
};

// Only the first message asks for a window. The second finds that window in chatWindows, so opened
// holds one entry while lines holds both.
TEST_F(ControllerPeerTest, AMessageFromAPeerWithoutAWindowOpensOneWindowForEveryMessage) {
    peer.sendMessage("hi", state.NodeGUID);
    peer.sendMessage("again", state.NodeGUID);
    ASSERT_TRUE(waitUntil([&] { return lines.size() == 2; }));
    EXPECT_EQ(chats->opened, std::vector<std::string>{"PEER-NODE Peer"});
    EXPECT_EQ(lines, (std::vector<std::string>{"Peer: hi (remote)", "Peer: again (remote)"}));
}

// With no window opening, the line is dropped with a log note. A message from a node the program
// never heard of, NOBODY, does not ask for a window at all.
TEST_F(ControllerPeerTest, AMessageIsDroppedWhenNoWindowOpensOrTheNodeDoesNotAnswer) {
    chats->opens = false;
    peer.sendMessage("hi", state.NodeGUID);
    ASSERT_TRUE(waitUntil([&] { return !chats->opened.empty(); }));
    EXPECT_EQ(chats->opened.size(), 1u);
    EXPECT_TRUE(lines.empty());
    EXPECT_NE(logText().find("No chat window could be opened"), std::string::npos);

    std::string text = "hello";
    std::string type;
    std::string nobody = "NOBODY";
    state.controller->MessageReceived(text, type, nobody);
    EXPECT_EQ(chats->opened.size(), 1u);
}

// A stranger's description (INFO) and one chat line (MSG) to the program,
// written from the wire format.
std::string strangerWrites(test::RawPeer& raw, const std::string& stranger,
                           const std::string& programID, const std::string& line) {
    // Builds the stranger's description as settings XML, broadcast as INFO. It is followed by a
    // Chat MSG addressed to the program, and both are returned as one string so that one send
    // carries both.
    qel::cSettings info;
    info.SaveSetting("Name", "Stranger " + stranger.substr(0, 6));
    info.SaveSetting("Role", int64_t{1});
    info.SaveSetting("Descriptor", std::string("TORNEL_NODE"));
    info.SaveSetting("Encryption-Key", test::RawPeer::newID());
    info.SaveSetting("Address", std::string("127.0.0.1:1"));
    info.SaveSetting("Sharing-Files", false);
    info.SaveSetting("Active-User", std::string());
    return raw.packet("INFO", "BROADCAST", {{"Source", stranger}}, info.getXML()) +
           raw.packet("MSG", programID, {{"Source", stranger}, {"Type", "Chat"}}, line);
}

// Three hundred strangers announce themselves and write a line each: a
// bounded number of chat windows opens, the other lines are dropped with a
// bounded number of log lines, and the program still answers in order.
TEST_F(ControllerPeerTest, LinesFromManyStrangersOpenABoundedNumberOfWindows) {
    test::RawPeer raw;
    ASSERT_TRUE(raw.connect(state.Port));
    std::vector<std::string> strangers;
    // A ping works as a barrier here: once its PONG arrives, the packets sent before it have been
    // handled, so counts can be read.
    const auto pingAnswered = [&raw](const std::string& reqID) {
        return raw.answer("PONG", reqID) != nullptr;
    };
    const auto ping = [&](const std::string& reqID) {
        raw.send(raw.packet("PING", state.NodeGUID, {{"ReqID", reqID}}));
        return waitUntil([&] { return pingAnswered(reqID); }, 30000);
    };
    for (int i = 0; i < 300; ++i) {
        strangers.push_back(test::RawPeer::newID());
        raw.send(
            strangerWrites(raw, strangers.back(), state.NodeGUID, "hello " + std::to_string(i)));
    }
    ASSERT_TRUE(ping(test::RawPeer::newID()));
    // Of 300 strangers, exactly kMaxNewPerMinute got a window, and the first line shown is
    // stranger 0's.
    EXPECT_EQ(chats->opened.size(), UnsolicitedChats::kMaxNewPerMinute);
    EXPECT_EQ(state.chatWindows.count(), UnsolicitedChats::kMaxNewPerMinute);
    ASSERT_EQ(lines.size(), UnsolicitedChats::kMaxNewPerMinute);
    EXPECT_EQ(lines.front(), "Stranger " + strangers.front().substr(0, 6) + ": hello 0 (remote)");

    // A conversation open already goes on; the log holds a few notes only.
    raw.send(strangerWrites(raw, strangers.front(), state.NodeGUID, "still here"));
    ASSERT_TRUE(ping(test::RawPeer::newID()));
    EXPECT_EQ(lines.back(), "Stranger " + strangers.front().substr(0, 6) + ": still here (remote)");
    const std::string log = logText();
    size_t notes = 0;
    // Counts every "was dropped" in the log by searching again one character past each hit.
    for (size_t at = log.find("was dropped"); at != std::string::npos;
         at = log.find("was dropped", at + 1)) {
        ++notes;
    }
    EXPECT_EQ(notes, static_cast<size_t>(UnsolicitedChats::kNotesPerMinute));
    // The first line dropped is that of stranger number kMaxNewPerMinute, the first one past the
    // bound.
    EXPECT_NE(log.find("[QEL_MessageReceived] Error: A chat line from " +
                       strangers[UnsolicitedChats::kMaxNewPerMinute] + " was dropped"),
              std::string::npos);
}

// The bound itself, minute by minute: new windows per minute, open windows
// in all, and the notes of dropped lines.
TEST(UnsolicitedChatsTest, OpensWithinBothBoundsAndNotesDropsAFewTimesAMinute) {
    // mayOpen takes the number of windows open now and a time in ms. dropNote returns the note
    // text for a dropped line, or "" when no note is due.
    UnsolicitedChats chats;
    const int64_t minute = UnsolicitedChats::kMinuteMs;
    size_t open = 0;
    for (size_t i = 0; i < UnsolicitedChats::kMaxNewPerMinute; ++i) {
        ASSERT_TRUE(chats.mayOpen(open++, 1000 + static_cast<int64_t>(i)));
    }
    // At 1000 + minute - 1 the first opening, made at 1000, is still inside the minute, so the
    // eleventh is refused. At 1000 + minute it is a minute old, so the opening is allowed.
    EXPECT_FALSE(chats.mayOpen(open, 1000 + minute - 1));
    EXPECT_TRUE(chats.mayOpen(open++, 1000 + minute));  // the first opening is a minute old
    // Open windows in all: however much time passes.
    for (int64_t later = 2; open < UnsolicitedChats::kMaxOpenWindows; ++later) {
        // Openings lie ten minutes apart, so only the total of open windows can stop them.
        EXPECT_TRUE(chats.mayOpen(open++, later * minute * 10));
    }
    // With kMaxOpenWindows open the answer is no, even a long time later. With one fewer it is
    // yes.
    EXPECT_FALSE(chats.mayOpen(open, 1000 * minute));
    EXPECT_TRUE(chats.mayOpen(open - 1, 1000 * minute));

    // kNotesPerMinute notes in one minute, then "" twice. A minute later, the next note counts
    // those two silent drops. The reason in the note follows the open count passed in: 3 gives the
    // per-minute reason, and the full count gives the open-windows reason.
    for (int i = 0; i < UnsolicitedChats::kNotesPerMinute; ++i) {
        EXPECT_NE(chats.dropNote("N", open, 2000 * minute), "");
    }
    EXPECT_EQ(chats.dropNote("N", open, 2000 * minute + 1), "");
    EXPECT_EQ(chats.dropNote("N", open, 2000 * minute + 2), "");
    EXPECT_EQ(chats.dropNote("N", 3, 2001 * minute),
              "A chat line from N was dropped: 10 chat windows were opened by peers in the last "
              "minute (2 more dropped before without a note)");
    EXPECT_EQ(chats.dropNote("M", open, 2001 * minute),
              "A chat line from M was dropped: 20 chat windows are open");
}

TEST_F(ControllerPeerTest, RemoteProcedureCallsReachTheirObjectsHandler) {
    std::vector<std::string> calls;
    // The handler receives the procedure name and the calling node's ID.
    state.controller->userTypingEvents->onCall = [&](std::string& name, qel::Variant&, std::string&,
                                                     std::string& nodeID, bool&) {
        calls.push_back(name + " from " + nodeID);
    };
    const auto caller = peer.newRPCInstance();
    caller->bindRPC("UserTyping", qel::RPC_RETURN);
    caller->callRemoteProc(state.NodeGUID, "UserTyping", std::string("1"));
    ASSERT_TRUE(waitUntil([&] { return !calls.empty(); }));
    EXPECT_EQ(calls, std::vector<std::string>{"UserTyping from PEER-NODE"});
}

// Blocks come from the peer as FILE packets, so the node knows who sent each.
TEST_F(ControllerPeerTest, FileBlocksOfADownloadReachItEvenWhileAnUpdateArrives) {
    // Waits until the peer knows the program's node, so the FILE packets below can be sent to it.
    ASSERT_TRUE(
        waitUntil([&] { return !peer.getNodeInfo(state.NodeGUID, true).at(0).ID.empty(); }));
    const auto dl = runningDownload(state, "REQ-DL", "PEER-NODE", local("dl.bin"));
    std::vector<std::string> updateBlocks;
    // Blocks whose reqID matches no download go to this callback until endUpdate. REQ-DL still
    // reaches the download, with lngProgress 3 after its four bytes 0 to 3. REQ-OTHER, sent after
    // endUpdate, reaches neither.
    state.controller->beginUpdate(
        [&](std::string& reqID, std::string& data, const qel::cXRange*, qel::enmFileStatus,
            const std::optional<std::string>&) { updateBlocks.push_back(reqID + ":" + data); });
    const auto send = [&](const std::string& reqID, const std::string& data) {
        peer.sendFile(state.NodeGUID, reqID, data, qel::FS_Transferring, "",
                      peer.makeRange(0, static_cast<int64_t>(data.size()) - 1, 10));
    };
    send("REQ-DL", "abcd");
    send("REQ-UPDATE", "ELF");
    ASSERT_TRUE(waitUntil([&] { return dl->lngProgress == 3 && !updateBlocks.empty(); }));
    state.controller->endUpdate();
    send("REQ-OTHER", "lost");
    ASSERT_GE(peer.Ping(state.NodeGUID, 3000), 0);  // the block went before the ping
    EXPECT_EQ(dl->lngProgress, 3);
    EXPECT_EQ(updateBlocks, std::vector<std::string>{"REQ-UPDATE:ELF"});
}

}  // namespace
}  // namespace tornel
