/*
 * Tests of the incoming-file prompt, each built by prompt() on a fixed screen size and shown
 * placed. Accept saves the offered name's last component in the download folder. Refuse, Esc and
 * closing the frame all refuse, and each prompt reports its answer once. Save to takes the name
 * that ScriptedPrompts hands back, and a prompt with no queued text counts as cancelled. Other
 * tests check placement beside other prompts, plain-text labels, cut names and coming back from
 * minimised.
 */
#include "support/scripted_prompts.h"
#include "support/wait.h"
#include "ui/prompts/confirm_prompt.h"
#include "ui/prompts/incoming_prompt_window.h"
#include "window_fixture.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

namespace tornel {
namespace {

class IncomingPromptTest : public test::WindowTest {
  protected:
    // The download folder is fixed so that the save paths can be compared exactly. The scripted
    // prompts are installed in `state` so that Save to asks them.
    IncomingPromptTest() {
        state.DownloadPath = "/home/user/Files";
        state.ui.prompts = prompts;
    }

    std::unique_ptr<ui::IncomingPromptWindow> prompt(const std::string& fileName) {
        auto made = std::make_unique<ui::IncomingPromptWindow>(state);
        // A screen of 12000 by 9000 twips, which the placement tests expect to be 800 by 600
        // pixels.
        made->screen.setSizeForTest(12000, 9000);
        made->setInfo("Ann would like to send you a file.");
        made->setNameText(fileName);
        made->setSizeText("Size: 1.5 KB");
        made->setFileName(fileName);
        made->showPlaced();
        // Events are processed so that the placement is applied before the prompt is returned.
        QApplication::processEvents();
        return made;
    }

