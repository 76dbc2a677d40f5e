/*
 * Tests the skinned window frame through a PlainSkinnedWindow placed at a known twip geometry,
 * with "frmTest" as its settings section. Title buttons, the icon, the bar and the edge strips are
 * driven with synthetic mouse and hover events. The tests check the shared pressed-button state,
 * maximise and restore with the geometry saved in the section, resize limits, the delayed title
 * menu and the layout of the skin parts. Pixel helpers measure a button's saturation, its lightest
 * and darkest shown colours and their contrast ratio, so that hover and pressed pictures can be
 * compared with the resting one. The last tests cover the button-picture helper and the strict
 * inside test for a control.
 */
#include "app/ui/window_fixture.h"
#include "ui/skinned/button_images.h"
#include "ui/skinned/window_placement.h"

#include <QEnterEvent>
#include <QMenu>

#include <cmath>

namespace tornel::test {
namespace {

using ui::PictureBox;

// The fixture's window uses section "frmTest", so the key helpers read exactly the values this
// window saves.
class SkinnedWindowTest : public WindowTest {
  protected:
    SkinnedWindowTest() {
        // None of these four values is a multiple of 15 twips, the size of one pixel by the inside
        // test's own figures; the restore tests expect them back exactly.
        window.setLeft(1010);
        window.setTop(775);
        window.setWidth(7205);
        window.setHeight(5110);
        window.show();
    }

    double key(const char* name) {
        // Reads one number from the frmTest section; the -99 default makes a missing key show up
        // in a failed comparison.
        state.windowSettings.rootNode();
        state.windowSettings.openNode("frmTest");
        const double value = state.windowSettings.getValue(name, -99.0);
        state.windowSettings.closeNode();
        return value;
    }

    bool isMaxKey() {
        state.windowSettings.rootNode();
        state.windowSettings.openNode("frmTest");
        const bool value = state.windowSettings.getValue("isMax", false);
        state.windowSettings.closeNode();
        return value;
    }

    void expectGeometry(double left, double top, double width, double height) {
        EXPECT_EQ(window.Left(), left);
        EXPECT_EQ(window.Top(), top);
        EXPECT_EQ(window.Width(), width);
        EXPECT_EQ(window.Height(), height);
    }

