#include "core/downloads/download_manager.h"
#include "core/network/connections.h"
#include "core/network/node_bring_up.h"
#include "core/state/download.h"
#include "core/transfers/lost_peer_watch.h"
#include "platform/event_loop.h"
#include "qellib/x_file.h"
#include "support/file_contents.h"
#include "support/node_process.h"
#include "support/peer_node.h"
#include "support/program_node.h"
#include "support/scripted_confirm.h"
#include "support/socket_recorder.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tornel {
namespace {

using test::NodeProcess;
using test::ProgramNode;
using test::readFile;
using test::waitUntil;
using test::writeFile;

constexpr const char* kAliceID = "ALICE-NODE";

// Bob, a copy of the program, and Alice, a headless node in a process of
// her own that the test freezes or kills; she shares a folder of her own.
class VanishedPeerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bob.state.FileChunk = 1;  // many small chunks: the transfers are long
        bob.state.Timeout = bobTimeout;
        bob.state.ui.confirm = confirms;
        confirms->onLoad = [this](test::ScriptedConfirm& prompt) { prompt.answerAllow(bob.state); };
        bob.start();
        startAlice();
        bob.state.serverList.add(aliceAddress(), aliceAddress());
        connectTo(bob.state);
        ASSERT_TRUE(waitUntil([&] { return connectedToAlice(); }, 20000));
        // She answers once she has heard Bob's description, which went before.
        writeFile(aliceShare.file("ready.txt"), "ready");
        ASSERT_TRUE(waitUntil([&] {
            std::string path = "\\ready.txt";
            return bob.state.qelSession->getFileInfo(path, kAliceID).lngSize == 5;
        }));
    }

    // Whether Bob's connection to Alice is open (what the process knows of
    // her may be older than this test).
    bool connectedToAlice() const {
        const auto open = bob.state.connections.snapshot();
        return std::find(open.begin(), open.end(), aliceAddress()) != open.end();
    }

    std::string aliceAddress() const { return "127.0.0.1:" + std::to_string(alicePort); }
    // Starts Alice (again, after she was killed: same ID, port and share).
    void startAlice() {
        alice.emplace(QStringList{
            "--name", "Alice", "--port", QString::number(alicePort), "--kind", "TORNEL_NODE",
            "--set", "nodeID=ALICE-NODE", "--set", "Timeout=" + QString::number(aliceTimeout),
            "--set", "filePacket=1", "--share", QString::fromStdString(aliceShare.path())});
        ASSERT_TRUE(alice->started());
        ASSERT_EQ(alice->readyID(), kAliceID);
    }
    // The bytes of a file Alice shares.
    std::string aliceFile(const std::string& name, size_t size) {
        std::string bytes = test::patternBytes(size, 3);
        writeFile(aliceShare.file(name), bytes);
        return bytes;
    }
    std::string local(const std::string& name) const { return bob.state.DownloadPath + "/" + name; }
    std::shared_ptr<cDownload> download(const std::string& name, const std::string& from) {
        downloadFile(bob.state, "\\" + name, local(name), from);
        return bob.state.downloads.item(bob.state.downloads.count());
    }
    // Waits until `dl` is halfway.
    static void waitMidway(const std::shared_ptr<cDownload>& dl) {
        ASSERT_TRUE(waitUntil([&] { return dl->lngProgress > 0; }, 20000))
            << dl->Status() << " " << dl->extendedStatus();
        ASSERT_EQ(dl->Status(), DL_Downloading);
    }
    // Freezes Alice while `dl` is halfway.
    void freezeAliceMidway(const std::shared_ptr<cDownload>& dl) {
        ASSERT_NO_FATAL_FAILURE(waitMidway(dl));
        alice->signal(SIGSTOP);
        ASSERT_EQ(dl->Status(), DL_Downloading);
    }
    void killAlice() {
        alice->signal(SIGKILL);
        ASSERT_TRUE(alice->ended());
        alice.reset();
    }
    // Connects Bob to Alice again at once, rather than when his retries of
    // the lost connection come round.
    void reconnectToAlice() {
        bob.state.qelSession->disconnectFrom(aliceAddress());
        bob.state.qelSession->connectMaintainAsync(aliceAddress(), false, true);
    }
    // Resumes the stopped download once Alice is back: the whole file arrives.
    void resumeToTheEnd(const std::shared_ptr<cDownload>& dl, const std::string& bytes) {
        ASSERT_TRUE(waitUntil([&] { return connectedToAlice(); }, 20000));
        resumeDownload(bob.state, dl);
        const std::shared_ptr<cDownload> again = bob.state.downloads.item(1);
        ASSERT_NE(again, dl);
        EXPECT_EQ(again->localPath, dl->localPath);
        expectCompleted(again, bytes);
    }
    // `dl` ends complete, with every byte of `bytes`.
    static void expectCompleted(const std::shared_ptr<cDownload>& dl, const std::string& bytes) {
        ASSERT_TRUE(waitUntil([&] { return dl->Status() >= DL_Complete; }, 30000));
        EXPECT_EQ(dl->Status(), DL_Complete) << dl->extendedStatus();
        EXPECT_TRUE(readFile(dl->localPath) == bytes);
    }

    // Bob's Timeout (Alice answers from another process, maybe a busy one),
    // and Alice's.
    int64_t bobTimeout = 2000;
    int64_t aliceTimeout = 400;
    ProgramNode bob{"Bob"};
    std::shared_ptr<test::ScriptedConfirms> confirms = std::make_shared<test::ScriptedConfirms>();
    test::TempFolder aliceShare;
    int alicePort = test::freePort();
    std::optional<NodeProcess> alice;
};

