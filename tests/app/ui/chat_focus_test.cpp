#include "core/interfaces/chat_window.h"
#include "support/program_node.h"
#include "support/recording_core.h"
#include "support/wait.h"
#include "support/window_environment.h"
#include "ui/chat/skinned_chat_window.h"
#include "ui/classic/classic_chat_window.h"
#include "ui/ui_shell.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace tornel {
namespace {

using test::ProgramNode;
using test::waitUntil;

// The chat window of `program` with `nodeID`, or null.
QWidget* chatWindowOf(ProgramNode& program, const std::string& nodeID) {
    const WindowRef<ChatWindow>* listed = program.state.chatWindows.find(nodeID);
    return listed ? dynamic_cast<QWidget*>(listed->get()) : nullptr;
}

QLineEdit* inputLineOf(QWidget* chat) {
    return chat ? chat->findChild<QLineEdit*>(QStringLiteral("txtIn")) : nullptr;
}

// Alice chats with Ana in a window she opened herself, typing; Bob writes
// to her meanwhile, which opens a window for him. What she types goes on to
// Ana: Bob's window appears without taking the keyboard. Both window modes.
class ChatFocusTest : public ::testing::TestWithParam<bool> {
  protected:
    void SetUp() override {
        test::applyWindowLook();
        alice.state.NewUI = GetParam();
        alice.state.ui.shell = std::make_shared<ui::UiShell>(alice.state, core);
        ASSERT_TRUE(test::linkNodes(alice, ana));
        ASSERT_TRUE(test::linkNodes(alice, bob));
    }
    void TearDown() override {
        alice.state.ui.shell->unloadAll();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        alice.state.ui.shell = std::make_shared<Shell>();
    }

    qel::typNodeInfo knownAs(const std::string& id) {
        return alice.state.qelSession->getNodeInfo(id, true).front();
    }

    ProgramNode alice{"Alice"};
    ProgramNode ana{"Ana"};
    ProgramNode bob{"Bob"};
    test::RecordingCore core;
};

TEST_P(ChatFocusTest, AWindowAPeersLineOpensLeavesTheKeyboardWithTheChatTheUserTypesIn) {
    alice.state.ui.shell->newConv(knownAs(ana.state.NodeGUID));
    QWidget* withAna = chatWindowOf(alice, ana.state.NodeGUID);
    ASSERT_TRUE(withAna);
    ASSERT_TRUE(QTest::qWaitForWindowActive(withAna, 20000));
    EXPECT_FALSE(withAna->testAttribute(Qt::WA_ShowWithoutActivating));
    QLineEdit* toAna = inputLineOf(withAna);
    ASSERT_TRUE(toAna);
    EXPECT_EQ(QApplication::focusWidget(), toAna);
    QTest::keyClicks(QApplication::focusWidget(), "Ana, my ");

    bob.state.qelSession->sendMessage("Are you there?", alice.state.NodeGUID);
    ASSERT_TRUE(waitUntil([&] {
        QWidget* withBob = chatWindowOf(alice, bob.state.NodeGUID);
        return withBob && withBob->isVisible();
    }));
    QWidget* withBob = chatWindowOf(alice, bob.state.NodeGUID);
    // Whatever its showing asked of the window system is done by now.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(withBob, 20000));
    // What a window manager honours: shown without activation.
    EXPECT_TRUE(withBob->testAttribute(Qt::WA_ShowWithoutActivating));
    // The window the user types in stays the active one.
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == withAna; }));
    EXPECT_FALSE(withBob->isActiveWindow());

    for (const char key : std::string("password is hunter2")) {
        QTest::keyClick(QApplication::focusWindow(), key);
    }
    EXPECT_EQ(toAna->text(), "Ana, my password is hunter2");
    EXPECT_TRUE(inputLineOf(withBob)->text().isEmpty());

    // Opened by the user, Bob's window takes the keyboard.
    alice.state.ui.shell->newConv(knownAs(bob.state.NodeGUID));
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == withBob; }));
}

INSTANTIATE_TEST_SUITE_P(WindowModes, ChatFocusTest, ::testing::Values(false, true),
                         [](const auto& mode) { return mode.param ? "Skinned" : "Classic"; });

}  // namespace
}  // namespace tornel
