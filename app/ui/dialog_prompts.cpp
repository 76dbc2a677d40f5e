/*
 * Carries out DialogPrompts with Qt's standard dialogs, each parented to the active window. The
 * prompt enums are mapped onto Qt's buttons and icons, and the button pressed is mapped back onto
 * a PromptAnswer. File dialogs are made as children of that window and run window-modal through
 * chosenFile, which copes with the dialog being destroyed while it runs.
 */
#include "ui/dialog_prompts.h"

#include "orvdll/browse_folders.h"
#include "ui/controls/make_child.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPointer>

namespace tornel {
namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

QMessageBox::StandardButtons standardButtons(PromptButtons buttons) {
    switch (buttons) {
        case PromptButtons::Ok:
            return QMessageBox::Ok;
        case PromptButtons::OkCancel:
            return QMessageBox::Ok | QMessageBox::Cancel;
        case PromptButtons::YesNo:
            return QMessageBox::Yes | QMessageBox::No;
        case PromptButtons::YesNoCancel:
            return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    }
    // Reached only for a value outside the enum; falls back to a single Ok.
    return QMessageBox::Ok;
}

QMessageBox::Icon messageIcon(PromptIcon icon) {
    switch (icon) {
        case PromptIcon::None:
            return QMessageBox::NoIcon;
        case PromptIcon::Information:
            return QMessageBox::Information;
        case PromptIcon::Question:
            return QMessageBox::Question;
        case PromptIcon::Exclamation:
            return QMessageBox::Warning;
        case PromptIcon::Critical:
            return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

PromptAnswer answerOf(int button) {
    switch (button) {
        case QMessageBox::Ok:
            return PromptAnswer::Ok;
        case QMessageBox::Yes:
            return PromptAnswer::Yes;
        case QMessageBox::No:
            return PromptAnswer::No;
        // Any other button, Cancel included, counts as Cancel.
        default:
            return PromptAnswer::Cancel;
    }
}

// A file dialog that belongs to the active window. That window may close
// while the dialog waits, and take the dialog along.
QPointer<QFileDialog> fileDialog(const std::string& title) {
    return ui::makeChild<QFileDialog>(QApplication::activeWindow(), qt(title));
}

// Runs `dialog` blocking only the window it belongs to: the program's other
// windows (an access question, an incoming file) still take their clicks
// while the user looks for a file. The file chosen, or "" when cancelled or
// when the window closed meanwhile.
std::string chosenFile(QPointer<QFileDialog> dialog) {
    dialog->setObjectName(QStringLiteral("fileDialog"));
    dialog->setWindowModality(Qt::WindowModal);
    const int answer = dialog->exec();
    // The QPointer turns null if the dialog was deleted along with its window during exec, so
    // nothing more is read from it.
    if (dialog.isNull()) {
        return {};
    }
    const QStringList chosen = dialog->selectedFiles();
    // The dialog is a child of the window and would otherwise live as long as the window;
    // deleteLater frees it once the event loop runs again.
    dialog->deleteLater();
    // Only an accepted dialog with a selection gives a path, and the first selected file is the
    // one taken.
    if (answer != QDialog::Accepted || chosen.isEmpty()) {
        return {};
    }
    return chosen.constFirst().toStdString();
}

}  // namespace

PromptAnswer DialogPrompts::messageBox(const std::string& text, PromptButtons buttons,
                                       PromptIcon icon, const std::string& title) {
    // The text's carriage returns are line breaks; it is shown as plain text.
    QString shown = qt(text);
    // "\r\n" is replaced first so it becomes one break, not two: "a\r\nb" gives "a\nb", and a lone
    // "\r" then becomes "\n".
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    QMessageBox box(messageIcon(icon), qt(title), shown, standardButtons(buttons),
                    QApplication::activeWindow());
    // Plain text keeps any markup in the message from being rendered.
    box.setTextFormat(Qt::PlainText);
    return answerOf(box.exec());
}

std::string DialogPrompts::inputBox(const std::string& prompt, const std::string& title,
                                    const std::string& defaultText) {
    bool accepted = false;
    const QString text = QInputDialog::getText(QApplication::activeWindow(), qt(title), qt(prompt),
                                               QLineEdit::Normal, qt(defaultText), &accepted);
    // A cancelled prompt and an accepted empty text both give "".
    return accepted ? text.toStdString() : std::string();
}

std::string DialogPrompts::browseFolder(const std::string& title, const std::string& startFolder) {
    // Choosing a folder is handed to cBrowseFolders, with the active window as owner.
    return orv::cBrowseFolders().BrowseFolders(QApplication::activeWindow(), title, startFolder);
}

std::string DialogPrompts::openFileName(const std::string& title) {
    const QPointer<QFileDialog> dialog = fileDialog(title);
    // ExistingFile accepts only a file that is already there.
    dialog->setFileMode(QFileDialog::ExistingFile);
    return chosenFile(dialog);
}

std::string DialogPrompts::saveFileName(const std::string& title,
                                        const std::string& suggestedName) {
    const QPointer<QFileDialog> dialog = fileDialog(title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    // AnyFile allows a name that does not exist yet; selectFile fills in the suggested name.
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->selectFile(qt(suggestedName));
    return chosenFile(dialog);
}

void DialogPrompts::beep() {
    QApplication::beep();
}

}  // namespace tornel
