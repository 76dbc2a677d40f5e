/*
 * Checks that when a sending program ends mid-upload, the receiver's download ends Cancelled with
 * "Cancelled by sender". The parameterised test links two in-process nodes and shares a sparse 1
 * GiB file from Alice, which Bob downloads. Once bytes arrive, Alice is ended either by answering
 * Yes to the exit prompt or without any question. She is then torn down before Bob's record is
 * checked. ProgramExitTest runs Alice as a separate program configured through a written
 * Settings.xml and ends her with askToEnd; it then requires exit code 0 and the same cancel on
 * Bob's side.
 */
#include "core/downloads/download_manager.h"
#include "core/network/connections.h"
#include "core/program/shutdown.h"
#include "core/state/download.h"
#include "core/util/utilities.h"
#include "running_program.h"
#include "support/file_contents.h"
#include "support/program_node.h"
#include "support/scripted_confirm.h"
#include "support/temp_folder.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tornel {
namespace {

using test::ProgramNode;
using test::waitUntil;

// How Alice's program ends while she sends a file to Bob.
enum class Ending { ExitAnsweredYes, TerminationSignal };

// Alice shares a large file that Bob downloads. Her chunks are large and
// paced only by her connection, so a packet she sends at the end mostly
// waits behind a chunk still being written.
class ExitWithTransfersTest : public ::testing::TestWithParam<Ending> {
  protected:
    void SetUp() override {
        alice.state.routeFiles = false;
        alice.state.FileChunk = 1024;
        alice.state.ui.confirm = confirms;
        // Each confirm Alice loads is answered with allow, so Bob's request goes ahead without
        // anyone answering.
        confirms->onLoad = [this](test::ScriptedConfirm& p) { p.answerAllow(alice.state); };
        ASSERT_TRUE(test::linkNodes(alice, bob));
        const std::filesystem::path shared = alice.folder.file("share");
        std::filesystem::create_directory(shared);
        test::writeFile((shared / "big.bin").string(), "");
        // 1 << 30 is 1073741824 bytes; the file is sparse, so it needs no disk space and is far
        // larger than what arrives before Alice ends.
        std::filesystem::resize_file(shared / "big.bin", uintmax_t{1} << 30);  // sparse
        std::string path = shared.string();
        alice.state.qelSession->shareFolder(path);
    }

    ProgramNode alice{"Alice"};
    ProgramNode bob{"Bob"};
    // Shared between Alice's state and the test, so the test can script the confirm answers.
    std::shared_ptr<test::ScriptedConfirms> confirms = std::make_shared<test::ScriptedConfirms>();
};

TEST_P(ExitWithTransfersTest, TheReceiverOfARunningUploadIsToldBeforeTheProgramEnds) {
    downloadFile(bob.state, "\\big.bin", bob.state.DownloadPath + "/big.bin", alice.state.NodeGUID);
    const std::shared_ptr<cDownload> dl = bob.state.downloads.item(1);
    // Waits for the first bytes so that an upload is running when Alice ends.
    ASSERT_TRUE(waitUntil([&] { return dl->lngProgress > 0; }));
    ASSERT_EQ(dl->Status(), DL_Downloading);

    if (GetParam() == Ending::ExitAnsweredYes) {
        // The exit prompt is answered Yes in advance.
        alice.prompts->answers = {PromptAnswer::Yes};
        shutDown(alice.state, true);
        ASSERT_EQ(alice.prompts->shown.size(), 1U);
        // The prompt counts the one running upload.
        EXPECT_EQ(alice.prompts->shown[0].text,
                  "There are currently 1 files being uploaded from you.\rExiting will cancel "
                  "these transfers. Are you sure you wish to exit?");
    } else {
        // Ends without asking, so no prompt may appear.
        endWithoutQuestion(alice.state);
        EXPECT_TRUE(alice.prompts->shown.empty());
    }
    // Either way, the state is marked closing before teardown.
    ASSERT_TRUE(alice.state.closing);
    // What the program does once its event loop has ended.
    tearDown(alice.state);

    // Waits for any change from Downloading, then checks that the change was a cancel from the
    // sender.
    ASSERT_TRUE(waitUntil([&] { return dl->Status() != DL_Downloading; }));
    EXPECT_EQ(dl->Status(), DL_Cancelled);
    EXPECT_EQ(dl->extendedStatus(), "Cancelled by sender");
    // The download's file access has been released.
    EXPECT_FALSE(dl->fileIO);
}

INSTANTIATE_TEST_SUITE_P(BothEndings, ExitWithTransfersTest,
                         ::testing::Values(Ending::ExitAnsweredYes, Ending::TerminationSignal),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                             // Names each instance after how Alice ends.
                             return info.param == Ending::ExitAnsweredYes ? "ExitAnsweredYes"
                                                                          : "TerminationSignal";
                         });

