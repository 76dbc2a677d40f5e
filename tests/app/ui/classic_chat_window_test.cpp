/*
 * Tests of the classic chat window. The fixture opens one window to a hand node over loopback and
 * keeps it in a QPointer. Each test then drives it with keystrokes, drops or clicks and checks two
 * things: what reaches the hand node (messages, typing notices, file offers) and what the window
 * shows. The last test runs without the fixture and links two full program copies, each with a
 * real UiShell, so lines and typing notices travel between two real windows.
 */
#include "ui/classic/classic_chat_window.h"
#include "app/ui/chat_peer.h"
#include "support/file_contents.h"
#include "support/program_node.h"
#include "support/recording_core.h"
#include "support/wait.h"
#include "support/window_environment.h"
#include "ui/ui_shell.h"

#include <QApplication>
#include <QMimeData>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace tornel {
namespace {

using test::HandNode;
using test::ProgramNode;
using test::waitUntil;

// A shell that records the files windows asked for.
class FilesShell : public Shell {
  public:
    // One node ID per showSharedFiles call, in call order; ViewFilesInBothModes expects exactly
    // one entry, made while NewUI is false.
    std::vector<std::string> files;
    void showSharedFiles(const qel::typNodeInfo& node) override { files.push_back(node.ID); }
};

// Alice's classic chat window with the hand node, both on 127.0.0.1.
class ClassicChatTest : public ::testing::Test {
  protected:
    // NewUI is cleared before the window opens so the classic window is used; the recording shell
    // is installed before the link is made.
    void SetUp() override {
        test::applyWindowLook();
        alice.state.NewUI = false;
        alice.state.ui.shell = shell;
        ASSERT_TRUE(test::linkToHand(alice, hand));
        // The returned RPC object is kept so ReceivedLinesAndThePeersTypingShowInTheStatusPanel
        // can call UserTyping on Alice as if the hand node were typing.
        typing = hand.bind({"UserTyping", "Push"});
        qel::typNodeInfo node;
        node.ID = "HAND-NODE";
        node.Name = "Hand";
        node.sharingFiles = true;
        // The callback appends each ID it is given to explored; ViewFilesInBothModes shows it is
        // used instead of the shell once NewUI is true.
        ui::openClassicChatWindow(alice.state, node, [this](const std::string& id) {
            explored.push_back(id);
        }).show();
        // Fetched back from the window list and cast to the classic type; a null result here fails
        // SetUp before any test runs.
        window = dynamic_cast<ui::ClassicChatWindow*>(alice.state.chatWindows.item(1).get());
        ASSERT_TRUE(window);
        // Lets the showing and first layout finish before a test inspects focus or geometry.
        QApplication::processEvents();
    }
    // window is null here if a test already closed and deleted it; the DeferredDelete pass frees a
    // window closed just now before the next test builds its own.
    void TearDown() override {
        if (window) {
            window->close();
        }
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::vector<std::string> typingNotices() const { return test::typingNotices(hand); }
    // Until what Alice sent so far has reached the hand node.
    void settle() { ASSERT_TRUE(test::sentHasArrived(alice, "HAND-NODE")); }
    size_t offers() const { return test::fileOffers(hand); }
    void drop(QWidget* target, const std::vector<std::string>& paths) {
        test::dropFiles(target, paths);
    }
    std::string file(const std::string& name) {
        const std::string path = alice.folder.file(name);
        test::writeFile(path, "content of " + name);
        return path;
    }
    // The panel's full text, not its elided shownText, so comparisons do not depend on the
    // window's width.
    std::string status() const { return window->typingPanel->text().toStdString(); }

    ProgramNode alice{"Alice"};
    HandNode hand;
    std::shared_ptr<FilesShell> shell = std::make_shared<FilesShell>();
    std::shared_ptr<qel::cQELRPC> typing;
    // Turns null when the window is deleted, which is how the closing tests observe deletion.
    QPointer<ui::ClassicChatWindow> window;
    std::vector<std::string> explored;
};

TEST_F(ClassicChatTest, OpensWithThePeersNameAndStatus) {
    EXPECT_EQ(window->windowTitle(), "Chat - Hand");
    EXPECT_EQ(window->lblTitle()->text(), "Hand");
    EXPECT_EQ(status(), "Chatting with Hand");
    EXPECT_EQ(window->typingPanel->objectName(), "typing");
    EXPECT_TRUE(window->lblPing->isHidden());
    EXPECT_EQ(window->timPing->interval(), 5000);
    EXPECT_TRUE(window->timPing->isActive());
}

TEST_F(ClassicChatTest, OpensWithTheFocusInTheInputSoKeysTypedAtOnceLandThere) {
    // No click into txtIn first: the keys reach it only because it already holds the focus when
    // the window opens.
    test::typeIntoWindow(window, "hi");
    EXPECT_EQ(window->focusWidget(), window->txtIn);
    EXPECT_EQ(window->txtIn->text(), "hi");
    EXPECT_EQ(window->txtConv->toPlainText(), "");
    EXPECT_TRUE(window->cmdSend->isEnabled());
}

TEST_F(ClassicChatTest, TheStatusTextLinesUpWithTheControlsAndHasRoomBelow) {
    window->setStatusText("Chatting with Margaret, typing...");
    QApplication::processEvents();
    ui::ElidedLabel& panel = *window->typingPanel;
    // The panel's indent is mapped to window coordinates so its text start can be compared with
    // the input line's left edge.
    const int textLeft = panel.mapTo(window.data(), QPoint(panel.indent(), 0)).x();
    EXPECT_EQ(textLeft, window->txtIn->x());
    const QRect inWindow(panel.mapTo(window.data(), QPoint(0, 0)), panel.size());
    EXPECT_TRUE(window->rect().contains(inWindow));
    EXPECT_TRUE(panel.isVisible());
    // Centred in its height with room for the descenders below the text.
    EXPECT_EQ(panel.alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
    EXPECT_GE(panel.height() - panel.fontMetrics().height(), 4);
}

TEST_F(ClassicChatTest, SendingALineAndTheTypingNotices) {
    // Return on an empty line adds nothing to the conversation.
    QTest::keyClick(window->txtIn, Qt::Key_Return);  // empty: nothing
    EXPECT_EQ(window->txtConv->toPlainText(), "");
    QTest::keyClicks(window->txtIn, "hello");
    EXPECT_TRUE(window->cmdSend->isEnabled());
    QTest::keyClick(window->txtIn, Qt::Key_Return);
    EXPECT_EQ(window->txtConv->toPlainText(), "Alice: hello");
    EXPECT_EQ(window->txtIn->text(), "");
    EXPECT_FALSE(window->cmdSend->isEnabled());
    EXPECT_EQ(status(), "Chatting with Hand");  // an own line leaves the status alone
    ASSERT_TRUE(waitUntil([&] { return !hand.nodeEvents->messages.empty(); }));
    settle();
    EXPECT_EQ(hand.nodeEvents->messages,
              std::vector<std::string>{alice.state.NodeGUID + ": hello"});
    // Exactly two notices: True when typing began and False once the line was sent.
    EXPECT_EQ(typingNotices(), (std::vector<std::string>{"True", "False"}));

    QTest::keyClicks(window->txtIn, "x");
    // Typing again after a send starts a new notice, the third, which is True again.
    ASSERT_TRUE(waitUntil([&] { return typingNotices().size() == 3; }));
    EXPECT_EQ(typingNotices().back(), "True");
}

TEST_F(ClassicChatTest, ReceivedLinesAndThePeersTypingShowInTheStatusPanel) {
    window->addMessage("Hand: one", true);
    window->addMessage("Alice: two", false);
    EXPECT_EQ(window->txtConv->toPlainText(), "Hand: one\nAlice: two");
    // The status text ends with a trailing space after the time, and lastMsgText returns the same
    // string.
    EXPECT_TRUE(status().starts_with("Last message received at ") && status().ends_with(" "))
        << status();
    EXPECT_EQ(status(), window->lastMsgText());

    // While the peer types, the status is replaced; when typing stops it returns to the
    // last-message text, not to "Chatting with Hand".
    typing->callRemoteProc(alice.state.NodeGUID, "UserTyping", true);
    ASSERT_TRUE(waitUntil([&] { return status() == "Hand is typing a message"; }));
    typing->callRemoteProc(alice.state.NodeGUID, "UserTyping", false);
    ASSERT_TRUE(waitUntil([&] { return status() == window->lastMsgText(); }));
}

TEST_F(ClassicChatTest, DroppedFilesAreOfferedAndMoreThanThreeAskFirst) {
    const std::filesystem::path folder = alice.folder.file("a folder");
    std::filesystem::create_directory(folder);
    // A folder dropped alone produces no offer. In the next drop of four paths, one is a folder;
    // no question is asked and only the three files are offered, 3 in all.
    drop(window->txtIn, {folder.string()});
    drop(window->txtConv->viewport(),
         {file("1.txt"), folder.string(), file("2.txt"), file("3.txt")});
    EXPECT_TRUE(alice.prompts->shown.empty());
    ASSERT_TRUE(waitUntil([&] { return offers() == 3; }));

    // The queued No answers the question raised by four real files; nothing is offered, so the
    // count stays at 3, and the log names the drop handler.
    alice.prompts->answers.push_back(PromptAnswer::No);
    drop(window->txtIn, {file("a"), file("b"), file("c"), file("d")});
    ASSERT_EQ(alice.prompts->shown.size(), 1U);
    EXPECT_EQ(alice.prompts->shown[0].text, "Are you sure you wish to send these 4 files to Hand?");
    EXPECT_EQ(alice.prompts->shown[0].title, "Send Multiple Files");
    settle();
    EXPECT_EQ(offers(), 3U);
    EXPECT_NE(test::readFile(alice.folder.file("Log.txt")).find("[txtConv_OLEDragDrop]"),
              std::string::npos);
}

TEST_F(ClassicChatTest, ViewFilesInBothModes) {
    // In classic mode the click goes to the shell's showSharedFiles; NewUI is read at click time,
    // so after it is set the same click goes to the callback and the shell gets nothing more.
    window->lblSharing_Click();
    EXPECT_EQ(shell->files, std::vector<std::string>{"HAND-NODE"});
    EXPECT_TRUE(explored.empty());
    alice.state.NewUI = true;
    window->lblSharing_Click();
    EXPECT_EQ(explored, std::vector<std::string>{"HAND-NODE"});
    EXPECT_EQ(shell->files.size(), 1U);
}

TEST_F(ClassicChatTest, ClosingLeavesTheListAndEndsTheTypingNotice) {
    QTest::keyClicks(window->txtIn, "hal");
    // Closing takes the window out of chatWindows at once, while its deletion waits for the
    // DeferredDelete pass; the True sent for "hal" is then followed by a False.
    window->close();
    EXPECT_TRUE(alice.state.chatWindows.empty());
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    ASSERT_TRUE(waitUntil([&] { return typingNotices().size() == 2; }));
    EXPECT_EQ(typingNotices(), (std::vector<std::string>{"True", "False"}));
}

TEST_F(ClassicChatTest, AWindowClosedDuringTheDropQuestionIsLeftAlone) {
    // The hook closes and deletes the window while the question is still open; the Yes answer must
    // still produce all 4 offers with no window left to use.
    alice.prompts->whileOpen = [&] {
        window->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    alice.prompts->answers.push_back(PromptAnswer::Yes);
    drop(window->txtIn, {file("a"), file("b"), file("c"), file("d")});
    EXPECT_FALSE(window);
    ASSERT_TRUE(waitUntil([&] { return offers() == 4; }));
}

TEST_F(ClassicChatTest, LayoutFollowsTheSevenSteps) {
    window->setWidth(9000);
    window->setHeight(6000);
    QApplication::processEvents();
    const double width = window->ScaleWidth();
    const double height = window->ScaleHeight();
    const double M1 = window->txtConv->Left();
    const double M2 = window->txtIn->Left();
    EXPECT_DOUBLE_EQ(window->txtConv->Width(), width - 2 * M1);
    EXPECT_DOUBLE_EQ(window->txtConv->Height(),
                     height - (window->txtConv->Top() + window->txtIn->Height() + 2 * M1) - 300);
    EXPECT_DOUBLE_EQ(window->txtIn->Top(), window->txtConv->Top() + window->txtConv->Height() + M2);
    EXPECT_DOUBLE_EQ(window->txtIn->Width(), width - 3 * M2 - window->cmdSend->Width());
    EXPECT_DOUBLE_EQ(window->cmdSend->Top(), window->txtIn->Top());
    EXPECT_DOUBLE_EQ(window->cmdSend->Left(), M2 + window->txtIn->Width() + M2);
    EXPECT_DOUBLE_EQ(window->heading.shpTop->Width(), width + 100);
    EXPECT_DOUBLE_EQ(window->lblPing->Left(), width - window->lblPing->Width() - 150);
    const QRect inside = window->rect();
    for (QWidget* control : std::initializer_list<QWidget*>{
             window->txtConv, window->txtIn, window->cmdSend, window->sbChat, window->lblSharing,
             window->lblPing, window->heading.Image1}) {
        EXPECT_TRUE(inside.contains(control->geometry())) << control->objectName().toStdString();
    }
    // The input line must not overlap the status bar, which sits below it.
    EXPECT_FALSE(window->txtIn->geometry().intersects(window->sbChat->geometry()));
}

// Two copies of the program in the multiple-windows mode: a line from one
// opens a classic chat window in the other, and the answer comes back.
TEST(ClassicChatBetweenPrograms, LinesAndTypingNoticesTravelBothWays) {
    test::applyWindowLook();
    ProgramNode alice("Alice");
    ProgramNode bob("Bob");
    test::RecordingCore core;
    for (ProgramNode* program : {&alice, &bob}) {
        // Both programs use the classic mode, each with a UiShell over the shared recording core.
        program->state.NewUI = false;
        program->state.ui.shell = std::make_shared<ui::UiShell>(program->state, core);
    }
    ASSERT_TRUE(test::linkNodes(alice, bob));
    const auto chatOf = [](ProgramNode& program) {
        // null while a program has no chat window, so it can be polled until Bob's window opens.
        return program.state.chatWindows.empty()
                   ? nullptr
                   : dynamic_cast<ui::ClassicChatWindow*>(program.state.chatWindows.item(1).get());
    };
    const auto knownAs = [](ProgramNode& program, const std::string& id) {
        return program.state.qelSession->getNodeInfo(id, true).front();
    };
    alice.state.ui.shell->newConv(knownAs(alice, bob.state.NodeGUID));
    ui::ClassicChatWindow* mine = chatOf(alice);
    ASSERT_TRUE(mine);
    QTest::keyClicks(mine->txtIn, "hi Bob");
    QTest::keyClick(mine->txtIn, Qt::Key_Return);
    // Bob's window is never opened by hand; Alice's incoming line creates it.
    ASSERT_TRUE(waitUntil([&] { return chatOf(bob) != nullptr; }));
    ui::ClassicChatWindow* theirs = chatOf(bob);
    ASSERT_TRUE(waitUntil([&] { return theirs->txtConv->toPlainText() == "Alice: hi Bob"; }));
    EXPECT_EQ(theirs->windowTitle(), "Chat - Alice");

    // A single character is enough for Alice's status to show that Bob is typing.
    QTest::keyClicks(theirs->txtIn, "h");
    ASSERT_TRUE(waitUntil([&] { return mine->typingPanel->text() == "Bob is typing a message"; }));
    QTest::keyClicks(theirs->txtIn, "ello");
    QTest::keyClick(theirs->txtIn, Qt::Key_Return);
    ASSERT_TRUE(
        waitUntil([&] { return mine->txtConv->toPlainText() == "Alice: hi Bob\nBob: hello"; }));
    ASSERT_TRUE(waitUntil(
        [&] { return mine->typingPanel->text().startsWith("Last message received at "); }));

    // Windows are unloaded and deleted first; only then are both lists checked empty and the
    // UiShells swapped for plain shells.
    for (ProgramNode* program : {&alice, &bob}) {
        program->state.ui.shell->unloadAll();
    }
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alice.state.chatWindows.empty());
    EXPECT_TRUE(bob.state.chatWindows.empty());
    for (ProgramNode* program : {&alice, &bob}) {
        program->state.ui.shell = std::make_shared<Shell>();
    }
}

}  // namespace
}  // namespace tornel
