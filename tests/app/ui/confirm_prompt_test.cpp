/*
 * Exercises frmConfirm, the small always-on-top window asking whether a peer may download a file,
 * together with the helpers behind it: stackedPromptPosition to place it, fittedLines and
 * fittedRequest to fit the request into its label, and ConfirmPromptLoader with askPermission to
 * open one for a real request. A ScriptedPrompts object installed as state.ui.prompts answers any
 * follow-up question from a queue and records what was shown and how often it beeped. Answers come
 * back through Decision, allowed, the whenAnswered callback and the grants stored in
 * state.allowedIDs. Most tests use the fixture's prompt; those needing a fresh one build their own
 * against the same state and screen.
 */
#include "ui/prompts/confirm_prompt.h"
#include "app/ui/window_fixture.h"
#include "core/permissions/ask_permission.h"
#include "support/scripted_prompts.h"
#include "support/wait.h"
#include "ui/controls/label.h"
#include "ui/prompts/confirm_prompts.h"
#include "ui/prompts/fitted_text.h"
#include "ui/prompts/prompt_placement.h"

#include <QComboBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <memory>
#include <optional>
#include <vector>

namespace tornel::test {
namespace {

// Each test gets its own prompt, built during member initialisation from the base fixture's state
// and screen, which exist already because the base is built first; the constructor body then fills
// in an asker and a request.
class ConfirmPromptTest : public WindowTest {
  protected:
    ConfirmPromptTest() {
        // From here on, any follow-up question a prompt asks takes its answer from
        // prompts->answers and is recorded in prompts->shown.
        state.ui.prompts = prompts;
        prompt.requestingID = "PEER";
        prompt.requestingName = "Ann";
        prompt.setInfo("Ann would like to access /home/sam/Shared/a.txt");
    }

    ui::ScreenInfo screen() const { return context.screen; }

    // Asks on behalf of `name`; the question as shown, checked to take at
    // most three lines that each fit the label.
    QString shownRequest(const std::string& name, const std::string& info) {
        // The name is set before setInfo, which produces the label's text.
        prompt.requestingName = name;
        prompt.setInfo(info);
        const QString shown = prompt.lblInfo->text();
        const QStringList lines = shown.split(u'\n');
        EXPECT_LE(lines.size(), 3);
        // Each line is measured in the label's own font against the label's current width.
        const QFontMetrics metrics(prompt.lblInfo->font());
        for (const QString& line : lines) {
            EXPECT_LE(metrics.horizontalAdvance(line), prompt.lblInfo->width());
        }
        return shown;
    }