// The program itself, sending a file to Bob, ends on a termination signal:
// its process ends right after, so the cancel must have left by then.
TEST(ProgramExitTest, ATerminatedProgramTellsTheReceiverOfItsUploadBeforeItEnds) {
    // Bob runs in this process, while Alice runs as a separate program.
    ProgramNode bob("Bob");
    bob.start();
    test::TempFolder home;
    const std::filesystem::path shared = home.file("share");
    std::filesystem::create_directory(shared);
    test::writeFile((shared / "big.bin").string(), "");
    std::filesystem::resize_file(shared / "big.bin", uintmax_t{1} << 30);  // sparse
    // Alice's id is made here so it can be written into her settings and later checked as known to
    // Bob.
    const std::string aliceID = GUID();
    const int port = test::freePort();
    // Alice's settings: her id and name, the free port, a 2000 timeout, a FileChunk of 1024,
    // routing off, the shared folder, and Bob as the one allowed id.
    test::writeFile(home.file("Settings.xml"),
                    "<Tornel><NodeGUID>" + aliceID +
                        "</NodeGUID><Name>Alice</Name>"
                        "<Timeout>2000</Timeout><Port>" +
                        std::to_string(port) +
                        "</Port>"
                        "<FileChunk>1024</FileChunk><routeFiles>False</routeFiles>"
                        "<Folders><Folder>" +
                        shared.string() +
                        "</Folder></Folders>"
                        "<AllowedIDs><Allowed><ID>" +
                        bob.state.NodeGUID +
                        "</ID><Name>Bob</Name></Allowed></AllowedIDs></Tornel>");
    test::RunningProgram alice(home.path());
    // Waits up to 20000 ms for the process to start.
    ASSERT_TRUE(alice.process.waitForStarted(20000));

    const std::string address = "127.0.0.1:" + std::to_string(port);
    // Alice's local address goes into Bob's server list so that connectTo reaches her.
    bob.state.serverList.add(address, address);
    connectTo(bob.state);
    // Bob must know Alice's node before he can download from her.
    ASSERT_TRUE(waitUntil([&] { return bob.knows(aliceID); }, 20000));
    downloadFile(bob.state, "\\big.bin", bob.state.DownloadPath + "/big.bin", aliceID);
    const std::shared_ptr<cDownload> dl = bob.state.downloads.item(1);
    // On failure, the record's extended status is printed.
    ASSERT_TRUE(waitUntil([&] { return dl->lngProgress > 0; }, 20000)) << dl->extendedStatus();

    alice.askToEnd();
    // Bob reads on meanwhile, as a receiver on another machine would.
    ASSERT_TRUE(waitUntil([&] { return alice.process.state() == QProcess::NotRunning; }, 20000));
    // The program must exit with code 0.
    EXPECT_EQ(alice.process.exitCode(), 0);
    // Bob's download must leave Downloading, cancelled by the sender.
    ASSERT_TRUE(waitUntil([&] { return dl->Status() != DL_Downloading; }, 20000));
    EXPECT_EQ(dl->Status(), DL_Cancelled);
    EXPECT_EQ(dl->extendedStatus(), "Cancelled by sender");
}

}  // namespace
}  // namespace tornel