    // Members are built before the constructor body runs, so the constructor can place and show
    // this window.
    PlainSkinnedWindow window{QStringLiteral("frmTest"), context};
};

TEST_F(SkinnedWindowTest, TitleButtonSitsLowerWhilePressedAndActsOnTheLeftReleaseOnly) {
    // btnTop[1] is the maximise button here: its left release widens the window to 12000 twips.
    PictureBox& max = *window.btnTop[1];
    const double left = max.Left();
    const double top = max.Top();
    // A press shifts the picture 20 twips right and down so it looks pushed in; only the left
    // release acts, and it puts the picture back.
    QTest::mousePress(&max, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(max.Left(), left + 20);
    EXPECT_EQ(max.Top(), top + 20);
    EXPECT_EQ(window.Width(), 7205) << "nothing happens on the press";

    QTest::mouseRelease(&max, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(max.Top(), top);
    EXPECT_EQ(window.Width(), 12000);

    QTest::mouseClick(&max, Qt::RightButton);
    EXPECT_EQ(window.Width(), 12000) << "a right click does nothing";
    EXPECT_EQ(max.Top(), top);
}

TEST_F(SkinnedWindowTest, PressingAnotherButtonReleasesTheOneStillShownPressed) {
    PictureBox& min = *window.btnTop[0];
    PictureBox& close = *window.btnTop[2];
    const double minTop = min.Top();
    QTest::mousePress(&min, Qt::LeftButton);  // the release went elsewhere
    EXPECT_EQ(min.Top(), minTop + 20);
    QTest::mousePress(&close, Qt::LeftButton);
    EXPECT_EQ(min.Top(), minTop);
    // Worked: close is pressed itself, so it sits 20 twips right of rest; its rest left minus two
    // steps of 300 wide plus 50 gap gives minimise's rest left.
    EXPECT_EQ(min.Left(), close.Left() - 20 - 300 - 50 - 300 - 50);
    EXPECT_TRUE(context.pressedButtons.isPressed(close));
    EXPECT_FALSE(context.pressedButtons.isPressed(min));
}

// The mean colour saturation (0-255) of the visible pixels of `picture`.
double meanSaturation(const QPixmap& picture) {
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            // Fully transparent pixels are left out so empty corners do not dilute the mean; a
            // picture with none visible gives 0.
            if (colour.alpha() > 0) {
                sum += colour.hsvSaturation();
                ++count;
            }
        }
    }
    return count == 0 ? 0 : sum / count;
}

TEST_F(SkinnedWindowTest, TitleButtonsAnswerTheMouseAndAPressedOneDoesNotLookGreyedOut) {
    for (PictureBox* button : window.btnTop) {
        SCOPED_TRACE(button->objectName().toStdString());
        // Picture() stays the resting picture while pixmap() is what is drawn now, so the two
        // differ on hover and while pressed.
        const QImage normal = button->Picture().toImage();
        EXPECT_EQ(button->cursor().shape(), Qt::PointingHandCursor);
        const QPointF inside(2, 2);
        // A synthetic enter at (2, 2) stands for the mouse arriving; the matching leave must bring
        // back the resting picture exactly.
        QEnterEvent enter(inside, inside, button->mapToGlobal(inside));
        QApplication::sendEvent(button, &enter);
        EXPECT_NE(button->pixmap().toImage(), normal) << "a hover picture";
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
        EXPECT_EQ(button->pixmap().toImage(), normal);

        button->setEnabled(false);
        QApplication::sendEvent(button, &enter);
        EXPECT_EQ(button->pixmap().toImage(), normal) << "no hover while disabled";
        QApplication::sendEvent(button, &leave);
        button->setEnabled(true);

        // Pressed, its colours grow stronger rather than fading to grey.
        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        EXPECT_GT(meanSaturation(button->pixmap()), meanSaturation(button->Picture()) + 10);
        // The shared pressed-button state is told to release the button, which restores the
        // resting picture without any mouse release.
        context.pressedButtons.setButtonDown(*button, false);
        EXPECT_EQ(button->pixmap().toImage(), normal);
    }
}

// Whether `a` and `b` are the same colour but for the soft edge of a glyph
// drawn over another background.
bool sameColour(QColor a, QColor b) {
    // Each channel, on its 0-255 scale, may differ by up to 32.
    constexpr int kEdgeBlend = 32;
    return std::abs(a.red() - b.red()) <= kEdgeBlend &&
           std::abs(a.green() - b.green()) <= kEdgeBlend &&
           std::abs(a.blue() - b.blue()) <= kEdgeBlend;
}

// Relative luminance of `colour`, as contrast ratios are reckoned.
double luminance(QColor colour) {
    const auto channel = [](double value) {
        // Each channel, scaled to 0-1, is linearised: at or below 0.03928 it is divided by 12.92,
        // above that it goes through the 2.4 power curve; green then weighs most.
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

// What the user sees of `button` inside its edge: its lightest and darkest
// colours (the glyph and the face behind it, on the title bar).
struct Shown {
    QColor lightest;
    QColor darkest;
    // Ratio of the lighter to the darker luminance, each plus 0.05: pure white over pure black
    // gives 1.05 / 0.05 = 21.
    double contrast() const { return (luminance(lightest) + 0.05) / (luminance(darkest) + 0.05); }
};

Shown shownOn(QWidget& window, const PictureBox& button) {
    const QImage seen = window.grab(button.geometry()).toImage();
    // Starts with black as the lightest and white as the darkest so the first pixel replaces both;
    // a 4-pixel border is skipped so the button's edge is left out.
    Shown shown{Qt::black, Qt::white};
    for (int y = 4; y < seen.height() - 4; ++y) {
        for (int x = 4; x < seen.width() - 4; ++x) {
            const QColor pixel = seen.pixelColor(x, y);
            if (luminance(pixel) > luminance(shown.lightest)) {
                shown.lightest = pixel;
            }
            if (luminance(pixel) < luminance(shown.darkest)) {
                shown.darkest = pixel;
            }
        }
    }
    return shown;
}

TEST_F(SkinnedWindowTest, TitleButtonGlyphsKeepTheirContrastWhenHoveredAndPressed) {
    for (PictureBox* button : window.btnTop) {
        SCOPED_TRACE(button->objectName().toStdString());
        const Shown atRest = shownOn(window, *button);
        // 4.5 is the least contrast allowed between glyph and face, checked at rest, hovered and
        // pressed.
        EXPECT_GE(atRest.contrast(), 4.5);

        const QPointF inside(2, 2);
        QEnterEvent enter(inside, inside, button->mapToGlobal(inside));
        QApplication::sendEvent(button, &enter);
        const Shown hovered = shownOn(window, *button);
        EXPECT_GE(hovered.contrast(), 4.5);
        EXPECT_TRUE(sameColour(hovered.lightest, atRest.lightest))
            << "the glyph keeps its colour on hover: " << hovered.lightest.name().toStdString()
            << " at rest " << atRest.lightest.name().toStdString();
        EXPECT_NE(hovered.darkest, atRest.darkest) << "the face shows the hover";

        QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        const Shown pressed = shownOn(window, *button);
        EXPECT_GE(pressed.contrast(), 4.5);
        EXPECT_TRUE(sameColour(pressed.lightest, atRest.lightest))
            << "the glyph keeps its colour pressed: " << pressed.lightest.name().toStdString()
            << " at rest " << atRest.lightest.name().toStdString();
        EXPECT_NE(pressed.darkest, hovered.darkest) << "pressed differs from hovered";
        // Released through the shared state and then left, so the next button starts from rest.
        context.pressedButtons.setButtonDown(*button, false);
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(button, &leave);
    }
}

TEST_F(SkinnedWindowTest, MaximiseFillsTheAvailableAreaAndRestoreReturnsExactly) {
    // Available area 40, 0, 760 by 560 pixels; at 15 twips a pixel that is left 600, top 0, width
    // 11400 and height 8400, the geometry maximise must take.
    context.screen.setAvailableForTest(QRect(40, 0, 760, 560));  // panels left and below
    window.toggleMaximise();
    expectGeometry(600, 0, 11400, 8400);
    EXPECT_EQ(window.btnTop[1]->ToolTipText(), "Restore");
    EXPECT_EQ(window.mnuRestore->text(), "&Restore");
    // Maximising saves the earlier geometry as lastX to lastH and sets isMax, while the form's own
    // WindowState stays Normal.
    EXPECT_EQ(key("lastX"), 1010);
    EXPECT_EQ(key("lastY"), 775);
    EXPECT_EQ(key("lastW"), 7205);
    EXPECT_EQ(key("lastH"), 5110);
    EXPECT_TRUE(isMaxKey());
    EXPECT_EQ(window.WindowState(), ui::Form::Normal);

    window.toggleMaximise();
    expectGeometry(1010, 775, 7205, 5110);
    EXPECT_EQ(window.btnTop[1]->ToolTipText(), "Maximise");
    EXPECT_EQ(window.mnuRestore->text(), "Ma&ximise");
    EXPECT_FALSE(isMaxKey());
    EXPECT_TRUE(window.Visible());
}

TEST_F(SkinnedWindowTest, RestoreWithoutSavedGeometryKeepsTheWindowWhereItIs) {
    // isMax is set but no last geometry is saved, so restore has nothing to apply and the window
    // stays where it is; the flag is still cleared.
    state.windowSettings.rootNode();
    state.windowSettings.openNode("frmTest");
    state.windowSettings.setValue("isMax", true);
    state.windowSettings.closeNode();
    window.toggleMaximise();
    expectGeometry(1010, 775, 7205, 5110);
    EXPECT_FALSE(isMaxKey());
}

TEST_F(SkinnedWindowTest, EachWindowKeepsItsOwnMaximisedState) {
    // Two windows of one section (as chat windows share "frmChat").
    PlainSkinnedWindow other(QStringLiteral("frmTest"), context);
    other.setLeft(3000);
    other.setWidth(4500);
    other.setHeight(3000);
    other.Form_Load();
    window.toggleMaximise();
    // The isMax that the first window set in the shared section does not stop the second from
    // maximising, and each restore returns its own window's geometry.
    other.toggleMaximise();
    EXPECT_EQ(other.Width(), 12000) << "the second window maximises too";
    other.toggleMaximise();
    EXPECT_EQ(other.Left(), 3000);
    EXPECT_EQ(other.Width(), 4500);
    window.toggleMaximise();
    expectGeometry(1010, 775, 7205, 5110);
}

TEST_F(SkinnedWindowTest, RestoreToAPlaceOutsideTheScreenIsPulledBack) {
    // A saved left of 50000 lies past the 12000-twip available width, so restore moves it to 12000
    // - 6000 = 6000, its right edge level with the screen's; top and size are kept.
    state.windowSettings.rootNode();
    state.windowSettings.openNode("frmTest");
    state.windowSettings.setValue("isMax", true);
    state.windowSettings.setValue("lastX", 50000.0);
    state.windowSettings.setValue("lastY", 300.0);
    state.windowSettings.setValue("lastW", 6000.0);
    state.windowSettings.setValue("lastH", 4500.0);
    state.windowSettings.closeNode();
    window.toggleMaximise();
    expectGeometry(12000 - 6000, 300, 6000, 4500);
}

TEST_F(SkinnedWindowTest, EdgesAndCornersResizeTheWindowDownToItsMinimum) {
    window.setMinimumSize(300, 200);
    // Finds the edge strip whose "edges" property equals the given edge flags, or null when there
    // is none.
    const auto strip = [&](Qt::Edges edges) -> QWidget* {
        for (QWidget* each : window.findChildren<QWidget*>(QStringLiteral("windowEdge"))) {
            if (each->property("edges").toInt() == int(edges)) {
                return each;
            }
        }
        return nullptr;
    };
    // A press on the strip's outer corner, a move by `by`, a release.
    const auto drag = [&](Qt::Edges edges, QPoint by) {
        QWidget* handle = strip(edges);
        ASSERT_NE(handle, nullptr);
        EXPECT_TRUE(handle->isVisible());
        EXPECT_TRUE(window.rect().contains(handle->geometry()));
        // The press point is the strip's last pixel on the right or bottom side and 0 otherwise,
        // so each drag starts at the window's outer corner.
        const QPoint at(edges & Qt::RightEdge ? handle->width() - 1 : 0,
                        edges & Qt::BottomEdge ? handle->height() - 1 : 0);
        QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, at);
        const QPointF to(at + by);
        // The move carries the held left button so the strip treats it as part of a drag.
        QMouseEvent move(QEvent::MouseMove, to, handle->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &move);
        QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, at + by);
    };
    const QRect start = window.geometry();
    drag(Qt::RightEdge, QPoint(40, 0));
    EXPECT_EQ(window.geometry(), start.adjusted(0, 0, 40, 0));
    // Worked: the bottom-left strip moved by (-20, 30) pushes the left edge 20 pixels out and the
    // bottom 30 down, on top of the earlier 40 to the right.
    drag(Qt::BottomEdge | Qt::LeftEdge, QPoint(-20, 30));
    const QRect grown = start.adjusted(-20, 0, 40, 30);
    EXPECT_EQ(window.geometry(), grown);
    // Moving the top edge 2000 pixels down would turn the window inside out; it stops at the
    // 200-pixel minimum height, with the bottom unchanged.
    drag(Qt::TopEdge, QPoint(0, 2000));
    EXPECT_EQ(window.height(), 200) << "not below the minimum";
    EXPECT_EQ(window.geometry().bottom(), grown.bottom()) << "the opposite edge stays";

    window.toggleMaximise();
    EXPECT_FALSE(strip(Qt::RightEdge)->isVisible()) << "a maximised window has no edges";
    window.toggleMaximise();
    EXPECT_TRUE(strip(Qt::RightEdge)->isVisible());
}

TEST_F(SkinnedWindowTest, IconClickOpensTheTitleMenuUnderTheIconAfter400Ms) {
    // A single click opens no menu at once; the menu appears only after a delay, waited for up to
    // 20 seconds, opens at the icon's bottom-left within 2 pixels and has Close as its default.
    click(window.imgIcon);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    ASSERT_TRUE(
        QTest::qWaitFor([] { return QApplication::activePopupWidget() != nullptr; }, 20000));
    EXPECT_EQ(QApplication::activePopupWidget(), window.mnuTitlebar);
    EXPECT_EQ(window.mnuTitlebar->defaultAction(), window.mnuClose);
    const QPoint underIcon = window.imgIcon->mapToGlobal(QPoint(0, window.imgIcon->height()));
    EXPECT_LE((window.mnuTitlebar->pos() - underIcon).manhattanLength(), 2);
}

TEST_F(SkinnedWindowTest, IconDoubleClickClosesTheWindowAndOpensNoMenu) {
    QTest::mouseDClick(window.imgIcon, Qt::LeftButton);
    EXPECT_EQ(window.closes, 1);
    // Waiting 600 ms, past the menu delay, shows that the double-click dropped the pending menu
    // and closed the window only once.
    QTest::qWait(600);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_FALSE(window.timMenu->isActive());
}

TEST_F(SkinnedWindowTest, RightClickOnTheBarTitleLogoOrIconOpensTheTitleMenu) {
    // A right click opens the menu at once on each of the four handles; hiding it after each check
    // lets the next one open it fresh.
    for (PictureBox* handle : {window.imgBar, window.imgTitle, window.imgLogo, window.imgIcon}) {
        SCOPED_TRACE(handle->objectName().toStdString());
        click(handle, Qt::RightButton);
        EXPECT_EQ(QApplication::activePopupWidget(), window.mnuTitlebar);
        EXPECT_EQ(window.mnuTitlebar->defaultAction(), window.mnuClose);
        window.mnuTitlebar->hide();
    }
}

TEST_F(SkinnedWindowTest, TitleMenuItemsMinimiseMaximiseAndClose) {
    // mnuRestore maximises here, widening the window to 12000 twips; minimise also hides it.
    window.mnuRestore->trigger();
    EXPECT_EQ(window.Width(), 12000);
    window.mnuMin->trigger();
    EXPECT_TRUE(window.isMinimized());
    EXPECT_FALSE(window.Visible());
    window.mnuClose->trigger();
    EXPECT_EQ(window.closes, 1);
    // Four actions: minimise, restore or maximise, a separator, then close.
    const QList<QAction*> items = window.mnuTitlebar->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0]->text(), "Mi&nimise");
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3]->text(), "&Close");
}