    std::shared_ptr<ScriptedPrompts> prompts = std::make_shared<ScriptedPrompts>();
    // Built before the constructor body runs, so state.ui.prompts is set only after this prompt
    // exists; prompts built inside tests find it already set.
    ui::frmConfirm prompt{state, screen()};
};

// Fixes the prompt's state as loaded: four grant durations with the first one chosen, a tool
// window kept on top without a task bar entry, not modal, with no title text, and a fixed pixel
// size.
TEST_F(ConfirmPromptTest, LoadsTheDurationsAsASmallToolWindowOnTop) {
    ASSERT_EQ(prompt.cboTime->count(), 4);
    EXPECT_EQ(prompt.cboTime->itemText(0), "This time only");
    EXPECT_EQ(prompt.cboTime->itemText(1), "For 5 minutes");
    EXPECT_EQ(prompt.cboTime->itemText(2), "For 30 minutes");
    EXPECT_EQ(prompt.cboTime->itemText(3), "Always");
    EXPECT_EQ(prompt.cboTime->currentIndex(), 0);
    EXPECT_EQ(prompt.windowFlags() & Qt::WindowType_Mask, Qt::Tool);  // not in the task bar
    EXPECT_TRUE(prompt.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(prompt.isModal());
    EXPECT_TRUE(prompt.windowTitle().trimmed().isEmpty());
    EXPECT_EQ(prompt.size(), QSize(233, 203));  // 3495 × 3045 twips
    EXPECT_EQ(prompt.cmdAllow->size(), QSize(65, 25));
    EXPECT_EQ(prompt.lblTitle->text(), "File Request");
    EXPECT_EQ(prompt.Label1->text(), "Do you want to allow this download?");
    EXPECT_EQ(prompt.Label2->text(), "Allow this user:");
    EXPECT_EQ(prompt.cmdAllow->text(), "&Allow");
    EXPECT_EQ(prompt.cmdDeny->text(), "&Deny");
    EXPECT_EQ(prompt.lblInfo->textFormat(), Qt::PlainText);
    // There is no answer until a button, the frame or Esc settles the prompt.
    EXPECT_FALSE(prompt.Decision());

    const std::vector<QWidget*> controls = {prompt.lblTitle, prompt.Label1,  prompt.lblInfo,
                                            prompt.Label2,   prompt.cboTime, prompt.cmdAllow,
                                            prompt.cmdDeny};
    // Each control must sit inside the window and overlap no other control; starting j past i
    // checks every pair once.
    for (size_t i = 0; i < controls.size(); ++i) {
        EXPECT_TRUE(prompt.rect().contains(controls[i]->geometry())) << i;
        for (size_t j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(controls[i]->geometry().intersects(controls[j]->geometry())) << i << j;
        }
    }
}

// Index 0 (this time only) allows without storing anything. Indexes 1 and 2 store a grant expiring
// 5 or 30 minutes from now. Index 3 (Always) asks a further question: a Yes stores a grant that
// never expires and keeps the asker's name, and a No still allows this one request but stores
// nothing.
TEST_F(ConfirmPromptTest, AllowStoresTheChosenGrantAndAnswersAllowed) {
    struct Case {
        int index;
        std::optional<PromptAnswer> alwaysAnswer;
        size_t stored;
    } cases[] = {{0, std::nullopt, 0},
                 {1, std::nullopt, 1},
                 {2, std::nullopt, 1},
                 {3, PromptAnswer::Yes, 1},
                 {3, PromptAnswer::No, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // The state, and so allowedIDs, is shared across cases, so it is emptied each time to
        // count only this case's grant.
        state.allowedIDs.clear();
        ui::frmConfirm answered(state, screen());
        answered.requestingID = "PEER";
        answered.requestingName = "Ann";
        answered.showPrompt();
        if (c.alwaysAnswer) {
            // The Always choice's extra question takes this queued answer; the other cases queue
            // nothing because they ask nothing more.
            prompts->answers.push_back(*c.alwaysAnswer);
        }
        answered.cboTime->setCurrentIndex(c.index);
        click(answered.cmdAllow);
        EXPECT_TRUE(answered.Decision());
        EXPECT_TRUE(answered.allowed());
        EXPECT_FALSE(answered.isVisible());
        ASSERT_EQ(state.allowedIDs.count(), c.stored);
        if (c.stored == 1) {
            // item takes a 1-based position here, and 1 is the only grant stored.
            const cAllowedID& grant = *state.allowedIDs.item(1);
            EXPECT_EQ(grant.id, "PEER");
            EXPECT_EQ(grant.NeverExpires, c.index == 3);
            EXPECT_EQ(grant.Name, c.index == 3 ? "Ann" : "");
            // Expiry is the clock's time plus 300000 ms (5 minutes) or 1800000 ms (30 minutes); a
            // grant that never expires keeps 0.
            EXPECT_EQ(grant.Expires, c.index == 1   ? clock.now() + 300000
                                     : c.index == 2 ? clock.now() + 1800000
                                                    : 0);
        }
    }
}

// Three ways of refusing: the Deny button, closing through the frame, and the Esc key.
TEST_F(ConfirmPromptTest, DenyClosingByTheFrameAndEscStoreNothingAndRefuse) {
    for (const int way : {0, 1, 2}) {
        SCOPED_TRACE(way);
        ui::frmConfirm refused(state, screen());
        refused.requestingID = "PEER";
        // Always is chosen because it is the choice that asks a further question and stores a
        // grant; the empty allowedIDs and prompts->shown at the end show that a refusal does
        // neither.
        refused.cboTime->setCurrentIndex(3);
        int told = 0;
        // Counts how often the answer is reported; it must be exactly once however the prompt is
        // refused, even after the late click.
        refused.whenAnswered([&] { ++told; });
        refused.showPrompt();
        if (way == 0) {
            click(refused.cmdDeny);
        } else if (way == 1) {
            refused.close();
        } else {
            QTest::keyClick(&refused, Qt::Key_Escape);
        }
        EXPECT_TRUE(refused.Decision());
        EXPECT_FALSE(refused.allowed());
        EXPECT_FALSE(refused.isVisible());
        refused.cmdAllow_Click();  // a late click changes nothing
        EXPECT_FALSE(refused.allowed());
        EXPECT_EQ(told, 1);  // the answer went back once
    }
    EXPECT_TRUE(state.allowedIDs.empty());
    EXPECT_TRUE(prompts->shown.empty());
}

// The fixture screen is 800 × 600 pixels. 450 twips is 30 pixels at the 15 twips per pixel the
// small-screen test uses (3000 × 2400 twips to 200 × 160), so the frame ends at 570 at the bottom
// and at the screen's edge on the right.
TEST_F(ConfirmPromptTest, ShowsAtTheBottomRight450TwipsAboveTheScreensEdge) {
    prompt.showPrompt();
    EXPECT_TRUE(prompt.isVisible());
    const QRect frame = prompt.frameGeometry();
    EXPECT_EQ(frame.right() + 1, 800);
    EXPECT_EQ(frame.bottom() + 1, 600 - 30);
}

// Prompts open at once stack upwards from the bottom right, then in the
// column to the left, each clear of the ones on screen and inside the
// available area; with no free place left, each further one is offset. An
// answered prompt (hidden) frees its place.
TEST_F(ConfirmPromptTest, EachNewPromptIsPlacedClearOfTheOpenOnesAndOnTheScreen) {
    // The fixture's screen area; every placed frame must lie wholly inside it.
    const QRect area(0, 0, 800, 600);
    std::vector<std::unique_ptr<ui::frmConfirm>> open;
    std::vector<QRect> frames;
    // Each opened prompt stays alive in open, so its place counts as taken for the next one.
    const auto openOne = [&] {
        open.push_back(std::make_unique<ui::frmConfirm>(state, screen()));
        open.back()->showPrompt();
        const QRect frame = open.back()->frameGeometry();
        EXPECT_TRUE(area.contains(frame));
        return frame;
    };
    // Three columns of two fit on 800 × 600.
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        const QRect frame = openOne();
        for (const QRect& earlier : frames) {
            EXPECT_FALSE(frame.intersects(earlier));
        }
        frames.push_back(frame);
    }
    // QRect's bottomRight is inclusive, so 799, 569 is the last pixel inside 800 and 570.
    EXPECT_EQ(frames[0].bottomRight(), QPoint(799, 569));
    EXPECT_EQ(frames[1].bottom() + 1, frames[0].top());  // right above the first
    EXPECT_EQ(frames[1].left(), frames[0].left());
    EXPECT_EQ(frames[2].right() + 1, frames[0].left());  // the next column
    EXPECT_EQ(frames[2].bottom(), frames[0].bottom());

    // Denying hides the second prompt and frees its place; the next one opened fills exactly that
    // frame.
    click(open[1]->cmdDeny);
    EXPECT_EQ(openOne(), frames[1]);

    // No place is free: each further prompt is offset from the others.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QRect frame = openOne();
        for (const QRect& earlier : frames) {
            // With the six places full, a further prompt only needs a top-left corner distinct
            // from every earlier frame, not a clear area.
            EXPECT_NE(frame.topLeft(), earlier.topLeft());
        }
        frames.push_back(frame);
    }
}

// On a screen too small for a prompt, it is kept inside from the top left.
TEST_F(ConfirmPromptTest, APromptStaysOnAScreenSmallerThanItself) {
    // At 200 × 160 pixels the screen is smaller than the 233 × 203 prompt, which is therefore
    // pinned at the top left.
    ui::ScreenInfo small;
    small.setSizeForTest(3000, 2400);  // 200 × 160 pixels
    EXPECT_EQ(ui::stackedPromptPosition(QSize(233, 203), small, {}), QPoint(0, 0));
    // The occupied rectangle sits at the right edge with its bottom at 130, which is 30 pixels
    // above the 160 edge. A 100 × 50 prompt goes right above it in the same column, at x 100 and y
    // 80 − 50 = 30.
    EXPECT_EQ(ui::stackedPromptPosition(QSize(100, 50), small, {QRect(100, 80, 100, 50)}),
              QPoint(100, 30));
}

TEST_F(ConfirmPromptTest, LongInfoIsFittedToThreeLinesKeepingItsEnds) {
    // Three hundred x's make one folder far too wide for three lines, so its middle must be cut.
    const std::string path = "/home/sam/" + std::string(300, 'x') + "/holiday.jpg";
    const QStringList lines =
        shownRequest("Ann", "Tom & <b>Jerry</b> would like to access " + path).split(u'\n');
    // The label shows plain text, so the markup-like name appears literally and must come through
    // the fitting unchanged.
    EXPECT_TRUE(lines.front().startsWith("Tom & <b>Jerry</b>"));
    EXPECT_TRUE(lines.back().endsWith("holiday.jpg")) << lines.back().toStdString();
    // U+2026 is the single ellipsis character marking where text was left out.
    EXPECT_TRUE(prompt.lblInfo->text().contains(QChar(0x2026)));
    EXPECT_EQ(prompt.lblInfo->toolTip().toStdString(),
              "Tom & <b>Jerry</b> would like to access " + path);

    // Text that already fits in three lines of 100 pixels comes back unchanged.
    EXPECT_EQ(ui::fittedLines("short", prompt.lblInfo->font(), 100, 3), "short");
}

// Long askers' names beside short and long paths: the question's words and the file name must stay
// whole, while the name keeps at least its first eight characters.
TEST_F(ConfirmPromptTest, ALongNameGivesWayBeforeTheQuestionAndTheFile) {
    const QString verb = QStringLiteral(" would like to access ");
    struct Case {
        const char* what;
        std::string name;
        std::string path;
    };
    const Case cases[] = {
        {"60 characters, short path", std::string(20, 'N') + std::string(40, 'm'),
         "/home/sam/Shared/holiday.jpg"},
        {"60 characters, long path", std::string(20, 'N') + std::string(40, 'm'),
         "/home/sam/Shared/" + std::string(80, 'f') + "/Photographs/holiday.jpg"},
        {"60 characters with blanks", "Nikolaos " + std::string(51, 'q'),
         "/home/sam/" + std::string(40, 'f') + "/holiday.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = shownRequest(c.name, c.name + verb.toStdString() + c.path);
        // Lines break at blanks (dropped) or anywhere in a word (nothing dropped).
        QString flat = shown;
        // Newlines and blanks are removed before matching, because a break at a blank drops that
        // blank; only the characters that are kept can be compared.
        flat.remove(u'\n').remove(u' ');
        EXPECT_TRUE(flat.contains("wouldliketoaccess")) << shown.toStdString();
        EXPECT_TRUE(flat.endsWith("holiday.jpg")) << shown.toStdString();
        EXPECT_TRUE(shown.startsWith(QString::fromStdString(c.name.substr(0, 8))));
        EXPECT_EQ(prompt.lblInfo->toolTip().toStdString(), c.name + verb.toStdString() + c.path);
    }

    const QFont& font = prompt.lblInfo->font();
    // With 1000 pixels on one line nothing needs fitting, and the request comes back as given.
    EXPECT_EQ(ui::fittedRequest("Ann", verb, "/a.txt", font, 1000, 1),
              "Ann would like to access /a.txt");
    // The folders give way before the file; a name of a few letters is not cut.
    const QString fitted = ui::fittedRequest("Ann", verb, "/" + QString(200, u'f') + "/a.txt", font,
                                             prompt.lblInfo->width(), 2);
    // Two lines at the label's width cannot hold the 200-character folder, so that folder is cut
    // while the three-letter name and the question stay at the start.
    EXPECT_TRUE(fitted.startsWith("Ann would like")) << fitted.toStdString();
    EXPECT_TRUE(fitted.contains(QChar(0x2026)) && fitted.endsWith("/a.txt"))
        << fitted.toStdString();
}

// Beside a long file name the asker keeps at least 20 characters of the
// name: the file's name gives way in its middle first, and keeps its end.
TEST_F(ConfirmPromptTest, TheAskerKeepsTwentyCharactersBesideALongFileName) {
    const std::string name = "Carla's Desktop in the Living Room";
    const std::string file = "Grandmother's ninetieth birthday party in the garden, complete.mkv";
    const QString shown =
        shownRequest(name, name + " would like to access /home/sam/Shared/Videos/" + file);
    QString flat = shown;
    flat.remove(u'\n');
    // Only newlines are removed here, since the blanks among the name's first 20 characters are
    // part of what must show.
    EXPECT_TRUE(flat.startsWith(QString::fromStdString(name.substr(0, 20)))) << shown.toStdString();
    EXPECT_TRUE(flat.endsWith("complete.mkv")) << shown.toStdString();
}

// Every duration shows whole in the list's box.
TEST_F(ConfirmPromptTest, EachDurationFitsTheListsBox) {
    // Each duration is made current in turn and the box's width is compared with its size hints,
    // so whichever entry is widest must fit.
    for (int index = 0; index < prompt.cboTime->count(); ++index) {
        SCOPED_TRACE(index);
        prompt.cboTime->setCurrentIndex(index);
        EXPECT_GE(prompt.cboTime->width(), prompt.cboTime->minimumSizeHint().width());
    }
    EXPECT_GE(prompt.cboTime->width(), prompt.cboTime->sizeHint().width());
    // The box must also clear the Label2 caption beside it, and that caption must itself show
    // whole.
    EXPECT_FALSE(prompt.cboTime->geometry().intersects(prompt.Label2->geometry()));
    EXPECT_GE(prompt.Label2->width(),
              prompt.Label2->fontMetrics().horizontalAdvance(prompt.Label2->text()));
}

// A prompt minimised through its frame (a window manager may offer that in
// any frame's menu) comes back at once: its asker waits for the answer.
TEST_F(ConfirmPromptTest, AMinimisedPromptComesBackAtOnce) {
    // Waiting for exposure gives the window system a shown window to minimise; the prompt must
    // then restore itself within waitUntil's time.
    prompt.showPrompt();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&prompt));
    prompt.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(waitUntil([&] { return !prompt.isMinimized() && prompt.isVisible(); }));
    // Coming back from minimised is not an answer.
    EXPECT_FALSE(prompt.Decision());
}

// Short names beside deep or very long folder paths: the name and the question stay whole, and
// only the folders are shortened.
TEST_F(ConfirmPromptTest, TheFoldersGiveWayBeforeTheAskersName) {
    const std::string verb = " would like to access ";
    const std::string deepFolders =
        "/home/sam/Shared/Photos/2023 summer holiday in the mountains/Day 4 - the long walk";
    struct Case {
        const char* what;
        std::string name;
        std::string path;
        std::string file;
    };
    const Case cases[] = {
        {"13 characters, long path", "Björn Büro-PC", deepFolders + "/IMG_2041.jpg",
         "IMG_2041.jpg"},
        {"13 characters, one long folder", "Björn Büro-PD",
         "/" + std::string(150, 'f') + "/notes.txt", "notes.txt"},
        {"24 characters, long path", "Margaret Example-Laptop", deepFolders + "/holiday.jpg",
         "holiday.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString shown = shownRequest(c.name, c.name + verb + c.path);
        QString flat = shown;
        flat.remove(u'\n').remove(u' ');
        QString name = QString::fromStdString(c.name);
        name.remove(u' ');
        // Blanks are also removed from the name, since a line break at one of them drops it.
        EXPECT_TRUE(flat.startsWith(name + "wouldliketoaccess")) << shown.toStdString();
        EXPECT_TRUE(flat.endsWith(u'/' + QString::fromStdString(c.file))) << shown.toStdString();
        // One kind of ellipsis, where the folders were shortened.
        EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
        // Three dots would be a second, ASCII form of ellipsis alongside U+2026.
        EXPECT_FALSE(shown.contains("...")) << shown.toStdString();
    }
}

// The request is parked on the real prompt and askPermission returns at
// once; the click's answer settles it on a later pass, and the prompt is
// deleted.
TEST_F(ConfirmPromptTest, AskPermissionParksOnTheRealPromptAndItsClickSettlesIt) {
    // askPermission reaches the loader through state.ui.confirm to create a prompt; the loader is
    // given the fixture's screen to place that prompt on.
    auto loader = std::make_shared<ui::ConfirmPromptLoader>(state);
    loader->screen = context.screen;
    state.ui.confirm = loader;
    // The request supplies no asker's name, and the prompt shows Unknown in its place, as the tool
    // tip check below expects.
    const PermissionQuestions::Request request{
        "PEER", "PEER", "REQ-1", "\\a.txt", "/home/sam/Shared/a.txt", nullptr, std::nullopt};
    // askPermission returns true without waiting for a click, leaving the question parked in
    // state.permissionQuestions.
    EXPECT_TRUE(askPermission(state, request));
    EXPECT_EQ(state.permissionQuestions.waiting(), 1u);
    QPointer<ui::frmConfirm> seen;
    // The prompt askPermission opened is found among the top-level windows; the fixture's own
    // prompt is skipped because it is also a frmConfirm.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* shown = qobject_cast<ui::frmConfirm*>(window);
        if (shown && shown != &prompt && shown->isVisible()) {
            seen = shown;
        }
    }
    ASSERT_FALSE(seen.isNull());
    EXPECT_EQ(seen->requestingID, "PEER");
    EXPECT_EQ(seen->lblInfo->toolTip(), "Unknown would like to access /home/sam/Shared/a.txt");
    // Opening a prompt for a real request beeps once through the scripted prompts.
    EXPECT_EQ(prompts->beeps, 1);
    seen->cboTime->setCurrentIndex(1);
    click(seen->cmdAllow);
    EXPECT_EQ(state.allowedIDs.count(), 1u);
    // The grant is stored at the click, but the parked question is settled on a later pass of the
    // event loop, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return state.permissionQuestions.waiting() == 0; }));
    // Delivering the deferred deletions removes the settled prompt, which turns the QPointer null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(seen.isNull());
}

}  // namespace
}  // namespace tornel::test
