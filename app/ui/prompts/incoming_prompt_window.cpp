/*
 * Shows an offered file and asks the user to accept it into the download folder, refuse it, or
 * save it under another name. The controls sit in nested layouts; the width is fixed at
 * construction, and the height is taken from the content in showPlaced. The core writes the info,
 * name and size texts; setFileName decides whether Accept can be used from the path acceptPath
 * gives. Every button, Esc and the frame's close end in decide(), which keeps only the first
 * answer in savePath_ (empty meaning refused), marks the decision, hides the window and calls
 * answered(). IncomingPromptWindows::newPrompt creates each prompt, and unload hides it and
 * deletes it from the event loop.
 */
#include "ui/prompts/incoming_prompt_window.h"

#include "core/log/guarded.h"
#include "core/push/push_offer.h"
#include "core/state/app_state.h"
#include "ui/form/fixed_frame.h"
#include "ui/prompts/frame_placement.h"
#include "ui/prompts/kept_in_sight.h"
#include "ui/prompts/prompt_placement.h"
#include "ui/skin/chat_skin.h"
#include "ui/skin/palette.h"
#include "ui/skin/skin.h"

#include <QCloseEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace tornel::ui {

namespace {

// The prompt's fixed client width; the name and info labels are kTextWidthPixels wide inside it.
constexpr int kWidthPixels = 380;
constexpr int kTextWidthPixels = 300;

// Plain text format keeps a name from the offer from ever being read as markup.
QLabel* plainLabel(QWidget* parent, const QString& name, const QString& text = {}) {
    auto* label = new QLabel(text, parent);  // owned by its parent
    label->setObjectName(name);
    label->setTextFormat(Qt::PlainText);
    return label;
}

// A line or box drawn in `colour`; the text of the controls inside keeps
// the text colour.
QFrame* frame(QWidget* parent, const QString& name, QFrame::Shape shape, const QColor& colour) {
    auto* line = new QFrame(parent);  // owned by its parent
    line->setObjectName(name);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    // A plain QFrame draws its line or box in its WindowText colour, so setting that colour
    // colours the line.
    QPalette colours = line->palette();
    colours.setColor(QPalette::WindowText, colour);
    line->setPalette(colours);
    return line;
}

// Labels inside a coloured frame inherit that frame's WindowText colour; this sets it back to the
// text colour.
void textColour(QLabel* label) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, palette::kText);
    label->setPalette(colours);
}

// Auto-default is off so that focus alone never makes a button the default; Accept is made the
// default in setFileName.
QPushButton* button(QWidget* parent, const QString& name, const QString& caption) {
    auto* control = new QPushButton(caption, parent);  // owned by its parent
    control->setObjectName(name);
    control->setAutoDefault(false);
    return control;
}

QFont bold(QFont font, int extraPoints = 0) {
    font.setBold(true);
    font.setPointSize(font.pointSize() + extraPoints);
    return font;
}

// Shows `text` in `label`, cut in the middle to `width` pixels; a cut text
// is offered whole as the label's tool tip.
void showCutInMiddle(QLabel& label, const QString& text, int width) {
    // elidedText returns the text unchanged when it fits, so the tool tip is set only when
    // something was cut.
    const QString shown = QFontMetrics(label.font()).elidedText(text, Qt::ElideMiddle, width);
    label.setText(shown);
    label.setToolTip(shown == text ? QString() : text);
}

}  // namespace

