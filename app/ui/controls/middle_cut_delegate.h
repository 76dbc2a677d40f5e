#pragma once

#include <QStyledItemDelegate>

namespace tornel::ui {

// Draws the cells of a column of names cut in the middle where they do not
// fit, so that both the start and the end of a name show: "concert-reco…
// (2).mkv" tells two copies of one recording apart.
class MiddleCutDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

}  // namespace tornel::ui
