/*
 * Shows the progress of one download in a fixed-size window and serves as the DownloadWindow the
 * factory returns. The constructor builds every control, places it in twips and puts the design
 * texts back with resetToDesign. resetToDesign runs again each time the window is unloaded, so the
 * window can be shown once more. The core drives the texts, the progress in thousandths and the
 * refresh timer through the setters; the timer alone reads the speed, through a weak pointer that
 * never keeps the download alive. Closing goes through mayUnload and closeQuery, which may cancel
 * the download, drop its list entry or only hide.
 */
#include "ui/download/download_status_window.h"

#include "core/log/guarded.h"
#include "core/state/app_state.h"
#include "core/state/download.h"
#include "core/util/utilities.h"
#include "ui/form/fixed_frame.h"
#include "ui/form/screen_info.h"
#include "ui/skin/download_pictures.h"
#include "ui/skin/palette.h"
#include "ui/skin/skin.h"
#include "ui/skinned/window_placement.h"

#include <QCloseEvent>
#include <QTimer>

#include <algorithm>

namespace tornel::ui {

namespace {

// Inner size and places, in twips.
constexpr Twips kWidth = 5700;
constexpr Twips kHeight = 3135;
constexpr Twips kMargin = 120;
constexpr Twips kHeaderHeight = 870;
constexpr Twips kButtonWidth = 1215;
constexpr Twips kButtonHeight = 375;
constexpr Twips kButtonGap = 120;
constexpr Twips kFrameTop = 990;
constexpr Twips kFrameHeight = 1470;
constexpr Twips kTextLeft = 1020;
constexpr Twips kLineHeight = 255;
constexpr int kCaptionAir = 12;  // pixels beside a button's caption

constexpr int kRefreshMs = 750;
// The bar runs from 0 to 1000, so setProgressValue takes thousandths: 42.5% is 425.
constexpr int kProgressMaximum = 1000;

// Each edge is converted from twips to pixels on its own. Positions are in the parent's
// coordinates, so Frame1's children are placed inside the frame.
void place(QWidget& control, Twips left, Twips top, Twips width, Twips height) {
    control.setGeometry(twipsToPixels(left), twipsToPixels(top), twipsToPixels(width),
                        twipsToPixels(height));
}

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// Peer-supplied names are shown as they are, never as rich text.
QLabel* plainLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    return label;
}

QPushButton* button(QWidget* parent, const char* name) {
    auto* control = new QPushButton(parent);
    control->setObjectName(QLatin1String(name));
    return control;
}

// The width of each button: the design width, or wider where a caption the
// buttons show needs it to stand clear of the edges.
Twips fittedButtonWidth(QPushButton& probe) {
    // Every caption any button may show is measured on one probe, so the three buttons share one
    // width that does not change when Cancel becomes Hide or Close. The probe's own text is put
    // back afterwards.
    const QString kept = probe.text();
    int pixels = twipsToPixels(kButtonWidth);
    for (const char* caption : {"&Open", "Show &Folder", "&Cancel", "&Hide", "&Close"}) {
        probe.setText(QString::fromLatin1(caption));
        // For example, a caption 90 pixels wide needs 102, which wins when the design width is
        // narrower.
        pixels = std::max(pixels, probe.sizeHint().width() + kCaptionAir);
    }
    probe.setText(kept);
    return pixelsToTwips(pixels);
}

}  // namespace

