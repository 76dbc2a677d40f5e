/*
 * Tests file pushes between two program nodes on loopback, and between a program node and a
 * library node driven by hand. In PushTest, SetUp links Alice and Bob. offer() writes a file into
 * Alice's folder and calls startPush toward Bob's node GUID. Bob's scripted prompts give the
 * answers, and tests that leave the answer unset expect the file to arrive. OfferByHandTest calls
 * Bob's "Push" procedure directly, so it can send malformed or excess offers and read each answer
 * by its request ID; waitUntil polls while Qt timers and sockets keep running.
 */
#include "core/downloads/download_manager.h"
#include "core/network/controller.h"
#include "core/push/file_push.h"
#include "core/push/push_offer.h"
#include "core/push/upload.h"
#include "core/state/download.h"
#include "qellib/qel.h"
#include "qellib/x_file.h"
#include "support/file_contents.h"
#include "support/peer_node.h"
#include "support/program_node.h"
#include "support/socket_recorder.h"
#include "support/wait.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>

namespace tornel {
namespace {

using test::HandNode;
using test::ProgramNode;
using test::readFile;
using test::waitUntil;
using test::writeFile;
using Answer = test::ScriptedIncomingPrompts::Answer;

// Two copies of the program on 127.0.0.1: Alice offers, Bob receives.
class PushTest : public ::testing::Test {
  protected:
    // An ASSERT in SetUp ends the test before its body runs, so no test body works with unlinked
    // nodes.
    void SetUp() override { ASSERT_TRUE(test::linkNodes(alice, bob)); }

    // Alice offers the file `name` holding `bytes` to Bob.
    std::string offer(const std::string& name, const std::string& bytes) {
        const std::string path = alice.folder.file(name);
        writeFile(path, bytes);
        // The offer only names Bob's GUID; the answer comes back asynchronously through the link
        // made in SetUp.
        startPush(alice.state, path, bob.state.NodeGUID);
        return path;
    }
    // Bob's download list is indexed from 1, so position 1 is the first download. The method
    // returns nullptr while fewer downloads exist, which lets polling lambdas run before the offer
    // lands.
    std::shared_ptr<cDownload> bobsDownload(size_t position = 1) {
        return bob.state.downloads.count() >= position ? bob.state.downloads.item(position)
                                                       : nullptr;
    }
    // True only once at least count downloads exist and the first count of them are all
    // DL_Complete; later downloads are ignored. For example, completed(2) with items 1 and 2
    // complete and item 3 still running is true.
    bool completed(size_t count) {
        if (bob.state.downloads.count() < count) {
            return false;
        }
        for (size_t i = 1; i <= count; ++i) {
            if (bob.state.downloads.item(i)->Status() != DL_Complete) {
                return false;
            }
        }
        return true;
    }

