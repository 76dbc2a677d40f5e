/*
 * Creates the platform debug output window, fills it with sample protocol log text, and saves two
 * screenshots: one at its default size and one shrunk to its minimum size. The window's size is
 * then restored and the window hidden.
 */
#include "platform/debug_output.h"
#include "screens/screens.h"

#include <QApplication>
#include <QWidget>

namespace tornel::screens {

void debugWindowScreens(ScreenSet& set) {
    // The library's window as debug mode shows it, at its default size.
    const std::unique_ptr<platform::DebugOutput> window =
        platform::makeDebugOutput(platform::DebugWindowOptions{
            .title = "QEL - Debug Output",
            .settingsApp = "Vantrell QEL",
            .settingsSection = "debug",
            .defaultWidthTwips = 7200,
            .defaultHeightTwips = 8300,
            .maxTextLength = 32000,
        });
    window->show();
    window->setText("Entered QEL Debug Mode 12/11/2026 10:41:07");
    for (const char* line : {
             "QEL Version 2.1.246",
             "Local Address: 192.168.1.20\r\n",
             "<< OUTGOING <<<<<<<<<<\r\nINFO * QEL/2.1\r\nSource: 5E5E0C\r\nTTL: 5\r\nHops: 0\r\n",
             ">> INCOMING >>>>>>>>>>\r\nINFO * QEL/2.1\r\nSource: 0A1B2C\r\nTTL: 5\r\nHops: 1\r\n",
             "** PROCESS INFO",
             "Error -2147220991: Node not found [getNodeInfo] [NodeID: 0FF11E]",
         }) {
        // Each sample line is prefixed with CRLF so that it starts on its own line after the text
        // already shown.
        window->append(std::string("\r\n") + line);
    }
    // A second pass handles events posted while the first was processed, so the text is laid out
    // before the grab.
    QApplication::processEvents();
    QApplication::processEvents();
    // With no widget behind the output, no shots are taken.
    if (QWidget* widget = window->widget()) {
        set.shots.window(QStringLiteral("debug-window"), *widget);
        // The default size is kept so it can be restored after the smallest-size shot.
        const QSize design = widget->size();
        widget->resize(widget->minimumSize());
        QApplication::processEvents();
        set.shots.window(QStringLiteral("debug-window-smallest"), *widget);
        widget->resize(design);
        widget->hide();
    }
}

}  // namespace tornel::screens