IncomingPromptWindow::IncomingPromptWindow(AppState& state)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint | kFixedFrameHints),
      Picture1(frame(this, QStringLiteral("Picture1"), QFrame::NoFrame, palette::kText)),
      Image1(plainLabel(Picture1, QStringLiteral("Image1"))),
      lblTitle(plainLabel(Picture1, QStringLiteral("lblTitle"), QStringLiteral("Incoming File"))),
      lblInfo(plainLabel(Picture1, QStringLiteral("lblInfo"), QStringLiteral("[Info]"))),
      Line1(frame(this, QStringLiteral("Line1"), QFrame::HLine, palette::kBodyEdge)),
      Shape1(frame(this, QStringLiteral("Shape1"), QFrame::Box, palette::kBodyEdge)),
      lblName(plainLabel(Shape1, QStringLiteral("lblName"), QStringLiteral("[Name]"))),
      lblSize(plainLabel(Shape1, QStringLiteral("lblSize"), QStringLiteral("Size: [Size]"))),
      Label1(plainLabel(this, QStringLiteral("Label1"),
                        QStringLiteral("Do you want to accept this file?"))),
      lblNoAccept(plainLabel(this, QStringLiteral("lblNoAccept"),
                             QStringLiteral("This file's name cannot be saved as it is: Accept "
                                            "is not available. Use Save to... to choose another "
                                            "name."))),
      Line2(frame(this, QStringLiteral("Line2"), QFrame::HLine, palette::kBodyEdge)),
      cmdAccept(button(this, QStringLiteral("cmdAccept"), QStringLiteral("&Accept"))),
      cmdRefuse(button(this, QStringLiteral("cmdRefuse"), QStringLiteral("&Refuse"))),
      cmdSaveTo(button(this, QStringLiteral("cmdSaveTo"), QStringLiteral("&Save to..."))),
      state_(state) {
    setObjectName(QStringLiteral("frmIncoming"));
    markAsPrompt(*this);
    keepInSight(*this);
    setWindowTitle(QStringLiteral("Incoming File"));
    setModal(false);

    // The white header background is painted only because the frame fills its background.
    Picture1->setAutoFillBackground(true);
    QPalette header = Picture1->palette();
    header.setColor(QPalette::Window, Qt::white);
    Picture1->setPalette(header);
    Image1->setPixmap(Skin::instance().picture(pictures::kIncomingHeader));
    Image1->setAlignment(Qt::AlignTop);
    lblTitle->setFont(bold(font(), 2));
    lblInfo->setWordWrap(true);
    // A fixed width makes the wrapped info text grow downward, not widen the prompt.
    lblInfo->setFixedWidth(kTextWidthPixels);
    auto* headerText = new QVBoxLayout;  // owned by the layout it joins
    headerText->setSpacing(3);
    headerText->addWidget(lblTitle);
    headerText->addWidget(lblInfo);
    auto* headerRow = new QHBoxLayout(Picture1);  // owned by Picture1
    headerRow->setContentsMargins(14, 12, 14, 12);
    headerRow->setSpacing(12);
    headerRow->addWidget(Image1);
    headerRow->addLayout(headerText, 1);

    // Shape1's WindowText is the edge colour, which its labels would otherwise inherit.
    for (QLabel* text : {lblName, lblSize}) {
        textColour(text);
    }
    lblNoAccept->setWordWrap(true);
    // Stays hidden until setFileName finds no usable path.
    lblNoAccept->hide();
    lblName->setFont(bold(font()));
    lblName->setFixedWidth(kTextWidthPixels);
    auto* details = new QVBoxLayout(Shape1);  // owned by Shape1
    details->setContentsMargins(12, 8, 12, 8);
    details->setSpacing(3);
    details->addWidget(lblName);
    details->addWidget(lblSize);

    auto* buttons = new QHBoxLayout;  // owned by the layout it joins
    buttons->addWidget(cmdSaveTo);
    buttons->addStretch(1);
    buttons->addWidget(cmdAccept);
    buttons->addWidget(cmdRefuse);

    auto* body = new QVBoxLayout;  // owned by the layout it joins
    body->setContentsMargins(14, 12, 14, 12);
    body->setSpacing(10);
    body->addWidget(Shape1);
    body->addWidget(Label1);
    body->addWidget(lblNoAccept);
    body->addWidget(Line2);
    body->addLayout(buttons);

    auto* whole = new QVBoxLayout(this);  // owned by the prompt
    whole->setContentsMargins(0, 0, 0, 0);
    whole->setSpacing(0);
    whole->addWidget(Picture1);
    whole->addWidget(Line1);
    whole->addLayout(body);
    // Only the width is fixed here; the height settles in showPlaced once the content is known.
    setFixedWidth(kWidthPixels);

    connect(cmdAccept, &QPushButton::clicked, this, &IncomingPromptWindow::cmdAccept_Click);
    connect(cmdRefuse, &QPushButton::clicked, this, &IncomingPromptWindow::cmdRefuse_Click);
    connect(cmdSaveTo, &QPushButton::clicked, this, &IncomingPromptWindow::cmdSaveTo_Click);
}

