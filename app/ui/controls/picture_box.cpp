/*
 * A label that shows one picture at a twips placement and reports the mouse as button numbers and
 * click signals. Every placement getter and setter goes through placement_. setPicture, both look
 * setters and the enter, leave and enable events end in showLook, which draws from picture_ and
 * the look flags. The press, release and double-click handlers share releaseEndsDoubleClick_, so a
 * double-click gives one click and one dblClick.
 */
#include "ui/controls/picture_box.h"

#include "ui/controls/control_name.h"
#include "ui/skin/palette.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>

#include <utility>

namespace tornel::ui {

namespace {

// The ring that marks a hovered or pressed picture along its edge.
constexpr qreal kRingWidth = 1.5;
// Corner radius, in pixels, of both the tinted ground and the ring.
constexpr qreal kLookRadius = 4;
// How much darker than the dark accent a pressed picture's ground is (%).
constexpr int kPressedDarker = 140;

}  // namespace

PictureBox::PictureBox(QWidget* parent, const QString& name, int index)
    : QLabel(parent), index_(index) {
    setObjectName(controlName(name, index));
    // Top-left alignment keeps an unstretched picture at the origin when the control is larger
    // than the picture.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

Twips PictureBox::Left() const {
    return placement_.left(*this);
}
Twips PictureBox::Top() const {
    return placement_.top(*this);
}
Twips PictureBox::Width() const {
    return placement_.width(*this);
}
Twips PictureBox::Height() const {
    return placement_.height(*this);
}

void PictureBox::setLeft(Twips left) {
    placement_.setLeft(*this, left);
}
void PictureBox::setTop(Twips top) {
    placement_.setTop(*this, top);
}
void PictureBox::setWidth(Twips width) {
    placement_.setWidth(*this, width);
}
void PictureBox::setHeight(Twips height) {
    placement_.setHeight(*this, height);
}
void PictureBox::Move(Twips left, Twips top) {
    placement_.move(*this, left, top);
}

void PictureBox::setPicture(const QPixmap& picture) {
    picture_ = picture;
    showLook();
    // The control takes the picture's size, converted from pixels to twips. A stretched picture
    // keeps the control's size and is scaled into it.
    if (!stretch_) {
        setWidth(pixelsToTwips(picture.width()));
        setHeight(pixelsToTwips(picture.height()));
    }
}

void PictureBox::setPressedLook(bool pressed) {
    pressedLook_ = pressed;
    showLook();
}

void PictureBox::setHoverLook(bool hover) {
    hoverLook_ = hover;
    if (hover) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
    showLook();
}

void PictureBox::showLook() {
    const bool pressed = pressedLook_;
    // Hover counts only while the hover look is on, the mouse is over the control and the control
    // is enabled. Pressed wins over hover and needs none of these.
    const bool hovered = hoverLook_ && hovered_ && isEnabled();
    if ((!pressed && !hovered) || picture_.isNull()) {
        setPixmap(picture_);
        return;
    }
    // The state shows around the glyph, never over it: the accent colour
    // fills in behind the picture (where it lets the background through)
    // and rings its edge, so the glyph keeps its own colour and contrast.
    const QColor tint =
        pressed ? palette::kAccentDark.darker(kPressedDarker) : palette::kAccentDark;
    // The new pixmap copies the picture's device pixel ratio, so the logical box matches the
    // picture on high-density screens. It is drawn in order: ground, then picture, then ring.
    QPixmap shown(picture_.size());
    shown.setDevicePixelRatio(picture_.devicePixelRatio());
    shown.fill(Qt::transparent);
    QPainter painter(&shown);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(QPointF(0, 0), picture_.deviceIndependentSize());
    QColor underlay = tint;
    // The pressed ground is nearly opaque (230 of 255); the hover ground is about 43% (110 of
    // 255).
    underlay.setAlpha(pressed ? 230 : 110);
    painter.setPen(Qt::NoPen);
    painter.setBrush(underlay);
    painter.drawRoundedRect(box, kLookRadius, kLookRadius);
    painter.drawPixmap(0, 0, picture_);
    painter.setPen(QPen(tint, kRingWidth));
    painter.setBrush(Qt::NoBrush);
    // The pen straddles its path, so the box shrinks by half the pen width (0.75) to keep the
    // whole stroke inside the pixmap.
    const qreal inset = kRingWidth / 2;
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), kLookRadius, kLookRadius);
    painter.end();
    setPixmap(shown);
}

void PictureBox::setStretch(bool stretch) {
    stretch_ = stretch;
    setScaledContents(stretch);
}

QString PictureBox::key() const {
    // Built from the object's address in hex, so no two living controls share it; a later control
    // may reuse a destroyed one's address.
    return QString::number(reinterpret_cast<quintptr>(this), 16);
}

int PictureBox::buttonNumber(Qt::MouseButton button) {
    switch (button) {
        case Qt::LeftButton:
            return LeftButton;
        case Qt::RightButton:
            return RightButton;
        case Qt::MiddleButton:
            return MiddleButton;
        default:
            return 0;
    }
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
    lastPressGlobal_ = event->globalPosition().toPoint();
    emit mouseDown(buttonNumber(event->button()));
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
    const int button = buttonNumber(event->button());
    // std::exchange reads and clears the flag in one step, so only the first release after a
    // double-click is skipped.
    const bool endsDoubleClick = std::exchange(releaseEndsDoubleClick_, false);
    emit mouseUp(button);
    // A click is a left release over the control; the release that ends a
    // double-click is not a second click.
    if (button == LeftButton && !endsDoubleClick && rect().contains(event->position().toPoint())) {
        emit click();
    }
}

void PictureBox::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    if (hoverLook_) {
        showLook();
    }
    QLabel::enterEvent(event);
}

void PictureBox::leaveEvent(QEvent* event) {
    hovered_ = false;
    if (hoverLook_) {
        showLook();
    }
    QLabel::leaveEvent(event);
}

void PictureBox::changeEvent(QEvent* event) {
    // Enabling or disabling changes whether hover shows, so the look is drawn again.
    if (event->type() == QEvent::EnabledChange && hoverLook_) {
        showLook();
    }
    QLabel::changeEvent(event);
}

void PictureBox::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt delivers the second press of a quick pair as a double-click instead of a press; for other
    // buttons it is reported as a plain mouseDown.
    if (event->button() != Qt::LeftButton) {
        emit mouseDown(buttonNumber(event->button()));
        return;
    }
    // Marks the coming release so it raises no click; the press position and mouseDown are still
    // reported, as for a press.
    releaseEndsDoubleClick_ = true;
    lastPressGlobal_ = event->globalPosition().toPoint();
    emit mouseDown(LeftButton);
    emit dblClick();
}

}  // namespace tornel::ui