TEST_F(VanishedPeerTest, AKilledSendersDownloadStopsResumableAndFreesItsPlace) {
    const std::string bytes = aliceFile("big.bin", 4 << 20);
    test::PeerNode carol("CAROL-NODE", "Carol", aliceShare.path());
    bob.state.serverList.add(carol.address(), carol.address());
    connectTo(bob.state);
    ASSERT_TRUE(waitUntil([&] { return bob.knows("CAROL-NODE"); }));
    writeFile(aliceShare.file("small.bin"), "small");
    bob.state.MaxDL = 1;

    const std::shared_ptr<cDownload> dl = download("big.bin", kAliceID);
    const std::shared_ptr<cDownload> waiting = download("small.bin", "CAROL-NODE");
    EXPECT_EQ(waiting->Status(), DL_Pending);
    ASSERT_NO_FATAL_FAILURE(freezeAliceMidway(dl));
    ASSERT_NO_FATAL_FAILURE(killAlice());

    // Well within a few seconds: as the user's Stop leaves it.
    ASSERT_TRUE(waitUntil([&] { return dl->Status() != DL_Downloading; }));
    EXPECT_EQ(dl->Status(), DL_Cancelled);
    EXPECT_EQ(dl->extendedStatus(), "");
    EXPECT_FALSE(dl->fileIO && dl->fileIO->fileOpen());
    ASSERT_TRUE(waitUntil([&] { return waiting->Status() == DL_Complete; }));
    EXPECT_EQ(readFile(local("small.bin")), "small");

    bob.state.downloads.remove(waiting->Key);
    ASSERT_NO_FATAL_FAILURE(startAlice());
    reconnectToAlice();
    resumeToTheEnd(dl, bytes);
}

TEST_F(VanishedPeerTest, ASilentSendersDownloadStopsResumable) {
    const std::string bytes = aliceFile("big.bin", 4 << 20);
    const std::shared_ptr<cDownload> dl = download("big.bin", kAliceID);
    ASSERT_NO_FATAL_FAILURE(freezeAliceMidway(dl));
    // Her connection stays open; nothing comes for a few Timeouts.
    ASSERT_TRUE(waitUntil([&] { return dl->Status() != DL_Downloading; }, 20000));
    EXPECT_EQ(dl->Status(), DL_Cancelled);
    EXPECT_FALSE(dl->fileIO && dl->fileIO->fileOpen());
    EXPECT_NE(readFile(bob.folder.file("Log.txt")).find("Nothing arrived for big.bin"),
              std::string::npos);

    alice->signal(SIGCONT);
    resumeToTheEnd(dl, bytes);
}

TEST_F(VanishedPeerTest, AKilledReceiversUploadIsCancelled) {
    const std::string shared = bob.folder.file("share");
    std::filesystem::create_directory(shared);
    writeFile(shared + "/big.bin", test::patternBytes(4 << 20));
    std::string path = shared;
    bob.state.qelSession->shareFolder(path);

    alice->command("get " + bob.state.NodeGUID + " \\big.bin");
    std::shared_ptr<qel::cXFile> upload;
    ASSERT_TRUE(waitUntil(
        [&] {
            const auto uploads = bob.state.qelSession->getUploads();
            upload = uploads.size() > 1 ? uploads[1] : nullptr;
            return upload && upload->lngProgress > 0;
        },
        20000));
    alice->signal(SIGSTOP);
    ASSERT_EQ(upload->Status, qel::FS_Transferring);
    ASSERT_NO_FATAL_FAILURE(killAlice());
    ASSERT_TRUE(waitUntil([&] { return upload->Status != qel::FS_Transferring; }));
    EXPECT_EQ(upload->Status, qel::FS_Canceled);
}