IncomingPromptWindow::~IncomingPromptWindow() = default;

// The cut width is about two lines of the 300-pixel label, less four average character widths.
// With an average of 7 pixels that is 600 − 28 = 572 pixels.
void IncomingPromptWindow::setInfo(const std::string& text) {
    // A name without blanks cannot wrap: it is cut in the middle instead.
    const QFontMetrics metrics(lblInfo->font());
    showCutInMiddle(*lblInfo, QString::fromStdString(text),
                    kTextWidthPixels * 2 - metrics.averageCharWidth() * 4);
}

void IncomingPromptWindow::setNameText(const std::string& text) {
    showCutInMiddle(*lblName, QString::fromStdString(text), kTextWidthPixels);
}

void IncomingPromptWindow::setSizeText(const std::string& text) {
    lblSize->setText(QString::fromStdString(text));
}

// Call this after state_.DownloadPath is set and before showPlaced. Showing lblNoAccept changes
// the height that showPlaced fixes.
void IncomingPromptWindow::setFileName(const std::string& name) {
    fileName_ = name;
    const bool usable = !acceptedPath().empty();
    cmdAccept->setEnabled(usable);
    cmdAccept->setDefault(usable);
    lblNoAccept->setVisible(!usable);
}

// adjustSize fits the height to the current content, including lblNoAccept when it is shown, and
// setFixedSize then keeps that size.
void IncomingPromptWindow::showPlaced() {
    adjustSize();
    setFixedSize(size());
    // Shown first, so that the frame is known and counts in the placement;
    // placed again when the frame comes later.
    show();
    FramePlacement::keep(*this, [this] { placeAbove(*this, screen, otherPromptFrames(*this)); });
    // Given after show(), so the prompt takes the keyboard once it is on screen.
    activateWindow();
}

void IncomingPromptWindow::unload() {
    // After an unload, a later click or close finds a decision and calls answered() no more.
    decision_ = true;
    hide();
    deleteLater();
}

std::string IncomingPromptWindow::acceptedPath() const {
    return acceptPath(state_.DownloadPath, fileName_);
}

// An empty path means the file was refused.
void IncomingPromptWindow::decide(std::string path) {
    if (decision_) {
        return;  // answered already: the offer reads one answer
    }
    hide();
    savePath_ = std::move(path);
    decision_ = true;
    answered();
}

void IncomingPromptWindow::cmdAccept_Click() {
    guarded(state_.log, "cmdAccept_Click", [&] {
        // The path is worked out again at click time. An empty one gives no answer, so the prompt
        // stays open.
        std::string path = acceptedPath();
        if (!path.empty()) {
            decide(std::move(path));
        }
    });
}

void IncomingPromptWindow::cmdRefuse_Click() {
    guarded(state_.log, "cmdRefuse_Click", [&] { decide(""); });
}

void IncomingPromptWindow::cmdSaveTo_Click() {
    guarded(state_.log, "cmdSaveTo_Click", [&] {
        // The save dialog starts at the accepted path, or at the download folder when there is
        // none. An empty result leaves the prompt open and undecided.
        const std::string preset = acceptedPath();
        const std::string chosen = state_.ui.prompts->saveFileName(
            "Save file to", preset.empty() ? state_.DownloadPath : preset);
        if (!chosen.empty()) {
            decide(chosen);
        }
    });
}

// Esc refuses instead of only hiding the prompt as QDialog would.
void IncomingPromptWindow::reject() {
    cmdRefuse_Click();
}

// A close by the frame refuses unless an answer was already given. The close is always accepted.
void IncomingPromptWindow::closeEvent(QCloseEvent* event) {
    if (!decision_) {
        cmdRefuse_Click();
    }
    event->accept();
}

WindowRef<IncomingPrompt> IncomingPromptWindows::newPrompt() {
    // A top-level prompt: it deletes itself once the offer's handler unloads it.
    auto* prompt = new IncomingPromptWindow(state_);
    return {prompt, prompt};
}

}  // namespace tornel::ui