DownloadStatusWindow::DownloadStatusWindow(AppState& state, std::weak_ptr<cDownload> download)
    : Form(QStringLiteral("frmDownload"),
           Qt::Window | Qt::MSWindowsFixedSizeDialogHint | kFixedFrameHints),
      Download(std::move(download)),
      Shape1(new QFrame(this)),
      Image1(new QLabel(this)),
      lblTitle(plainLabel(this, "lblTitle")),
      lblSubtitle(plainLabel(this, "lblSubtitle")),
      Frame1(new QFrame(this)),
      lblName(new ElidedLabel(Frame1, QStringLiteral("lblName"))),
      lblProgress(plainLabel(Frame1, "lblProgress")),
      pbFile(new QProgressBar(Frame1)),
      lblSpeed(plainLabel(Frame1, "lblSpeed")),
      cmdOpen(button(this, "cmdOpen")),
      cmdFolder(button(this, "cmdFolder")),
      cmdCancel(button(this, "cmdCancel")),
      timRefresh(new QTimer(this)),
      state_(state) {
    QFont font = this->font();
    // Tahoma is tried first, falling back to the font the window already had.
    font.setFamilies({QStringLiteral("Tahoma"), font.family()});
    setFont(font);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setAutoFillBackground(true);
    QPalette header = Shape1->palette();
    header.setColor(QPalette::Window, palette::kButtonFace);
    Shape1->setPalette(header);
    Shape1->setFrameShape(QFrame::NoFrame);
    // Lowered below its siblings so the banner and title draw over the header band.
    Shape1->lower();
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(Skin::instance().picture(pictures::kDownloadBanner));
    QFont bold = font;
    bold.setBold(true);
    bold.setPointSize(font.pointSize() + 1);
    lblTitle->setFont(bold);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    Frame1->setFrameShape(QFrame::StyledPanel);
    Frame1->setFrameShadow(QFrame::Sunken);
    QFont nameFont = font;
    nameFont.setBold(true);
    lblName->setFont(nameFont);
    pbFile->setObjectName(QStringLiteral("pbFile"));
    pbFile->setRange(0, kProgressMaximum);
    pbFile->setTextVisible(false);
    timRefresh->setObjectName(QStringLiteral("timRefresh"));
    timRefresh->setInterval(kRefreshMs);
    connect(timRefresh, &QTimer::timeout, this, [this] { showSpeed(); });
    connect(cmdOpen, &QPushButton::clicked, this, [this] { cmdOpen_Click(); });
    connect(cmdFolder, &QPushButton::clicked, this, [this] { cmdFolder_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // placeControls measures the captions itself, so it does not rely on resetToDesign having set
    // them. The window is centred only after its fixed size is set.
    placeControls();
    resetToDesign();
    centreOnScreen(*this, ScreenInfo());
}

DownloadStatusWindow::~DownloadStatusWindow() = default;

void DownloadStatusWindow::placeControls() {
    setFixedSize(twipsToPixels(kWidth), twipsToPixels(kHeight));
    place(*Shape1, 0, 0, kWidth, kHeaderHeight);
    place(*Image1, 180, 75, 720, 720);
    place(*lblTitle, kTextLeft, 150, kWidth - kTextLeft - kMargin, 300);
    place(*lblSubtitle, kTextLeft, 480, kWidth - kTextLeft - kMargin, kLineHeight);
    place(*Frame1, kMargin, kFrameTop, kWidth - 2 * kMargin, kFrameHeight);
    // The frame is inset by a margin on each side and its labels by another margin within it,
    // hence four margins.
    const Twips inner = kWidth - 4 * kMargin;
    place(*lblName, kMargin, 120, inner, kLineHeight);
    place(*lblProgress, kMargin, 435, inner, kLineHeight);
    place(*pbFile, kMargin, 750, inner, 240);
    place(*lblSpeed, kMargin, 1080, inner, kLineHeight);
    // Buttons sit 165 twips below the frame: 990 + 1470 + 165 = 2625, so they end at 3000, inside
    // the 3135-twip window.
    const Twips buttonTop = kFrameTop + kFrameHeight + 165;
    const Twips buttonWidth = fittedButtonWidth(*cmdFolder);
    Twips left = kWidth - kMargin - buttonWidth;
    // Laid out right to left, so Cancel is rightmost and Open leftmost.
    for (QPushButton* control : {cmdCancel, cmdFolder, cmdOpen}) {
        place(*control, left, buttonTop, buttonWidth, kButtonHeight);
        left -= buttonWidth + kButtonGap;
    }
}

// Open and Folder stay disabled until setFileButtonsEnabled turns them on. With showPrompt_ and
// bInfoMode cleared, a later mayUnload returns true without calling closeQuery.
void DownloadStatusWindow::resetToDesign() {
    timRefresh->stop();
    setWindowTitle(QStringLiteral("Downloading"));
    lblTitle->setText(QStringLiteral("Downloading File"));
    lblSubtitle->setText(QStringLiteral("Please wait whilst the file transfers"));
    lblName->setText(QStringLiteral("<Name>"));
    lblProgress->setText(QStringLiteral("<Progress>"));
    lblSpeed->setText(QStringLiteral("<Speed>"));
    pbFile->setValue(0);
    cmdOpen->setText(QStringLiteral("&Open"));
    cmdFolder->setText(QStringLiteral("Show &Folder"));
    cmdCancel->setText(QStringLiteral("&Cancel"));
    cmdOpen->setEnabled(false);
    cmdFolder->setEnabled(false);
    cmdCancel->setEnabled(true);
    showPrompt_ = false;
    bInfoMode = false;
}

void DownloadStatusWindow::setCaption(const std::string& text) {
    setWindowTitle(qs(text));
}
void DownloadStatusWindow::setTitle(const std::string& text) {
    lblTitle->setText(qs(text));
}
void DownloadStatusWindow::setSubtitle(const std::string& text) {
    lblSubtitle->setText(qs(text));
}
void DownloadStatusWindow::setFileName(const std::string& text) {
    lblName->setText(qs(text));
}
void DownloadStatusWindow::setSpeedText(const std::string& text) {
    lblSpeed->setText(qs(text));
}
void DownloadStatusWindow::setProgressValue(int thousandths) {
    pbFile->setValue(thousandths);
}
void DownloadStatusWindow::setCancelCaption(const std::string& text) {
    cmdCancel->setText(qs(text));
}

void DownloadStatusWindow::setProgressText(const std::string& text) {
    const QString shown = qs(text);
    // An unchanged text is not set again, so a repeated refresh does not update the label.
    if (lblProgress->text() != shown) {
        lblProgress->setText(shown);
    }
}

void DownloadStatusWindow::setFileButtonsEnabled(bool enabled) {
    cmdOpen->setEnabled(enabled);
    cmdFolder->setEnabled(enabled);
}

void DownloadStatusWindow::setRefreshTimer(bool on) {
    if (on) {
        timRefresh->start();
    } else {
        timRefresh->stop();
    }
}

void DownloadStatusWindow::showStatus(bool infoMode) {
    guarded(state_.log, "showStatus", [&] {
        // In info mode the button reads Hide, and closing only hides the window.
        bInfoMode = infoMode;
        cmdCancel->setText(infoMode ? QStringLiteral("&Hide") : QStringLiteral("&Cancel"));
        show();
        bringToFront();
        update();
    });
}

void DownloadStatusWindow::bringToFront() {
    const auto toFront = [this] {
        raise();
        activateWindow();
    };
    // The window is raised now and again once queued events are handled; the second raise is
    // skipped if the window was hidden meanwhile.
    toFront();
    QTimer::singleShot(0, this, [this, toFront] {
        if (isVisible()) {
            toFront();
        }
    });
}

void DownloadStatusWindow::showSpeed() {
    skipFailure([&] {
        // A download already released gives speed -1, as does a negative speed from fileSpeed;
        // both leave the label empty.
        const std::shared_ptr<cDownload> download = Download.lock();
        const int64_t speed = download ? download->fileSpeed() : -1;
        lblSpeed->setText(speed < 0 ? QString() : qs(getSize(speed, 1, 1000) + "/sec"));
    });
}

void DownloadStatusWindow::cmdOpen_Click() {
    if (const std::shared_ptr<cDownload> download = Download.lock()) {
        download->openFile();
    }
}

void DownloadStatusWindow::cmdFolder_Click() {
    if (const std::shared_ptr<cDownload> download = Download.lock()) {
        download->openFolder();
    }
}

void DownloadStatusWindow::cmdCancel_Click() {
    // The answer of closeQuery is not needed here; a refused cancel simply leaves the window open.
    closeQuery();
}

bool DownloadStatusWindow::closeQuery() {
    return guarded(state_.log, "closeQuery", false, [&] {
        // Info mode only hides; false tells callers the window is not unloaded.
        if (bInfoMode) {
            hide();
            return false;
        }
        // Held for the whole step: removing it from `downloads` may drop the last owner.
        const std::shared_ptr<cDownload> download = Download.lock();
        // A download that stopped on its own keeps its row, with its reason,
        // for a Resume: closing its window asks nothing and drops nothing.
        const bool stoppedBefore = download && download->stage() == Stage::Stopped;
        if (download && !download->phase().ended()) {
            // A download still running is cancelled first. If Cancel refuses, nothing else happens
            // and the window stays.
            if (!download->Cancel()) {
                return false;
            }
            cmdCancel->setEnabled(false);
        }
        if (state_.ShowDLWindow && download && !stoppedBefore) {
            // The entry is removed only when the key still maps to this same download object, so a
            // newer download listed under the same key is left alone.
            const std::shared_ptr<cDownload>* listed = state_.downloads.find(download->Key);
            if (listed && *listed == download) {
                state_.downloads.remove(download->Key);
            }
        }
        timRefresh->stop();
        showPrompt_ = false;
        hide();
        return true;
    });
}

bool DownloadStatusWindow::mayUnload() {
    return guarded(state_.log, "Form_Unload", true, [&] {
        // While the program is closing, or when the window neither prompts nor is in info mode,
        // unloading goes ahead without closeQuery.
        if (!state_.closing && (showPrompt_ || bInfoMode)) {
            return closeQuery();
        }
        return true;
    });
}

// The window is only hidden and reset, not deleted, so the same window can be shown again.
void DownloadStatusWindow::unload() {
    if (mayUnload()) {
        hide();
        resetToDesign();
    }
}

void DownloadStatusWindow::closeEvent(QCloseEvent* event) {
    if (!mayUnload()) {
        // Ignoring the event keeps the window open, as when a cancel was refused.
        event->ignore();
        return;
    }
    event->accept();
    // An accepted close hides the window; resetting makes it ready to be shown again.
    resetToDesign();
}

std::shared_ptr<DownloadWindow> newDownloadStatusWindow(
    AppState& state, const std::shared_ptr<cDownload>& download) {
    // Core code may drop the record inside one of the window's own handlers.
    auto* window = new DownloadStatusWindow(state, download);
    // The deleter defers deletion with deleteLater, so a handler of this window that drops the
    // last owner still finishes before the window is destroyed.
    return std::shared_ptr<DownloadWindow>(window,
                                           [window](DownloadWindow*) { window->deleteLater(); });
}

}  // namespace tornel::ui
