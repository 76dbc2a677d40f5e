#include "app/ui/window_fixture.h"
#include "ui/chat/skinned_chat_window.h"
#include "ui/classic/classic_chat_window.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <functional>
#include <memory>

namespace tornel::test {
namespace {

// The newest line shows whole, and the scroll bar stands at its end. The
// line the scroll bar puts at the top is read first, as the box paints it
// next; the lines from it to the end must then fit in the box. (A scroll
// range left short by lines not yet laid out at a new width puts an older
// line at the top, and the newest falls below the box.)
bool lastLineInView(QPlainTextEdit& box) {
    const QScrollBar& bar = *box.verticalScrollBar();
    if (bar.value() != bar.maximum()) {
        return false;
    }
    QTextDocument& document = *box.document();
    const QTextBlock top = document.findBlockByLineNumber(bar.value());
    const int topLine = bar.value() - top.firstLineNumber();
    QAbstractTextDocumentLayout& layout = *document.documentLayout();
    layout.blockBoundingRect(top);  // its lines at the box's width
    qreal below = 0;
    for (int line = std::max(0, topLine); line < top.layout()->lineCount(); ++line) {
        below += top.layout()->lineAt(line).height();
    }
    for (QTextBlock block = top.next(); block.isValid(); block = block.next()) {
        below += layout.blockBoundingRect(block).height();
    }
    return below + document.documentMargin() <= box.viewport()->height();
}

class ChatLastLineTest : public WindowTest {
  protected:
    template <class Window>
    void fill(Window& window) {
        window.timPing->stop();
        window.show();
        for (int i = 1; i <= 40; ++i) {
            window.addMessage("Ann: line " + std::to_string(i) +
                                  " of a conversation long enough to wrap when the window "
                                  "is narrow and to fill it more than once",
                              false);
        }
        QApplication::processEvents();
    }

    template <class Window>
    void resizeTo(Window& window, QSize size) {
        window.resize(size);
        QApplication::processEvents();
    }

    template <class Window>
    void expectEndFollowsResizes(Window& window) {
        fill(window);
        QPlainTextEdit& box = *window.txtConv;
        ASSERT_TRUE(lastLineInView(box));
        for (const QSize size :
             {window.minimumSize(), QSize(760, 560), window.minimumSize(),
              QSize(window.minimumWidth() + 40, 420),
              QSize(window.minimumWidth() + 1, window.minimumHeight() + 1), window.minimumSize()}) {
            resizeTo(window, size);
            EXPECT_TRUE(lastLineInView(box)) << "at " << size.width() << "x" << size.height();
        }
        // Scrolled back, the conversation stays where the user left it.
        box.verticalScrollBar()->setValue(0);
        resizeTo(window, QSize(760, 560));
        resizeTo(window, window.minimumSize());
        EXPECT_EQ(box.verticalScrollBar()->value(), 0);
        EXPECT_FALSE(lastLineInView(box));
        // A new line brings the end back, and it then stays in view.
        window.addMessage("Ann: the newest line", false);
        resizeTo(window, QSize(760, 560));
        EXPECT_TRUE(lastLineInView(box));
    }
};

TEST_F(ChatLastLineTest, TheSkinnedChatKeepsItsLastLineInViewThroughResizes) {
    ui::SkinnedChatWindow window(state, context, [](const std::string&) {});
    expectEndFollowsResizes(window);
}

TEST_F(ChatLastLineTest, TheClassicChatKeepsItsLastLineInViewThroughResizes) {
    ui::ClassicChatWindow window(state, [](const std::string&) {});
    expectEndFollowsResizes(window);
}

TEST_F(ChatLastLineTest, TheClassicChatKeepsItsNewestLineWhenShrunkAtOnce) {
    qel::typNodeInfo node;
    node.ID = "PEER";
    node.Name = "Пётр Ильич Чайковский — Лебединое озеро";
    node.sharingFiles = true;
    ui::openClassicChatWindow(state, node, {}).show();
    QPointer<ui::ClassicChatWindow> window =
        dynamic_cast<ui::ClassicChatWindow*>(state.chatWindows.item("PEER").get());
    ASSERT_FALSE(window.isNull());
    window->timPing->stop();
    for (int i = 1; i <= 12; ++i) {
        window->addMessage(node.Name + ": line " + std::to_string(i) +
                               " of a long conversation about the concert on Saturday",
                           true);
    }
    window->addMessage("Me: and this is the newest line", false);
    window->setPingWarningVisible(true);
    window->resize(window->minimumSize());
    QApplication::processEvents();
    EXPECT_TRUE(lastLineInView(*window->txtConv));
    window->close();
}

TEST_F(ChatLastLineTest, TheClassicChatAtItsLeastWidthShowsTheTimeOfTheLastLineWhole) {
    ui::ClassicChatWindow window(state, [](const std::string&) {});
    window.timPing->stop();
    window.show();
    window.addMessage("Ann: hello", true);
    window.resize(window.minimumSize());
    QApplication::processEvents();
    const QString status = window.typingPanel->text();
    ASSERT_TRUE(status.startsWith("Last message received at ")) << status.toStdString();
    EXPECT_EQ(window.typingPanel->shownText(), status);
    // The widest time the status can show fits as well.
    window.setStatusText(ChatConversation::receivedAtText("23:58:58"));
    EXPECT_EQ(window.typingPanel->shownText(), window.typingPanel->text());
}

}  // namespace
}  // namespace tornel::test