    // The display names show up in the prompt texts asserted below, such as "Bob refused".
    ProgramNode alice{"Alice"};
    ProgramNode bob{"Bob"};
};

TEST_F(PushTest, AnAcceptedOfferArrivesWholeInTheDownloadFolder) {
    std::string bytes;
    // The char cast wraps, so the 70000 bytes cycle through all 256 values (7 is odd), and the
    // byte-for-byte comparison on Bob's side can catch corrupted content.
    for (int i = 0; i < 70000; ++i) {
        bytes += static_cast<char>(i * 7);
    }
    offer("photo.jpg", bytes);
    // The offer is registered in pendingPushes synchronously by startPush, before Bob has
    // answered.
    ASSERT_EQ(alice.state.pendingPushes.count(), 1U);
    ASSERT_TRUE(waitUntil([&] { return completed(1); }));

    const auto dl = bobsDownload();
    EXPECT_EQ(dl->localPath, bob.state.DownloadPath + "/photo.jpg");
    EXPECT_EQ(readFile(dl->localPath), bytes);
    EXPECT_TRUE(dl->pushedFile);
    EXPECT_EQ(dl->remotePath, "\\UPLOAD\\photo.jpg");
    EXPECT_EQ(dl->nodeID, alice.state.NodeGUID);
    EXPECT_EQ(bob.prompts->beeps, 1);
    EXPECT_TRUE(alice.state.pendingPushes.empty());
    EXPECT_TRUE(alice.prompts->shown.empty());
    // Concatenating both logs and expecting "" checks that neither node logged anything.
    EXPECT_EQ(readFile(alice.folder.file("Log.txt")) + readFile(bob.folder.file("Log.txt")), "");
}

TEST_F(PushTest, ADownloadFolderRemovedMidwayEndsThePushCancelledAndTellsTheSender) {
    // 16 << 20 is 16 MiB, large enough that the transfer is still running when the watch timer
    // first sees progress.
    offer("big.bin", std::string(16 << 20, 'b'));
    bool removed = false;
    bool everComplete = false;
    QTimer watch;
    // Runs on every event-loop turn while waitUntil spins. It removes Bob's download folder once,
    // after the first bytes arrive, and records whether Complete was ever seen so a late cancel
    // cannot hide a finished file.
    watch.callOnTimeout([&] {
        const auto dl = bobsDownload();
        if (!dl) {
            return;
        }
        everComplete = everComplete || dl->Status() == DL_Complete;
        if (!removed && dl->lngProgress > 0) {
            removed = true;
            std::filesystem::remove_all(bob.state.DownloadPath);
        }
    });
    watch.start(0);
    ASSERT_TRUE(waitUntil([&] {
        const auto dl = bobsDownload();
        // Status() >= DL_Complete treats Complete and any later status, Cancelled among them, as
        // the end of the download.
        return dl && dl->Status() >= DL_Complete;
    }));
    const auto dl = bobsDownload();
    EXPECT_TRUE(removed);
    EXPECT_FALSE(everComplete);
    EXPECT_EQ(dl->Status(), DL_Cancelled);
    EXPECT_EQ(dl->extendedStatus(), "Folder removed");
    EXPECT_NE(readFile(bob.folder.file("Log.txt")).find("big.bin: Folder removed"),
              std::string::npos);
    EXPECT_TRUE(waitUntil([&] {
        const auto uploads = alice.state.qelSession->getUploads();
        // Alice's session holds two upload records here, and the second one must end FS_Canceled,
        // which shows the sender was told.
        return uploads.size() == 2 && uploads[1]->Status == qel::FS_Canceled;
    }));
}

TEST_F(PushTest, ThePromptShowsWhoOffersWhatAndHowBig) {
    bob.incoming->answer = Answer::Refuse;
    // 1536 bytes is 1536 / 1024 = 1.5, so the prompt must read "1.5 KB".
    offer("notes.txt", std::string(1536, 'n'));
    // Alice's refusal notice is the sign that Bob's prompt has been answered.
    ASSERT_TRUE(waitUntil([&] { return !alice.prompts->shown.empty(); }));
    ASSERT_EQ(bob.incoming->made.size(), 1U);
    EXPECT_FALSE(bob.incoming->made[0]);  // unloaded once answered
    // Each logged prompt joins its text, file name and size with '|'.
    EXPECT_EQ(bob.incoming->log.at(0),
              "Alice would like to send you a file.|notes.txt|Size: 1.5 KB");
}

TEST_F(PushTest, AcceptNeverReplacesAFileOfTheSameName) {
    // The pre-existing file pushes both offers to new names. Numbering starts at "(2)", so the
    // first push becomes "report (2).pdf" and the second "report (3).pdf".
    writeFile(bob.state.DownloadPath + "/report.pdf", "keep me");
    offer("report.pdf", "first");
    ASSERT_TRUE(waitUntil([&] { return completed(1); }));
    offer("report.pdf", "second");
    ASSERT_TRUE(waitUntil([&] { return completed(2); }));
    EXPECT_EQ(readFile(bob.state.DownloadPath + "/report.pdf"), "keep me");
    EXPECT_EQ(readFile(bob.state.DownloadPath + "/report (2).pdf"), "first");
    EXPECT_EQ(readFile(bob.state.DownloadPath + "/report (3).pdf"), "second");
}

TEST_F(PushTest, SaveToWritesWhereTheUserChose) {
    bob.incoming->answer = Answer::SaveTo;
    bob.incoming->saveToPath = bob.folder.file("elsewhere.bin");
    offer("data.bin", "chosen place");
    ASSERT_TRUE(waitUntil([&] { return completed(1); }));
    EXPECT_EQ(readFile(bob.folder.file("elsewhere.bin")), "chosen place");
}

TEST_F(PushTest, SaveToNeverEmptiesThePartialAnotherDownloadWrites) {
    test::TempFolder shared;
    const std::string big = test::patternBytes(1000000, 5);
    writeFile(shared.file("big.iso"), big);
    // Carol sends 1,000,000 bytes in blocks of 1 KiB, about 977 blocks, so the download is still
    // under way when 100000 bytes are present.
    test::PeerNode carol("CAROL-NODE", "Carol", shared.path());  // sends in blocks of 1 KiB
    bob.state.qelSession->Connect(carol.address());
    ASSERT_TRUE(waitUntil([&] { return bob.knows("CAROL-NODE", carol.port); }));
    const std::string place = bob.state.DownloadPath + "/big.iso";
    downloadFile(bob.state, "\\big.iso", place, "CAROL-NODE");
    const std::shared_ptr<cDownload> running = bobsDownload(1);
    ASSERT_TRUE(waitUntil(
        [&] { return running->bytesPresent() > 100000 || running->Status() >= DL_Complete; }));
    // This confirms the first download is really still writing when the push targets the same
    // path; otherwise the test would prove nothing.
    ASSERT_EQ(running->Status(), DL_Downloading);

    bob.incoming->answer = Answer::SaveTo;
    bob.incoming->saveToPath = place;
    offer("small.txt", "small");
    // completed(2) also waits for Carol's download to finish, hence the 60-second limit.
    ASSERT_TRUE(waitUntil([&] { return completed(2); }, 60000));
    EXPECT_EQ(readFile(place), "small");
    // The running download was moved off the chosen path, and it must still end with Carol's full
    // content.
    EXPECT_NE(running->localPath, place);
    EXPECT_TRUE(readFile(running->localPath) == big);
}

TEST_F(PushTest, AnEmptyFileCompletes) {
    offer("empty.txt", "");
    ASSERT_TRUE(waitUntil([&] { return completed(1); }));
    EXPECT_TRUE(std::filesystem::exists(bob.state.DownloadPath + "/empty.txt"));
    // A zero-byte offer must still create the file at size 0.
    EXPECT_EQ(std::filesystem::file_size(bob.state.DownloadPath + "/empty.txt"), 0U);
}

TEST_F(PushTest, ARefusalIsToldToTheSender) {
    bob.incoming->answer = Answer::Refuse;
    offer("song.mp3", "la la");
    ASSERT_TRUE(waitUntil([&] { return !alice.prompts->shown.empty(); }));
    const auto& shown = alice.prompts->shown.at(0);
    EXPECT_EQ(shown.text, "Bob refused \"song.mp3\".");
    EXPECT_EQ(shown.icon, PromptIcon::Information);
    EXPECT_EQ(shown.title, "Tornel");
    // A refusal creates no download on Bob's side and clears Alice's pending offer.
    EXPECT_TRUE(bob.state.downloads.empty());
    EXPECT_TRUE(alice.state.pendingPushes.empty());
}

TEST_F(PushTest, FoldersAndMissingFilesAreNotOffered) {
    startPush(alice.state, alice.folder.path(), bob.state.NodeGUID);
    startPush(alice.state, alice.folder.file("missing"), bob.state.NodeGUID);
    // Both rejections happen synchronously inside startPush, so nothing is pending and no wait is
    // needed.
    EXPECT_TRUE(alice.state.pendingPushes.empty());
    const std::string log = readFile(alice.folder.file("Log.txt"));
    // The error numbers and texts are matched exactly in Alice's log.
    EXPECT_NE(log.find("[startPush] Error 75: Only plain files can be sent"), std::string::npos);
    EXPECT_NE(log.find("[startPush] Error 53: File not found"), std::string::npos);
}

TEST_F(PushTest, PushFileAsksForTheFileThenOffersIt) {
    const std::string path = alice.folder.file("chosen.txt");
    writeFile(path, "x");
    // Only one path is queued for Alice's file prompt, so only the first pushFile call gets a
    // file.
    alice.prompts->texts.push_back(path);
    qel::typNodeInfo node;
    node.ID = bob.state.NodeGUID;
    node.Name = "Bob";
    pushFile(alice.state, node);
    pushFile(alice.state, node);  // cancelled: nothing offered
    ASSERT_TRUE(waitUntil([&] { return completed(1); }));
    // Exactly one prompt on Bob shows that the second call offered nothing.
    EXPECT_EQ(bob.incoming->made.size(), 1U);
}

TEST(PushAnswers, AnAnswerToNoPendingOfferIsIgnored) {
    ProgramNode alice("Alice");
    // The offer is held under request ID "R1" from node "N". Both answers below carry request ID
    // "OTHER", so neither should match it.
    auto offer = std::make_shared<cUpload>(cUpload{"R1", "N", "/x"});
    alice.state.pendingPushes.add(offer, "R1");
    // The accept form is a {"ACCEPT", id} array and the refuse form a plain string; both are
    // ignored when the request ID does not match.
    Push_RemoteProcReturn(alice.state, qel::StringArray{"ACCEPT", "D"}, "OTHER", "N");
    Push_RemoteProcReturn(alice.state, std::string("REFUSE"), "OTHER", "N");
    EXPECT_EQ(alice.state.pendingPushes.count(), 1U);
    EXPECT_TRUE(alice.prompts->shown.empty());
    EXPECT_EQ(readFile(alice.folder.file("Log.txt")), "");
}

// A plain node of the library makes the offers by hand.
class OfferByHandTest : public ::testing::Test {
  protected:
    void SetUp() override { ASSERT_TRUE(test::linkToHand(bob, hand)); }

