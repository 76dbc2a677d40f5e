// Two copies of the program on loopback and a stranger written from the wire
// format: a connection that names itself with a copy's node ID and closes
// ends nothing of that copy while the copy's own connection lives.
#include "core/downloads/download_manager.h"
#include "core/network/node_bring_up.h"
#include "core/push/file_push.h"
#include "core/state/download.h"
#include "support/file_contents.h"
#include "support/program_node.h"
#include "support/raw_peer.h"
#include "support/scripted_confirm.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace tornel {
namespace {

using test::ProgramNode;
using test::RawPeer;
using test::readFile;
using test::waitUntil;
using test::writeFile;
using Answer = test::ScriptedIncomingPrompts::Answer;

// Alice shares a folder and keeps her access questions open until the test
// answers; Bob keeps his incoming-file prompts open likewise.
class PeerInNameTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string share = alice.folder.file("share");
        std::filesystem::create_directory(share);
        writeFile(alice.folder.file("share/a.bin"), sharedBytes);
        alice.state.sharedFolders.add(share, share);
        alice.state.ui.confirm = confirms;
        bob.incoming->answer = Answer::Wait;
        ASSERT_TRUE(test::linkNodes(alice, bob));
        shareFolders(alice.state);
    }

    // A stranger connects to Bob, sends one PING in Alice's name (her node
    // ID as its Source, Hops 0) and closes; Bob has handled the close.
    void strangerInAlicesName() {
        const size_t before = bob.state.connections.count();
        auto stranger = std::make_unique<RawPeer>(alice.state.NodeGUID);
        ASSERT_TRUE(stranger->connect(static_cast<int>(bob.state.Port)));
        ASSERT_TRUE(waitUntil([&] { return bob.state.connections.count() == before + 1; }));
        stranger->send(stranger->packet("PING", bob.state.NodeGUID, {{"ReqID", "P1"}}));
        ASSERT_TRUE(waitUntil([&] { return stranger->written(); }));
        stranger.reset();
        ASSERT_TRUE(waitUntil([&] { return bob.state.connections.count() == before; }));
    }

    const std::string sharedBytes = std::string(300000, 's');
    ProgramNode alice{"Alice"};
    ProgramNode bob{"Bob"};
    std::shared_ptr<test::ScriptedConfirms> confirms = std::make_shared<test::ScriptedConfirms>();
};

// Alice's offer waits on Bob's prompt and Bob's download of her file waits
// for her answer ("Asking Permission"). The stranger's connection in her
// name closes: the download is not stopped, Bob's Accept still answers her
// offer and her Allow still serves the download; both files arrive whole.
TEST_F(PeerInNameTest, AStrangersConnectionInAPeersNameEndsNothingOfThatPeer) {
    const std::string offered = alice.folder.file("offer.txt");
    writeFile(offered, "the offered bytes");
    startPush(alice.state, offered, bob.state.NodeGUID);
    ASSERT_TRUE(waitUntil([&] { return bob.state.parkedOffers.count() == 1; }));

    downloadFile(bob.state, "\\a.bin", bob.folder.file("a.bin"), alice.state.NodeGUID);
    ASSERT_EQ(bob.state.downloads.count(), 1u);
    const std::shared_ptr<cDownload> asked = bob.state.downloads.item(1);
    ASSERT_TRUE(waitUntil([&] { return confirms->count() == 1; })) << asked->extendedStatus();
    ASSERT_EQ(asked->Status(), DL_Downloading);
    ASSERT_EQ(asked->extendedStatus(), "Asking Permission");

    ASSERT_NO_FATAL_FAILURE(strangerInAlicesName());
    // Judged by the name alone the download stopped within half a Timeout.
    EXPECT_FALSE(
        waitUntil([&] { return asked->Status() != DL_Downloading; }, 10 * bob.state.Timeout));
    EXPECT_EQ(bob.state.parkedOffers.count(), 1u);

    bob.incoming->made.at(0)->accept();
    confirms->at(0).answerAllow(alice.state);
    ASSERT_TRUE(waitUntil([&] { return asked->Status() == DL_Complete; }));
    EXPECT_EQ(readFile(bob.folder.file("a.bin")), sharedBytes);
    ASSERT_TRUE(waitUntil([&] {
        return bob.state.downloads.count() == 2 &&
               bob.state.downloads.item(2)->Status() == DL_Complete;
    }));
    EXPECT_EQ(readFile(bob.state.downloads.item(2)->localPath), "the offered bytes");
    EXPECT_TRUE(alice.state.pendingPushes.empty());
}

}  // namespace
}  // namespace tornel
