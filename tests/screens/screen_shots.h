#pragma once

#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QString>
#include <QWidget>

#include <cstdio>
#include <optional>
#include <vector>

namespace tornel::screens {

// Saves pictures of windows and menus as PNG files into one folder.
class ScreenShots {
  public:
    explicit ScreenShots(const QString& folder) : folder_(folder) { QDir().mkpath(folder); }

    bool ok() const { return ok_; }

    void save(const QString& name, const QPixmap& picture) {
        const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
        if (picture.isNull() || !picture.save(path)) {
            std::fprintf(stderr, "could not save %s\n", qPrintable(path));
            ok_ = false;
            return;
        }
        std::printf("%s\n", qPrintable(path));
    }

    void window(const QString& name, QWidget& widget) { save(name, widget.grab()); }

    // The window with `menu` open over it, drawn where it pops up; the
    // menu alone is saved too.
    void windowWithMenu(const QString& name, QWidget& widget, QMenu& menu) {
        windowWithPopup(name, widget, menu);
        save(name + QStringLiteral("-menu"), menu.grab());
    }

    // The window with `popup` (a menu, a tool tip) drawn where it stands,
    // or at `at` inside the window when given.
    void windowWithPopup(const QString& name, QWidget& widget, QWidget& popup,
                         std::optional<QPoint> placed = std::nullopt) {
        const QPixmap window = widget.grab();
        const QPixmap over = popup.grab();
        const QPoint at = placed.value_or(popup.pos() - widget.pos());
        QRect bounds = QRect(QPoint(0, 0), window.size()).united(QRect(at, over.size()));
        QPixmap both(bounds.size());
        both.fill(Qt::white);
        QPainter painter(&both);
        painter.drawPixmap(-bounds.topLeft(), window);
        painter.drawPixmap(at - bounds.topLeft(), over);
        painter.end();
        save(name, both);
    }

    // The windows as they stand on the screen, each at its place, on one
    // picture over a desktop colour.
    void windowsAsPlaced(const QString& name, const std::vector<QWidget*>& windows) {
        QRect bounds;
        for (QWidget* window : windows) {
            bounds = bounds.united(window->geometry());
        }
        QPixmap screen(bounds.size());
        screen.fill(QColor(0x3a, 0x5f, 0x8a));
        QPainter painter(&screen);
        for (QWidget* window : windows) {
            painter.drawPixmap(window->geometry().topLeft() - bounds.topLeft(), window->grab());
        }
        painter.end();
        save(name, screen);
    }

  private:
    QString folder_;
    bool ok_ = true;
};

}  // namespace tornel::screens
