/*
 * Drives skinned views and windows through minimise and restore, with showNormal standing in for
 * the task bar entry. The ViewTest cases check that a restored view keeps its geometry, is
 * refreshed exactly once, and names itself in frmHidden's caption. They also check that showing
 * another view puts a minimised one away, and that tab switches keep showing a once-minimised view
 * in the normal state. The WindowTest case checks that a plain window comes back in front and
 * active.
 */
#include "app/ui/window_fixture.h"

namespace tornel::test {
namespace {

TEST_F(ViewTest, MinimisedViewComesBackRefreshedWhenItsEntryIsRestored) {
    views.showTransfers();
    transfers().setLeft(1800);
    transfers().setWidth(8025);
    // Baseline count: minimising must leave it unchanged, and restoring must add exactly one.
    const int updates = transfers().updates;

    transfers().topButtonClick(ui::PictureBox::LeftButton, 0);
    EXPECT_TRUE(transfers().isMinimized());
    EXPECT_FALSE(transfers().Visible());
    EXPECT_EQ(transfers().windowTitle(), "Transfers");
    EXPECT_EQ(transfers().updates, updates) << "minimising restores nothing";

    transfers().showNormal();  // what the task bar does
    EXPECT_TRUE(transfers().Visible());
    // The Left and Width set before minimising survive the round trip.
    EXPECT_EQ(transfers().Left(), 1800);
    EXPECT_EQ(transfers().Width(), 8025);
    EXPECT_EQ(transfers().updates, updates + 1);
    EXPECT_EQ(views.frmHidden().Caption(), "Transfers");
}

TEST_F(WindowTest, ChatEntryRestoresItsWindowInFront) {
    PlainSkinnedWindow chat(QStringLiteral("frmChat"), context);
    chat.show();
    EXPECT_EQ(chat.windowTitle(), "Chat - Ann");
    // Plain windows minimise through their own mnuMin action rather than a title button.
    chat.mnuMin->trigger();
    ASSERT_TRUE(chat.isMinimized());
    chat.showNormal();
    EXPECT_TRUE(chat.Visible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&chat, 20000));
}

TEST_F(ViewTest, EachEntryRestoresItsOwnWindow) {
    PlainSkinnedWindow chat(QStringLiteral("frmChat"), context);
    chat.show();
    views.showExplore();
    chat.mnuMin->trigger();
    explore().mnuMin->trigger();
    chat.showNormal();
    // Counted after chat is restored, so the single extra check can only come from explore's own
    // restore.
    const size_t checks = core.exploreChecks.size();
    explore().showNormal();
    EXPECT_TRUE(explore().Visible());
    EXPECT_EQ(core.exploreChecks.size(), checks + 1) << "the view is refreshed";
}

TEST_F(ViewTest, ShowingAnotherViewPutsAMinimisedOneAway) {
    views.showExplore();
    explore().mnuMin->trigger();
    views.showTransfers();
    EXPECT_TRUE(transfers().Visible());
    // The hidden view also loses its minimised state, so it is not left minimised out of sight.
    EXPECT_FALSE(explore().isVisible());
    EXPECT_FALSE(explore().isMinimized());
}

// A view minimised by its title button and restored from the task bar shows
// at every later switch to it, in its normal state.
TEST_F(ViewTest, AViewMinimisedAndRestoredShowsNormallyAtEveryLaterSwitch) {
    views.showExplore();
    explore().topButtonClick(ui::PictureBox::LeftButton, 0);
    ASSERT_TRUE(explore().isMinimized());
    explore().showNormal();  // what the task bar does
    ASSERT_TRUE(explore().Visible());
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        // Leaves explore for transfers; the next tabClick leaves transfers for explore.
        views.tabClick(2, explore());
        ASSERT_TRUE(transfers().Visible());
        EXPECT_FALSE(explore().isVisible());
        views.tabClick(1, transfers());
        EXPECT_TRUE(explore().Visible());
        EXPECT_EQ(explore().WindowState(), ui::Form::Normal);
        // Checks the native window's state flags as well as the Form's own WindowState.
        EXPECT_FALSE(explore().windowHandle()->windowStates() & Qt::WindowMinimized);
        EXPECT_FALSE(transfers().isVisible());
    }
    EXPECT_EQ(views.frmHidden().Caption(), "Explore");
}

}  // namespace
}  // namespace tornel::test
