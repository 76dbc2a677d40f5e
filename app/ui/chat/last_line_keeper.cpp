#include "ui/chat/last_line_keeper.h"

#include "ui/controls/make_child.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>

namespace tornel::ui {

namespace {

// Follows whether the box shows its end, and brings the end back into view
// when the scroll range changes (new wrapping, a new height) while it did.
// A resize may come in steps (the width, then the height) between which the
// box re-wraps and moves its value to keep its top line: what counts is
// whether the end was in view before the first step.
//
// The box lays its lines out lazily: after a new width or a new line, the
// last lines are laid out while the scroll range is worked out, and the
// range stays short by the lines they gained until the next change. So once
// a resize or a new line is over, the last lines are laid out, the range is
// worked out again and the end is shown.
class LastLineKeeper : public QObject {
  public:
    explicit LastLineKeeper(QPlainTextEdit* conversation)
        : QObject(conversation), box_(*conversation), bar_(*conversation->verticalScrollBar()) {
        connect(&bar_, &QScrollBar::valueChanged, this, [this](int value) {
            if (!resizing_) {
                showsEnd_ = value >= bar_.maximum();
            }
        });
        // The range changes before the value is brought inside it: the box
        // showed its end when the value stood at the old end.
        connect(&bar_, &QScrollBar::rangeChanged, this, [this](int, int maximum) {
            if (showsEnd_) {
                bar_.setValue(maximum);
            }
        });
        connect(box_.document(), &QTextDocument::contentsChanged, this,
                &LastLineKeeper::settleLater);
        conversation->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == parent()) {
            resizing_ = true;
            settleLater();
        }
        return false;
    }

  private:
    void settleLater() {
        if (!settlePending_) {
            settlePending_ = true;
            QTimer::singleShot(0, this, &LastLineKeeper::settle);
        }
    }

    void settle() {
        settlePending_ = false;
        resizing_ = false;
        if (!showsEnd_) {
            return;
        }
        QAbstractTextDocumentLayout& layout = *box_.document()->documentLayout();
        layOutLastLines(layout);
        // The box works its scroll range out again when told of a new size.
        emit layout.documentSizeChanged(layout.documentSize());
        bar_.setValue(bar_.maximum());
    }

    // Lays out the blocks at the end, as many as fill the box.
    void layOutLastLines(QAbstractTextDocumentLayout& layout) {
        const qreal room = box_.viewport()->height();
        qreal filled = 0;
        for (QTextBlock block = box_.document()->lastBlock(); block.isValid() && filled <= room;
             block = block.previous()) {
            filled += layout.blockBoundingRect(block).height();
        }
    }

    QPlainTextEdit& box_;
    QScrollBar& bar_;
    bool showsEnd_ = true;
    bool resizing_ = false;
    bool settlePending_ = false;
};

}  // namespace

void keepLastLineInView(QPlainTextEdit& conversation) {
    makeChild<LastLineKeeper>(&conversation);
}

}  // namespace tornel::ui