    // Offers {name, size} and waits for the answer.
    std::optional<qel::Variant> handOffer(qel::Variant params, int64_t waitMs = 3000) {
        // The returned request ID is the key under which the hand node records Bob's answer.
        const std::string reqID = push->callRemoteProc(bob.state.NodeGUID, "Push", params);
        if (!waitUntil([&] { return hand.events->answers.contains(reqID); }, waitMs)) {
            // nullopt means Bob sent no answer within waitMs, which the tests below treat as a
            // result of its own.
            return std::nullopt;
        }
        return hand.events->answers[reqID];
    }

    ProgramNode bob{"Bob"};
    HandNode hand;
    // Initialized after hand because it is declared after it; binding "Push" lets the hand node
    // receive offers, and "AuthGiven" is bound alongside it.
    std::shared_ptr<qel::cQELRPC> push = hand.bind({"Push", "AuthGiven"});
};

TEST_F(OfferByHandTest, UnsafeNamesNeverLeaveTheDownloadFolder) {
    struct Case {
        std::string name;
        std::string landsAs;  // "" when Accept cannot take the name
    };
    // Names with path parts keep only their last component. Empty, "." and ".." are refused
    // outright, which leaves three accepted cases.
    const Case cases[] = {{"../../x", "x"}, {"/etc/x2", "x2"}, {"a\\..\\..\\b", "b"},
                          {"", ""},         {".", ""},         {"..", ""}};
    for (const Case& c : cases) {
        const std::optional<qel::Variant> answer = handOffer(qel::StringArray{c.name, "5"});
        ASSERT_TRUE(answer) << c.name;
        if (c.landsAs.empty()) {
            EXPECT_EQ(*answer, qel::Variant(std::string("REFUSE"))) << c.name;
            continue;
        }
        // An accepted offer answers {"ACCEPT", id}, and that id finds Bob's download.
        const auto* accepted = std::get_if<qel::StringArray>(&*answer);
        ASSERT_TRUE(accepted && accepted->size() == 2 && (*accepted)[0] == "ACCEPT") << c.name;
        const auto dl = findDownload(bob.state, (*accepted)[1]);
        ASSERT_TRUE(dl) << c.name;
        EXPECT_EQ(dl->localPath, bob.state.DownloadPath + "/" + c.landsAs);
        // The file on disk exists as soon as the offer is accepted.
        EXPECT_TRUE(std::filesystem::exists(dl->fileOnDisk()));
    }
    EXPECT_FALSE(std::filesystem::exists(bob.folder.file("x")));
    // Three downloads match the three accepted cases; refusals create none.
    EXPECT_EQ(bob.state.downloads.count(), 3U);
}

TEST_F(OfferByHandTest, SizesAreSixtyFourBitAndAnUnreadableOfferGetsNoAnswer) {
    // 3221225472 is 3 × 2^30, beyond a signed 32-bit range, and the prompt shows it as "3 GB".
    const std::optional<qel::Variant> answer = handOffer(qel::StringArray{"big.iso", "3221225472"});
    ASSERT_TRUE(answer);
    EXPECT_EQ(bob.incoming->log.at(0), "Hand would like to send you a file.|big.iso|Size: 3 GB");
    ASSERT_EQ(bob.state.downloads.count(), 1U);
    EXPECT_EQ(bob.state.downloads.item(1)->lngSize, 3221225472);

    // Short waits are used because no answer is expected at all; both bad offers are logged as
    // error 13 instead.
    EXPECT_FALSE(handOffer(qel::StringArray{"odd.bin", "12kb"}, 500));
    EXPECT_FALSE(handOffer(std::string("not an array"), 300));
    // Neither unreadable offer reached a prompt.
    EXPECT_EQ(bob.incoming->made.size(), 1U);
    const std::string log = readFile(bob.folder.file("Log.txt"));
    EXPECT_NE(log.find("[Push_RemoteProcCall] Error 13: The offered size is not a number: 12kb"),
              std::string::npos);
    EXPECT_NE(log.find("[Push_RemoteProcCall] Error 13: The offer is not {name, size}"),
              std::string::npos);
}

TEST_F(OfferByHandTest, AtMostEightOffersWaitAndTheEndOfTheRunRefusesThem) {
    bob.incoming->answer = Answer::Wait;
    std::vector<std::string> reqIDs;
    for (int i = 0; i < 9; ++i) {
        reqIDs.push_back(push->callRemoteProc(bob.state.NodeGUID, "Push",
                                              qel::StringArray{"f" + std::to_string(i), "1"}));
    }
    // The ninth offer finds eight offers parked on their prompts and is
    // refused without one; then the run ends, which refuses every offer.
    size_t promptsWhenRefused = 0;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, [&] {
        // The first answer to arrive is the ninth offer's refusal. At that moment the prompt count
        // is recorded, and closing is set, which also keeps this from running twice;
        // refuseParkedOffers then answers the eight parked offers.
        if (hand.events->answers.size() == 1 && !bob.state.closing) {
            promptsWhenRefused = bob.incoming->made.size();
            bob.state.closing = true;
            refuseParkedOffers(bob.state);
        }
    });
    check.start(10);
    ASSERT_TRUE(waitUntil([&] { return hand.events->answers.size() == 9; }));
    // Eight prompts were made when the ninth offer was refused, so the limit is eight waiting
    // offers.
    EXPECT_EQ(promptsWhenRefused, 8U);
    EXPECT_EQ(hand.events->answers[reqIDs.back()], qel::Variant(std::string("REFUSE")));
    EXPECT_NE(readFile(bob.folder.file("Log.txt")).find("Too many offers at once"),
              std::string::npos);
    for (const std::string& reqID : reqIDs) {
        EXPECT_EQ(hand.events->answers[reqID], qel::Variant(std::string("REFUSE")));
    }
    EXPECT_EQ(bob.state.parkedOffers.count(), 0U);
    EXPECT_TRUE(bob.state.downloads.empty());
}

// The offers are parked while their prompts wait: the program answers a
// ping at once meanwhile, and each answer goes out when its prompt is
// answered, in whatever order the user answers them.
TEST_F(OfferByHandTest, WaitingOffersLeaveTheProgramAnsweringAndAreAnsweredInAnyOrder) {
    bob.incoming->answer = Answer::Wait;
    std::vector<std::string> reqIDs;
    for (int i = 0; i < 3; ++i) {
        reqIDs.push_back(push->callRemoteProc(bob.state.NodeGUID, "Push",
                                              qel::StringArray{"f" + std::to_string(i), "1"}));
    }
    ASSERT_TRUE(waitUntil([&] { return bob.state.parkedOffers.count() == 3; }));
    // A ping answered within a second while three prompts wait shows that parked offers do not
    // block Bob's event loop.
    const int64_t ping = hand.node.Ping(bob.state.NodeGUID, 5000);
    EXPECT_GE(ping, 0);
    EXPECT_LT(ping, 1000);
    EXPECT_TRUE(hand.events->answers.empty());

    // decide("") answers the third prompt first, which refuses it; only that offer's answer may go
    // out.
    bob.incoming->made[2]->decide("");
    ASSERT_TRUE(waitUntil([&] { return hand.events->answers.contains(reqIDs[2]); }));
    EXPECT_EQ(hand.events->answers.size(), 1U);
    EXPECT_EQ(hand.events->answers[reqIDs[2]], qel::Variant(std::string("REFUSE")));
    bob.incoming->made[0]->accept();
    ASSERT_TRUE(waitUntil([&] { return hand.events->answers.contains(reqIDs[0]); }));
    const auto* accepted = std::get_if<qel::StringArray>(&hand.events->answers[reqIDs[0]]);
    ASSERT_TRUE(accepted && accepted->size() == 2);
    EXPECT_EQ((*accepted)[0], "ACCEPT");
    EXPECT_TRUE(findDownload(bob.state, (*accepted)[1]));
    // Only the second offer is still parked after the third and first are answered.
    EXPECT_EQ(bob.state.parkedOffers.count(), 1U);
    bob.incoming->made[1]->decide("");
    ASSERT_TRUE(waitUntil([&] { return hand.events->answers.size() == 3; }));
    EXPECT_EQ(bob.state.parkedOffers.count(), 0U);
}

// The sender's connection closes while the prompt waits: the answer takes
// no file and sends nothing, quietly.
TEST_F(OfferByHandTest, AnOfferWhoseSenderHasGoneIsDroppedQuietly) {
    bob.incoming->answer = Answer::Wait;
    push->callRemoteProc(bob.state.NodeGUID, "Push", qel::StringArray{"late.txt", "4"});
    ASSERT_TRUE(waitUntil([&] { return bob.state.parkedOffers.count() == 1; }));
    hand.node.disconnectAll();
    // Bob must have dropped the hand node's connection before the prompt is accepted.
    ASSERT_TRUE(waitUntil([&] { return bob.state.connections.empty(); }));
    bob.incoming->made[0]->accept();
    ASSERT_TRUE(waitUntil([&] { return bob.state.parkedOffers.count() == 0; }));
    EXPECT_TRUE(bob.state.downloads.empty());
    EXPECT_FALSE(std::filesystem::exists(bob.state.DownloadPath + "/late.txt"));
    // Accepting after the sender left creates no download or file and logs nothing.
    EXPECT_EQ(readFile(bob.folder.file("Log.txt")), "");
}

TEST_F(OfferByHandTest, APeerWithoutPushCannotTakeAnOffer) {
    const std::string path = bob.folder.file("gift.txt");
    writeFile(path, "gift");
    startPush(bob.state, path, "HAND-NODE");  // the hand node binds "Push"...
    ASSERT_TRUE(waitUntil([&] { return hand.events->calls.size() == 1; }));
    // The hand node recorded the offer's parameters as {name, size as a decimal string}.
    EXPECT_EQ(hand.events->calls[0].params, qel::Variant(qel::StringArray{"gift.txt", "4"}));

    HandNode bare("BARE-NODE");  // ...this one binds nothing
    bob.state.serverList.add(bare.address(), bare.address());
    // connectTo reaches the bare node through the server list, so Bob must know both peers before
    // the second push.
    connectTo(bob.state);
    ASSERT_TRUE(waitUntil(
        [&] { return bob.knows("HAND-NODE", hand.port) && bob.knows(bare.nodeID(), bare.port); }));
    startPush(bob.state, path, bare.nodeID());
    ASSERT_TRUE(waitUntil([&] { return !bob.prompts->shown.empty(); }));
    EXPECT_EQ(bob.prompts->shown[0].text, "Could not send \"gift.txt\" to Hand.");
    // The failed push is reported to Bob's own user with an exclamation icon.
    EXPECT_EQ(bob.prompts->shown[0].icon, PromptIcon::Exclamation);
}

}  // namespace
}  // namespace tornel
