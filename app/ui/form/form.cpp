/*
 * Wraps a top-level QWidget so callers can place it by outer geometry in twips, read its inner
 * size and read or set its window state as a number. Each setter turns twips into pixels through
 * its TwipsValue member and moves or resizes the widget; each getter hands its member the current
 * frame pixels. A framed window has no frame size until the window system maps it, so an outer
 * size asked for earlier is kept and applied again from event(). A minimise is remembered so that
 * the X11 start state can be cleared before the next show.
 */
#include "ui/form/form.h"

#include <QGuiApplication>
#include <QResizeEvent>
#include <QWindow>
#include <QWindowStateChangeEvent>

#include <algorithm>

namespace tornel::ui {

// No parent: the widget is a top-level window with the given flags.
Form::Form(const QString& formName, Qt::WindowFlags flags) : QWidget(nullptr, flags) {
    setObjectName(formName);
}

Twips Form::Left() const {
    return left_.get(frameGeometry().x());
}
Twips Form::Top() const {
    return top_.get(frameGeometry().y());
}
Twips Form::Width() const {
    return width_.get(frameGeometry().width());
}
Twips Form::Height() const {
    return height_.get(frameGeometry().height());
}

// For a window, move() places the frame's corner, so the other coordinate is kept from
// frameGeometry().
void Form::setLeft(Twips left) {
    const int x = left_.set(left);
    move(x, frameGeometry().y());
}

void Form::setTop(Twips top) {
    const int y = top_.set(top);
    move(frameGeometry().x(), y);
}

// The inner width is the outer width less the frame's extra: an outer 400 pixels with 16 of frame
// gives resize(384). Before the frame is known the extra is zero, so the outer width is also kept
// for applyWantedOuterSize.
void Form::setWidth(Twips width) {
    const int outer = width_.set(width);
    wantedOuterWidth_ = frameUnknown() ? std::optional(outer) : std::nullopt;
    resize(std::max(0, outer - frameExtra().width()), height());
}

void Form::setHeight(Twips height) {
    const int outer = height_.set(height);
    wantedOuterHeight_ = frameUnknown() ? std::optional(outer) : std::nullopt;
    resize(width(), std::max(0, outer - frameExtra().height()));
}

// A frameless window never gets a frame, so zero extra is final for it; a framed window with zero
// extra has not been given its frame yet.
bool Form::frameUnknown() const {
    return !(windowFlags() & Qt::FramelessWindowHint) && frameExtra().isNull();
}

// Both wanted sizes are cleared before resize(), so the Resize event that resize() sends finds
// nothing left to apply. A dimension with no wanted size keeps its current inner size.
void Form::applyWantedOuterSize() {
    if ((!wantedOuterWidth_ && !wantedOuterHeight_) || !isVisible() || frameUnknown()) {
        return;
    }
    const QSize frame = frameExtra();
    const int inner = wantedOuterWidth_ ? *wantedOuterWidth_ - frame.width() : width();
    const int innerHeight = wantedOuterHeight_ ? *wantedOuterHeight_ - frame.height() : height();
    wantedOuterWidth_.reset();
    wantedOuterHeight_.reset();
    resize(std::max(0, inner), std::max(0, innerHeight));
}

Twips Form::ScaleWidth() const {
    // The inner size follows the outer one exactly while the frame adds nothing.
    return frameExtra().width() == 0 ? Width() : pixelsToTwips(width());
}

Twips Form::ScaleHeight() const {
    return frameExtra().height() == 0 ? Height() : pixelsToTwips(height());
}

// Minimised is tested first, so a maximised window that is minimised reads as 1.
int Form::WindowState() const {
    if (isMinimized()) {
        return Minimised;
    }
    return isMaximized() ? Maximised : Normal;
}

// Each case clears only the other of the two flags and keeps every other state bit; any number
// other than 1 or 2 restores the normal state.
void Form::applyWindowState(int state) {
    switch (state) {
        case Minimised:
            setWindowState((windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
            break;
        case Maximised:
            setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            break;
        default:
            setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
            break;
    }
}

bool Form::Visible() const {
    return isVisible() && !isMinimized();
}

// Only a show from hidden and not minimised clears the iconic start.
void Form::setVisible(bool visible) {
    if (visible && iconicStart_ && !isVisible() && !isMinimized()) {
        clearIconicStart();
    }
    QWidget::setVisible(visible);
}

void Form::clearIconicStart() {
    iconicStart_ = false;
    QWindow* window = windowHandle();
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb")) {
        return;
    }
    // The X11 window writes its start state on every change of its state;
    // a hidden window changes it without being mapped or resized.
    window->setWindowStates(Qt::WindowMaximized);
    window->setWindowStates(Qt::WindowNoState);
}

// The base handles the event first; after a show, move or resize the frame may have become known,
// so a remembered outer size is retried.
bool Form::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Resize:
            applyWantedOuterSize();
            break;
        default:
            break;
    }
    return handled;
}

void Form::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Form_Resize();
}

void Form::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange) {
        return;
    }
    const auto* change = static_cast<QWindowStateChangeEvent*>(event);
    // The flag stays set until clearIconicStart; it is not cleared by a restore.
    iconicStart_ = iconicStart_ || isMinimized();
    if ((change->oldState() & Qt::WindowMinimized) && !isMinimized()) {
        emit restoredFromMinimised();
    }
}

// Frame size less client size: the pixels the frame adds in each direction, zero before the window
// system gives one.
QSize Form::frameExtra() const {
    return frameGeometry().size() - size();
}

}  // namespace tornel::ui