TEST_F(SkinnedWindowTest, DraggingTheBarWithTheLeftButtonMovesTheWindow) {
    const QPoint before = window.pos();
    // Pressing at (60, 10) and moving to (90, 30) moves the window by the same (30, 20) pixels.
    QTest::mousePress(window.imgBar, Qt::LeftButton, Qt::NoModifier, QPoint(60, 10));
    QTest::mouseMove(window.imgBar, QPoint(90, 30));
    QTest::mouseRelease(window.imgBar, Qt::LeftButton, Qt::NoModifier, QPoint(90, 30));
    EXPECT_EQ(window.pos(), before + QPoint(30, 20));

    QTest::mousePress(window.imgTitle, Qt::RightButton, Qt::NoModifier, QPoint(1, 1));
    QTest::mouseMove(window.imgTitle, QPoint(40, 40));
    EXPECT_EQ(window.pos(), before + QPoint(30, 20)) << "only the left button drags";
}

TEST_F(SkinnedWindowTest, LayoutPlacesTheSkinForTheInnerWidth) {
    // Worked for 9000 inner twips: close sits at 9000 - 300 - 60 = 8640, maximise at 8290,
    // minimise at 7940; bar, top line and main image are 100 wider than the inner width, the main
    // image is 100 taller, and the title is centred on 4500 less 50.
    window.setWidth(9000);
    window.layoutForm();
    ASSERT_EQ(window.ScaleWidth(), 9000);
    EXPECT_EQ(window.btnTop[2]->Left(), 9000 - 300 - 60);
    EXPECT_EQ(window.btnTop[1]->Left(), window.btnTop[2]->Left() - 300 - 50);
    EXPECT_EQ(window.btnTop[0]->Left(), window.btnTop[1]->Left() - 300 - 50);
    EXPECT_EQ(window.imgBar->Width(), 9100);
    EXPECT_EQ(window.imgTopLine->Width(), 9100);
    EXPECT_EQ(window.imgMain->Width(), 9100);
    EXPECT_EQ(window.imgMain->Height(), window.ScaleHeight() + 100);
    EXPECT_EQ(window.imgTitle->Left(), 4500 - window.imgTitle->Width() / 2 - 50);
}

