/*
 * Sets each cell's text to be cut in the middle, after the base class has filled in the style
 * option.
 */
#include "ui/controls/middle_cut_delegate.h"

namespace tornel::ui {

void MiddleCutDelegate::initStyleOption(QStyleOptionViewItem* option,
                                        const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    option->textElideMode = Qt::ElideMiddle;
}

}  // namespace tornel::ui
