#include "ui/prompts/kept_in_sight.h"

#include "ui/controls/make_child.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace tornel::ui {

namespace {

// Watches the prompt's window state; owned by the prompt.
class KeptInSight : public QObject {
  public:
    explicit KeptInSight(QWidget* prompt) : QObject(prompt), prompt_(*prompt) {
        prompt->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &prompt_ && event->type() == QEvent::WindowStateChange &&
            prompt_.isMinimized()) {
            // Shown again once the change is done, not inside its handling.
            QTimer::singleShot(0, &prompt_, [prompt = QPointer<QWidget>(&prompt_)] {
                if (prompt && prompt->isVisible() && prompt->isMinimized()) {
                    prompt->showNormal();
                    prompt->raise();
                }
            });
        }
        return false;
    }

  private:
    QWidget& prompt_;
};

}  // namespace

void keepInSight(QWidget& prompt) {
    makeChild<KeptInSight>(&prompt);
}

}  // namespace tornel::ui