TEST_F(SkinnedWindowTest, ButtonPictureFollowsTheEnabledStateAndIsNotReassigned) {
    ui::ImageList enabled;
    ui::ImageList disabled;
    QPixmap on(24, 24);
    on.fill(Qt::blue);
    QPixmap off(24, 24);
    off.fill(Qt::gray);
    enabled.add(on);
    disabled.add(off);
    PictureBox button(&window, QStringLiteral("imgBtn"), 0);
    // Disabled, the button shows the disabled list's own picture (the same cache key) and is
    // itself disabled.
    ui::setButtonImage(button, false, enabled, disabled);
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.Picture().cacheKey(), off.cacheKey());

    ui::setButtonImage(button, true, enabled, disabled);
    const qint64 shown = button.pixmap().cacheKey();
    // A second call with the same enabled state must leave the pixmap's cache key as it was.
    ui::setButtonImage(button, true, enabled, disabled);
    EXPECT_EQ(button.pixmap().cacheKey(), shown) << "the same picture is not assigned again";
    EXPECT_TRUE(button.isEnabled());
}

TEST_F(SkinnedWindowTest, DisabledPictureRaisesNoClick) {
    PictureBox button(&window, QStringLiteral("imgBtn"), 0);
    button.resize(20, 20);
    int clicks = 0;
    // Counts click signals: the click while enabled counts, the one after disabling does not.
    QObject::connect(&button, &PictureBox::click, [&] { ++clicks; });
    click(&button);
    button.setEnabled(false);
    click(&button);
    EXPECT_EQ(clicks, 1);
}

TEST_F(SkinnedWindowTest, IsOverControlIsStrictlyInside) {
    PictureBox control(&window, QStringLiteral("lst"));
    control.setGeometry(10, 20, 30, 40);  // 150, 300, 450 × 600 twips
    // Worked: the control spans 150 to 600 twips across and 300 to 900 down; points on an edge (x
    // 150, x 600, y 900) are outside, while (151, 301) and (599, 899) are inside.
    EXPECT_TRUE(ui::isOverControl(151, 301, control));
    EXPECT_FALSE(ui::isOverControl(150, 400, control));
    EXPECT_FALSE(ui::isOverControl(600, 400, control));
    EXPECT_FALSE(ui::isOverControl(300, 900, control));
    EXPECT_TRUE(ui::isOverControl(599, 899, control));
}

}  // namespace
}  // namespace tornel::test