// The user stops a download three quarters of the way and resumes its row:
// Alice sends again no more than what was under way when the row stopped,
// nothing from the start.
TEST_F(VanishedPeerTest, AStoppedRowResumedIsSentAgainOnlyWhatWasUnderWay) {
    // Large enough that the last quarter takes many arrivals, however fast
    // they are handled: the row is stopped before its end.
    constexpr int64_t Size = 32 << 20;
    const std::string bytes = aliceFile("big.bin", Size);
    const std::shared_ptr<cDownload> dl = download("big.bin", kAliceID);
    ASSERT_TRUE(waitUntil(
        [&] { return dl->bytesPresent() >= Size * 3 / 4 || isFinished(*dl); },
        30000));
    ASSERT_EQ(dl->Status(), DL_Downloading);
    dl->cancelOp();
    resumeToTheEnd(dl, bytes);
    const std::shared_ptr<cDownload> again = bob.state.downloads.item(1);
    ASSERT_TRUE(again->Range);

    // Each upload of Alice's, as the bytes from where it started to the last
    // one written out.
    alice->command("uploads");
    std::vector<int64_t> lastWritten;
    for (;;) {
        const std::optional<std::string> line = alice->lineStartingWith("upload");
        ASSERT_TRUE(line);
        if (line->starts_with("uploads done")) {
            break;
        }
        size_t field = 0;
        for (int quotes = 0; quotes < 8; ++quotes) {
            field = line->find('"', field) + 1;
        }
        lastWritten.push_back(std::stoll(line->substr(line->find(' ', field + 1) + 1)));
    }
    ASSERT_EQ(lastWritten.size(), 2U);
    const int64_t sent = (lastWritten[0] + 1) + (lastWritten[1] + 1 - again->Range->lngStart);
    EXPECT_GE(sent, Size);
    EXPECT_LT(sent - Size, Size / 4);
}

// Bob, the program, stands still mid-download (its one thread blocked, as a
// suspended laptop or a loaded machine leaves it) for longer than his
// lost-peer watch waits, while Alice goes on; she waits long for him. Once
// he runs again, what she sent meanwhile is read, and the download goes on
// to the end.
class StoodStillTest : public VanishedPeerTest {
  protected:
    explicit StoodStillTest(int64_t timeout = 2000) {
        bobTimeout = timeout;
        aliceTimeout = 20000;
    }
};

// Alice's connection stays open; her blocks wait unread meanwhile, past the
// time a sender may stay silent.
TEST_F(StoodStillTest, ADownloadGoesOnAfterTheProgramStoodStillPastItsSendersSilence) {
    const std::string bytes = aliceFile("steady.bin", 16 << 20);
    const std::shared_ptr<cDownload> dl = download("steady.bin", kAliceID);
    ASSERT_NO_FATAL_FAILURE(waitMidway(dl));
    platform::sleepMs(senderSilenceMs(bobTimeout) + transferCheckInterval(bobTimeout) + 500);
    expectCompleted(dl, bytes);
}

// A Timeout long enough that Alice's way round through Carol brings her
// next block within one check of Bob's watch.
class StoodStillReroutedTest : public StoodStillTest {
  protected:
    StoodStillReroutedTest() : StoodStillTest(4000) {}
};

// Bob's last connection to Alice closes and Bob stands still at once, for
// longer than she has to be heard again; meanwhile she asks him where he
// stands by the way round through Carol, whose copy waits unread in this
// process too. Once it runs again, Bob answers, Alice goes on through
// Carol, and the download ends complete.
TEST_F(StoodStillReroutedTest, ADownloadGoesOnWhenItsSenderCameBackAnotherWayMeanwhile) {
    test::PeerNode carol("CAROL-NODE", "Carol", "");
    ASSERT_FALSE(carol.node.Connect(aliceAddress()).empty());
    bob.state.serverList.add(carol.address(), carol.address());
    connectTo(bob.state);
    ASSERT_TRUE(waitUntil([&] { return bob.knows("CAROL-NODE"); }));
    const std::string bytes = aliceFile("relayed.bin", 8 << 20);
    const std::shared_ptr<cDownload> dl = download("relayed.bin", kAliceID);
    ASSERT_NO_FATAL_FAILURE(waitMidway(dl));

    bob.state.qelSession->disconnectFrom(aliceAddress());
    ASSERT_TRUE(waitUntil([&] { return !connectedToAlice(); }));
    platform::sleepMs(bobTimeout / 2 + transferCheckInterval(bobTimeout) + 1000);
    expectCompleted(dl, bytes);
}