    std::shared_ptr<test::ScriptedPrompts> prompts = std::make_shared<test::ScriptedPrompts>();
};

TEST_F(IncomingPromptTest, AcceptSavesTheLastComponentInTheDownloadFolder) {
    // The offered name is cut at the last backslash or slash, so the path parts in it never reach
    // the saved path.
    const std::pair<std::string, std::string> cases[] = {
        {"a\\b\\c.txt", "/home/user/Files/c.txt"},
        {"x/../../y", "/home/user/Files/y"},
        {"plain.bin", "/home/user/Files/plain.bin"},
    };
    for (const auto& [offered, saved] : cases) {
        const auto frm = prompt(offered);
        EXPECT_TRUE(frm->cmdAccept->isEnabled());
        test::click(frm->cmdAccept);
        EXPECT_TRUE(frm->Decision()) << offered;
        EXPECT_EQ(frm->savePath(), saved);
        EXPECT_FALSE(frm->isVisible());
        EXPECT_FALSE(frm->lblNoAccept->isVisibleTo(frm.get())) << offered;
    }
    // Accept is unavailable, and the prompt says why and what to do instead.
    for (const char* unusable : {"", ".", "..", "a/.."}) {
        const auto frm = prompt(unusable);
        EXPECT_FALSE(frm->cmdAccept->isEnabled()) << unusable;
        EXPECT_TRUE(frm->lblNoAccept->isVisible()) << unusable;
        EXPECT_TRUE(frm->lblNoAccept->text().contains("cannot be saved"));
        EXPECT_TRUE(frm->lblNoAccept->text().contains("Save to..."));
        // The explanation must fit inside the prompt.
        EXPECT_TRUE(frm->rect().contains(frm->lblNoAccept->geometry())) << unusable;
        // Calling the handler directly still decides nothing for an unusable name.
        frm->cmdAccept_Click();
        EXPECT_FALSE(frm->Decision());
        EXPECT_TRUE(frm->cmdSaveTo->isEnabled());
    }
}

TEST_F(IncomingPromptTest, RefuseEscAndTheFrameAllRefuseAndTellTheirAnswerOnce) {
    int told = 0;
    const auto told1 = [&] { ++told; };
    const auto refused = prompt("a.txt");
    refused->whenAnswered(told1);
    test::click(refused->cmdRefuse);
    const auto escaped = prompt("a.txt");
    escaped->whenAnswered(told1);
    QTest::keyClick(escaped.get(), Qt::Key_Escape);
    const auto closed = prompt("a.txt");
    closed->whenAnswered(told1);
    // Closing through the frame counts as a refusal.
    closed->close();
    for (const auto* frm : {refused.get(), escaped.get(), closed.get()}) {
        EXPECT_TRUE(frm->Decision());
        EXPECT_EQ(frm->savePath(), "");
        EXPECT_FALSE(frm->isVisible());
    }
    // Once refused, the prompt ignores a later Accept.
    refused->cmdAccept_Click();  // a late click changes nothing
    EXPECT_EQ(refused->savePath(), "");
    // Each of the three prompts reports its answer exactly once.
    EXPECT_EQ(told, 3);
}

TEST_F(IncomingPromptTest, SaveToDecidesOnlyWithAChosenName) {
    const auto frm = prompt("a\\song.mp3");
    // Nothing is queued in prompts->texts, so the name question returns empty and the prompt stays
    // open, undecided.
    test::click(frm->cmdSaveTo);  // cancelled: still open
    EXPECT_FALSE(frm->Decision());
    EXPECT_TRUE(frm->isVisible());
    // The chosen path is used whole, outside the download folder.
    prompts->texts.push_back("/elsewhere/tune.mp3");
    test::click(frm->cmdSaveTo);
    EXPECT_TRUE(frm->Decision());
    EXPECT_EQ(frm->savePath(), "/elsewhere/tune.mp3");
    EXPECT_FALSE(frm->isVisible());
}

// The first at the bottom right; each further one, and an access question,
// clear of those open, so that no offer hides behind another.
TEST_F(IncomingPromptTest, PlacedAtTheBottomRightOnTopAndClearOfOtherPrompts) {
    const auto first = prompt("a.txt");
    const auto second = prompt("b.txt");
    const QRect frame = first->frameGeometry();
    // The first prompt's frame ends flush with the right edge and 30 pixels above the bottom.
    EXPECT_EQ(frame.right() + 1, 800);
    EXPECT_EQ(frame.bottom() + 1, 600 - 30);
    EXPECT_FALSE(second->frameGeometry().intersects(frame));
    // The access question uses the same screen and is placed clear of both open offers.
    ui::frmConfirm question(state, first->screen);
    question.showPrompt();
    QApplication::processEvents();
    EXPECT_FALSE(question.frameGeometry().intersects(frame));
    EXPECT_FALSE(question.frameGeometry().intersects(second->frameGeometry()));
    // It stays on top without being modal, so the main window still takes input.
    EXPECT_TRUE(first->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_FALSE(first->isModal());
    // Each control's top left corner lies inside the prompt.
    for (QWidget* control : std::initializer_list<QWidget*>{
             first->lblTitle, first->lblInfo, first->lblName, first->lblSize, first->Label1,
             first->cmdAccept, first->cmdRefuse, first->cmdSaveTo}) {
        EXPECT_TRUE(first->rect().contains(control->mapTo(first.get(), control->rect().topLeft())))
            << control->objectName().toStdString();
    }
}

TEST_F(IncomingPromptTest, APromptWhoseFrameGrowsAfterItWasPlacedIsPlacedAgain) {
    const auto frm = prompt("a.txt");
    // As when the window manager's frame arrives after the prompt was shown.
    frm->setFixedSize(frm->width() + 30, frm->height() + 40);
    QApplication::processEvents();
    const QRect frame = frm->frameGeometry();
    EXPECT_EQ(frame.right() + 1, 800);
    EXPECT_EQ(frame.bottom() + 1, 600 - 30);
}

TEST_F(IncomingPromptTest, PeerTextIsShownAsPlainTextAndLongNamesAreCut) {
    // The name carries markup and 300 letters, so it is both unsafe to render and too long to fit.
    const auto frm = prompt("<img src=x>" + std::string(300, 'n') + ".txt");
    EXPECT_EQ(frm->lblName->textFormat(), Qt::PlainText);
    EXPECT_EQ(frm->lblInfo->textFormat(), Qt::PlainText);
    EXPECT_TRUE(frm->lblName->text().startsWith("<img src=x>"));
    EXPECT_TRUE(frm->lblName->text().endsWith(".txt"));
    // The cut keeps the start and the extension, and the shown text fits the label's width.
    EXPECT_LE(frm->lblName->fontMetrics().horizontalAdvance(frm->lblName->text()),
              frm->lblName->width());
    // A cut name is offered whole; one shown whole needs no tool tip.
    EXPECT_EQ(frm->lblName->toolTip().toStdString(),
              "<img src=x>" + std::string(300, 'n') + ".txt");
    // A name that fits has no tool tip.
    EXPECT_TRUE(prompt("notes.txt")->lblName->toolTip().isEmpty());
}

TEST_F(IncomingPromptTest, AMinimisedPromptComesBackAtOnce) {
    const auto frm = prompt("notes.txt");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frm.get()));
    // Minimising the prompt must be undone by the prompt itself.
    frm->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(test::waitUntil([&] { return !frm->isMinimized() && frm->isVisible(); }));
}

}  // namespace
}  // namespace tornel
