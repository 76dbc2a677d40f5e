// The program's lost-peer watch judges a download's sender by the one rule
// of every watch: the program standing still (its one thread blocked, as a
// suspended laptop or a loaded machine leaves it) for longer than the watch
// waits, while the sender went on, is not the sender's silence. Once the
// program runs again, what the sender sent meanwhile is read, and the
// download goes on to the end.
#include "core/downloads/download_manager.h"
#include "core/network/connections.h"
#include "core/state/download.h"
#include "core/transfers/lost_peer_watch.h"
#include "platform/event_loop.h"
#include "support/file_contents.h"
#include "support/node_process.h"
#include "support/peer_node.h"
#include "support/program_node.h"
#include "support/scripted_confirm.h"
#include "support/socket_recorder.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

namespace tornel {
namespace {

using test::waitUntil;

constexpr int64_t Generous = 20000;  // ms
constexpr const char* kAliceID = "ALICE-NODE";

// Bob, a copy of the program, downloads from Alice, a headless node in a
// process of her own, which waits long for Bob's answers and never stalls
// him for its own reasons meanwhile.
class PausedProgramTest : public ::testing::Test {
  protected:
    void start(int64_t timeout) {
        bob.state.FileChunk = 1;  // many small chunks: the transfers are long
        bob.state.Timeout = timeout;
        bob.state.ui.confirm = confirms;
        confirms->onLoad = [this](test::ScriptedConfirm& prompt) { prompt.answerAllow(bob.state); };
        bob.start();
        alice.emplace(QStringList{"--name", "Alice", "--port", QString::number(alicePort), "--kind",
                                  "TORNEL_NODE", "--set", QString("nodeID=") + kAliceID, "--set",
                                  "Timeout=20000", "--set", "filePacket=1", "--share",
                                  QString::fromStdString(aliceShare.path())});
        ASSERT_TRUE(alice->started());
        ASSERT_EQ(alice->readyID(), kAliceID);
        bob.state.serverList.add(aliceAddress(), aliceAddress());
        connectTo(bob.state);
        ASSERT_TRUE(waitUntil([&] { return connectedToAlice(); }, Generous));
        // She answers once she has heard Bob's description, which went before.
        test::writeFile(aliceShare.file("ready.txt"), "ready");
        ASSERT_TRUE(waitUntil([&] {
            std::string path = "\\ready.txt";
            return bob.state.qelSession->getFileInfo(path, kAliceID).lngSize == 5;
        }));
    }

    bool connectedToAlice() const {
        const auto open = bob.state.connections.snapshot();
        return std::find(open.begin(), open.end(), aliceAddress()) != open.end();
    }
    std::string aliceAddress() const { return "127.0.0.1:" + std::to_string(alicePort); }

    // Starts downloading a file of Alice's, `size` bytes, and waits for its first blocks.
    std::shared_ptr<cDownload> downloadUnderWay(const std::string& name, size_t size) {
        bytes = test::patternBytes(size, 7);
        test::writeFile(aliceShare.file(name), bytes);
        downloadFile(bob.state, "\\" + name, bob.state.DownloadPath + "/" + name, kAliceID);
        std::shared_ptr<cDownload> dl = bob.state.downloads.item(bob.state.downloads.count());
        EXPECT_TRUE(waitUntil([&] { return dl->lngProgress > 0; }, Generous))
            << dl->Status() << " " << dl->extendedStatus();
        EXPECT_EQ(dl->Status(), DL_Downloading);
        return dl;
    }

    // The download ends complete, with every byte of Alice's file.
    void expectCompleted(const std::shared_ptr<cDownload>& dl) {
        ASSERT_TRUE(waitUntil([&] { return dl->Status() >= DL_Complete; }, Generous));
        EXPECT_EQ(dl->Status(), DL_Complete) << dl->extendedStatus();
        EXPECT_TRUE(test::readFile(dl->localPath) == bytes);
    }

    test::ProgramNode bob{"Bob"};
    std::shared_ptr<test::ScriptedConfirms> confirms = std::make_shared<test::ScriptedConfirms>();
    test::TempFolder aliceShare;
    int alicePort = test::freePort();
    std::optional<test::NodeProcess> alice;
    std::string bytes;
};

// Bob stands still mid-download, with Alice's connection open, for longer
// than a sender may stay silent: Alice's blocks wait unread meanwhile.
TEST_F(PausedProgramTest, ADownloadGoesOnAfterTheProgramStoodStillPastTheSendersSilence) {
    constexpr int64_t Timeout = 2000;  // ms: a sender is silent after 3 of them
    ASSERT_NO_FATAL_FAILURE(start(Timeout));
    const std::shared_ptr<cDownload> dl = downloadUnderWay("steady.bin", 16 << 20);
    platform::sleepMs(senderSilenceMs(Timeout) + transferCheckInterval(Timeout) + 500);
    expectCompleted(dl);
}

// Bob's last connection to Alice closes and Bob stands still at once, for
// longer than her grace to be heard again; meanwhile she asks him where he
// stands by the way round through Carol, whose copy waits unread in this
// process too. Once it runs again, Bob answers, Alice goes on through
// Carol, and the download ends complete.
TEST_F(PausedProgramTest, ADownloadGoesOnWhenItsSenderCameBackAnotherWayWhileTheProgramStoodStill) {
    constexpr int64_t Timeout = 4000;  // ms: a sender is gone half of one after its last link
    ASSERT_NO_FATAL_FAILURE(start(Timeout));
    test::PeerNode carol("CAROL-NODE", "Carol", "");
    ASSERT_FALSE(carol.node.Connect(aliceAddress()).empty());
    bob.state.serverList.add(carol.address(), carol.address());
    connectTo(bob.state);
    ASSERT_TRUE(waitUntil([&] { return bob.knows("CAROL-NODE"); }, Generous));
    const std::shared_ptr<cDownload> dl = downloadUnderWay("relayed.bin", 8 << 20);

    bob.state.qelSession->disconnectFrom(aliceAddress());
    ASSERT_TRUE(waitUntil([&] { return !connectedToAlice(); }, Generous));
    platform::sleepMs(Timeout / 2 + transferCheckInterval(Timeout) + 1000);
    expectCompleted(dl);
}

}  // namespace
}  // namespace tornel
