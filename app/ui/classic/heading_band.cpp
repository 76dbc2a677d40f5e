/*
 * Builds and lays out the white heading band along the top of a plain window: the band frame, a
 * picture on its right, a bold title and an optional grey subtitle. The constructor places
 * everything from the given top and height, with the texts centred as one block in the band's
 * height. fit must run whenever the client width changes: it stretches the band, pins the picture
 * to the right and gives the texts the width left over. The title is re-elided against the label's
 * current width each time, and fullTitle_ keeps the whole text.
 */
#include "ui/classic/heading_band.h"

#include "ui/classic/classic_look.h"
#include "ui/controls/make_child.h"
#include "ui/skin/classic_skin.h"
#include "ui/skin/palette.h"
#include "ui/skin/skin.h"

#include <algorithm>

namespace tornel::ui {

namespace {

constexpr Twips kTextLeft = 165;
constexpr Twips kTitleHeight = 285;
constexpr Twips kSubtitleHeight = 240;
constexpr Twips kPictureMargin = 165;
constexpr Twips kTitleGap = 100;  // between the texts and the picture

}  // namespace

HeadingBand::HeadingBand(QWidget* parent, Twips top, Twips height, const QString& titleName,
                         const QString& titleText, const QString& subtitleName,
                         const QString& subtitleText)
    : shpTop(makeChild<TwipsControl<QFrame>>(parent, QStringLiteral("shpTop"))),
      Image1(makeChild<PictureBox>(parent, QStringLiteral("Image1"))),
      title(plainLabel(parent, titleName, titleText)),
      subtitle(subtitleName.isEmpty() ? nullptr : plainLabel(parent, subtitleName, subtitleText)),
      fullTitle_(titleText) {
    shpTop->setAutoFillBackground(true);
    QPalette band = shpTop->palette();
    band.setColor(QPalette::Window, Qt::white);
    shpTop->setPalette(band);
    shpTop->setFrameShape(QFrame::NoFrame);
    shpTop->Move(0, top);
    shpTop->setHeight(height);
    // Sent to the back so the picture and texts made after it are drawn over the band.
    shpTop->lower();

    Image1->setPicture(Skin::instance().picture(pictures::kClassicHeading));
    // Centres the picture vertically: half of whatever the band's height leaves over the picture's
    // height goes above it.
    Image1->setTop(top + (height - Image1->Height()) / 2);

    QFont bold = title->font();
    bold.setBold(true);
    bold.setPointSize(bold.pointSize() + 1);
    title->setFont(bold);
    // The title and subtitle form one block centred in the band; with a subtitle the block is 285
    // + 240 = 525 twips high.
    const Twips textHeight = kTitleHeight + (subtitle ? kSubtitleHeight : 0);
    const Twips textTop = top + (height - textHeight) / 2;
    // The 4500 width only lasts until fit sets the width the picture leaves.
    placeTwips(*title, kTextLeft, textTop, 4500, kTitleHeight);
    if (subtitle) {
        QPalette grey = subtitle->palette();
        grey.setColor(QPalette::WindowText, palette::kDisabledText);
        subtitle->setPalette(grey);
        placeTwips(*subtitle, kTextLeft, textTop + kTitleHeight, 4500, kSubtitleHeight);
    }
}

void HeadingBand::setTop(Twips top) {
    const Twips by = top - shpTop->Top();
    // No move means nothing to shift; every part is offset by the same amount, so they keep their
    // places relative to one another.
    if (by == 0) {
        return;
    }
    shpTop->setTop(top);
    Image1->setTop(Image1->Top() + by);
    title->setTop(title->Top() + by);
    if (subtitle) {
        subtitle->setTop(subtitle->Top() + by);
    }
}

void HeadingBand::fit(Twips clientWidth) {
    // Setting the left edge from the picture's own width keeps it 165 twips clear of the right
    // edge at any client width.
    shpTop->setWidth(clientWidth + 100);
    Image1->setLeft(clientWidth - Image1->Width() - kPictureMargin);
    // Clamped at zero so a window narrower than the picture and gap gives an empty title rather
    // than a negative width.
    const Twips textWidth = std::max<Twips>(0, Image1->Left() - title->Left() - kTitleGap);
    title->setWidth(textWidth);
    if (subtitle) {
        subtitle->setWidth(textWidth);
    }
    // The title's width has just changed, so the shown text is cut again against it.
    showTitle();
}

Twips HeadingBand::leastWidthFor(const QString& text) const {
    const Twips textWidth = pixelsToTwips(title->fontMetrics().horizontalAdvance(text) + 2);
    // Adds up the same parts fit lays out, from left to right, so a window this wide shows `text`
    // without cutting it.
    return kTextLeft + textWidth + kTitleGap + Image1->Width() + kPictureMargin;
}

void HeadingBand::setTitle(const QString& text) {
    fullTitle_ = text;
    showTitle();
}

void HeadingBand::showTitle() {
    const QString shown =
        title->fontMetrics().elidedText(fullTitle_, Qt::ElideRight, title->width());
    title->setText(shown);
    // The tool tip holds the full title only when the shown text was cut; otherwise it is cleared.
    title->setToolTip(shown == fullTitle_ ? QString() : fullTitle_);
}

}  // namespace tornel::ui