// A pushed file's sender goes away after its first block.
TEST(VanishedPusherTest, TheFileIsClosedAndTheDownloadEnds) {
    ProgramNode bob("Bob");
    std::optional<test::HandNode> hand(std::in_place);
    ASSERT_TRUE(test::linkToHand(bob, *hand));
    const auto push = hand->bind({"Push"});
    const std::string call =
        push->callRemoteProc(bob.state.NodeGUID, "Push", qel::StringArray{"gift.bin", "100"});
    ASSERT_TRUE(waitUntil([&] { return hand->events->answers.contains(call); }));
    const auto* answer = std::get_if<qel::StringArray>(&hand->events->answers[call]);
    ASSERT_TRUE(answer && answer->size() == 2);
    const std::shared_ptr<cDownload> dl = findDownload(bob.state, (*answer)[1]);
    ASSERT_TRUE(dl);
    hand->node.sendFile(bob.state.NodeGUID, dl->reqID, "first", qel::FS_Transferring, "",
                        hand->node.makeRange(0, 4, 100));
    ASSERT_TRUE(waitUntil([&] { return dl->lngProgress == 5; }));
    hand.reset();
    ASSERT_TRUE(waitUntil([&] { return dl->Status() != DL_Downloading; }));
    EXPECT_EQ(dl->Status(), DL_Cancelled);
    EXPECT_FALSE(dl->fileIO && dl->fileIO->fileOpen());
    EXPECT_EQ(readFile(dl->fileOnDisk()), "first");
}

// A download that kept bytes asks its sender for the MD5 of the file; here
// the sender hashes a huge file and has not answered for the whole test.
// Meanwhile the node answers other peers, and other downloads go on.
class HashWaitTest : public VanishedPeerTest {
  protected:
    void SetUp() override {
        VanishedPeerTest::SetUp();
        writeFile(aliceShare.file("huge.bin"), "");
        std::filesystem::resize_file(aliceShare.file("huge.bin"), kHugeSize);  // sparse
        writeFile(carolShare.file("mid.bin"), test::patternBytes(300000, 5));
        bob.state.serverList.add(carol.address(), carol.address());
        connectTo(bob.state);
        ASSERT_TRUE(waitUntil([&] { return bob.knows("CAROL-NODE"); }));
        // Bob keeps the first bytes of the huge file from a download he stopped.
        stopped = download("huge.bin", kAliceID);
        ASSERT_TRUE(waitUntil([&] { return stopped->lngProgress > 20000; }, 20000));
        stopped->cancelOp();
    }
    // The resumed download of the huge file, once it waits for Alice's MD5.
    std::shared_ptr<cDownload> resumedAwaitingHash() {
        for (size_t i = 1; i <= bob.state.downloads.count(); ++i) {
            const std::shared_ptr<cDownload> dl = bob.state.downloads.item(i);
            if (dl->remotePath == "\\huge.bin" && dl != stopped &&
                dl->stage() == Stage::AwaitingHash) {
                return dl;
            }
        }
        return nullptr;
    }

    static constexpr int64_t kHugeSize = int64_t{64} << 30;
    test::TempFolder carolShare;
    test::PeerNode carol{"CAROL-NODE", "Carol", carolShare.path()};
    std::shared_ptr<cDownload> stopped;
};

TEST_F(HashWaitTest, APeersHashRequestIsAnsweredWhileADownloadWaitsForItsSendersHash) {
    writeFile(carolShare.file("bob.txt"), "shared by Bob");
    std::string shared = carolShare.path();
    bob.state.qelSession->shareFolder(shared);
    // With one place, the resumed download starts when the one before it
    // takes its last block.
    bob.state.MaxDL = 1;
    const std::shared_ptr<cDownload> before = download("mid.bin", "CAROL-NODE");
    resumeDownload(bob.state, stopped);
    ASSERT_TRUE(waitUntil([&] { return resumedAwaitingHash() != nullptr; }, 20000));
    EXPECT_EQ(before->Status(), DL_Complete);

    std::string path = "\\bob.txt";
    const qel::typFileInfo info = carol.node.getFileInfo(path, bob.state.NodeGUID, false, 2000);
    EXPECT_EQ(info.lngSize, 13);
    EXPECT_EQ(info.strHash.size(), 32u);
    EXPECT_EQ(resumedAwaitingHash()->Status(), DL_Starting);
}

TEST_F(HashWaitTest, ADownloadWhoseSenderAnsweredGoesOnWhileAnotherWaitsForItsHash) {
    // The Resume comes while the other download's start is under way.
    QTimer::singleShot(0, [this] { resumeDownload(bob.state, stopped); });
    const std::shared_ptr<cDownload> other = download("mid.bin", "CAROL-NODE");
    ASSERT_TRUE(waitUntil([&] { return other->Status() >= DL_Complete; }, 20000));
    EXPECT_EQ(other->Status(), DL_Complete);
    EXPECT_TRUE(readFile(local("mid.bin")) == test::patternBytes(300000, 5));
    // The other may end before the resumed one has asked for the MD5.
    EXPECT_TRUE(waitUntil([&] { return resumedAwaitingHash() != nullptr; }, 20000))
        << "still waiting for Alice's MD5";
}

}  // namespace
}  // namespace tornel
