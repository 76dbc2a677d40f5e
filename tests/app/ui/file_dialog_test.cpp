#include "app/ui/window_fixture.h"
#include "support/wait.h"
#include "ui/dialog_prompts.h"
#include "ui/prompts/confirm_prompt.h"

#include <QFileDialog>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace tornel::test {
namespace {

// The file dialog shown at the moment, if any.
QFileDialog* shownFileDialog() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(window);
        if (dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// A click that travels the way a user's does, through the window system,
// where a modal dialog can block it.
void clickThroughWindow(QWidget* widget) {
    QWindow* window = widget->window()->windowHandle();
    ASSERT_NE(window, nullptr);
    const QPoint at = widget->mapTo(widget->window(), widget->rect().center());
    QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, at);
}

class FileDialogTest : public WindowTest {
  protected:
    // Runs `whileOpen` once the dialog that `open` shows is up, then closes
    // the dialog; `open` returns when it is closed.
    void whileDialogOpen(const std::function<void()>& open,
                         const std::function<void()>& whileOpen) {
        bool done = false;
        QTimer poll;
        poll.setInterval(10);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QFileDialog* dialog = shownFileDialog();
            if (!dialog || done) {
                return;
            }
            done = true;
            const QPointer<QFileDialog> open = dialog;
            whileOpen();
            if (open) {
                open->reject();
            }
        });
        poll.start();
        open();
        EXPECT_TRUE(done) << "the file dialog was never shown";
    }

    // A chat-like window the dialog belongs to, active as the user's click left it.
    QWidget owner;
    DialogPrompts prompts;
};

TEST_F(FileDialogTest, AnAccessPromptTakesAClickWhileAFileDialogIsOpen) {
    owner.setWindowTitle(QStringLiteral("Chat - Ann"));
    owner.resize(300, 200);
    owner.show();
    owner.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &owner; }));

    struct Case {
        const char* what;
        std::function<std::string()> open;
    };
    const Case cases[] = {
        {"open", [&] { return prompts.openFileName("Send File to Ann"); }},
        {"save", [&] { return prompts.saveFileName("Save File As", "a.txt"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ui::frmConfirm prompt(state, context.screen);
        prompt.requestingID = "PEER";
        prompt.requestingName = "Ann";
        prompt.setInfo("Ann would like to access /home/sam/Shared/a.txt");
        prompt.showPrompt();
        owner.activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == &owner; }));
        std::string chosen = "unset";
        whileDialogOpen([&] { chosen = c.open(); },
                        [&] {
                            QFileDialog* dialog = shownFileDialog();
                            EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
                            EXPECT_EQ(dialog->parentWidget(), &owner);
                            clickThroughWindow(prompt.cmdDeny);
                            EXPECT_TRUE(waitUntil([&] { return prompt.Decision(); }, 5000));
                        });
        EXPECT_TRUE(prompt.Decision());
        EXPECT_FALSE(prompt.allowed());
        EXPECT_EQ(chosen, "") << "cancelled";
    }
}

// The window a file dialog belongs to can close while the dialog waits
// (its peer gone, the program ending): the dialog goes with it, and the
// question reads as cancelled.
TEST_F(FileDialogTest, AWindowClosedUnderItsFileDialogEndsTheQuestion) {
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save ? "save" : "open");
        auto window = std::make_unique<QWidget>();
        window->resize(300, 200);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == window.get(); }));
        std::string chosen = "unset";
        whileDialogOpen(
            [&] {
                chosen = save ? prompts.saveFileName("Save file to", "a.txt")
                              : prompts.openFileName("Send File to Ann");
            },
            [&] { window.reset(); });
        EXPECT_EQ(chosen, "");
        EXPECT_EQ(shownFileDialog(), nullptr);
    }
}

}  // namespace
}  // namespace tornel::test
