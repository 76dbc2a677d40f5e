/*
 * A tree widget used as a flat list whose rows are found by a string key, with column widths
 * refitted to the view as texts change. rows_ maps each key to its row, while the widget owns the
 * rows; the key and a tag sit in data roles of column 0. widestText_ caches each column's widest
 * text need. noteText updates it as cells change, and rowsChanged_ asks for a full measureRows
 * when the widest may have shrunk. Changes call fitSoon, which defers one refit to a zero-interval
 * timer. Resizes and font or style changes refit at once through fitColumnsToWidth, which passes
 * columnNeed for every column to fitColumns.
 */
#include "ui/controls/keyed_list_view.h"

#include "core/icons/file_icon.h"
#include "platform/runtime_error.h"
#include "ui/controls/column_widths.h"
#include "ui/controls/cut_text_tips.h"
#include "ui/controls/focus_mark.h"
#include "ui/controls/image_list.h"
#include "ui/controls/make_child.h"
#include "ui/controls/middle_cut_delegate.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QTreeWidgetItem>

#include <algorithm>
#include <memory>
#include <utility>

namespace tornel::ui {

namespace {

constexpr int kNameColumn = 0;
// Room around a column's text: the cell's margins, and air before the next.
constexpr int kColumnAir = 12;
// The characters of a name shown before any header is whole.
constexpr int kNameStart = 10;
// Between a row's icon and its name.
constexpr int kIconGap = 4;
// Both roles are stored on column 0 of a row.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kTagRole = Qt::UserRole + 1;

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QStringList headersOf(const std::vector<ListColumn>& columns) {
    QStringList headers;
    for (const ListColumn& column : columns) {
        headers << column.header;
    }
    return headers;
}

}  // namespace

KeyedListView::KeyedListView(QWidget* parent, const QString& name, ImageList& icons,
                             std::vector<ListColumn> columns)
    : TwipsControl<QTreeWidget>(parent, name),
      icons_(icons),
      columns_(std::move(columns)),
      widestText_(columns_.size(), 0) {
    setRootIsDecorated(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setTextElideMode(Qt::ElideRight);
    // No horizontal scroll bar: the columns are fitted to the visible width instead.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setColumnCount(int(columns_.size()));
    setHeaderLabels(headersOf(columns_));
    header()->setStretchLastSection(false);
    // Fixed sections with no stretch keep each width exactly as fitColumnsToWidth sets it.
    header()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setMinimumSectionSize(0);  // the widths are worked out to the pixel
    for (size_t column = 0; column < columns_.size(); ++column) {
        // Each Names column gets a MiddleCutDelegate of its own, a child of this view.
        if (columns_[column].holds == ListColumn::Holds::Names) {
            setItemDelegateForColumn(int(column), makeChild<MiddleCutDelegate>(this));
        }
    }
    offerCutTextsWhole(*this);
    useFocusMark(*this);
    // A zero-interval single-shot timer runs one refit when control returns to the event loop,
    // however many changes asked for it before then.
    fitTimer_.setSingleShot(true);
    fitTimer_.setInterval(0);
    QObject::connect(&fitTimer_, &QTimer::timeout, this, [this] { fitColumnsToWidth(); });
    // Gives the empty list its first widths.
    fitColumnsToWidth();
}

int KeyedListView::textNeed(int column, const QString& shown) const {
    // Empty text needs nothing, so an empty cell never widens its column.
    if (shown.isEmpty()) {
        return 0;
    }
    int need = fontMetrics().horizontalAdvance(shown) + kColumnAir;
    // The name column also holds the row icon. For example, text 80 pixels wide with a 16-pixel
    // icon needs 80 + 12 + 16 + 4 = 112.
    if (column == kNameColumn) {
        const QSize icon = iconSize().isValid() ? iconSize() : QSize(16, 16);
        need += icon.width() + kIconGap;
    }
    return need;
}

ColumnNeed KeyedListView::columnNeed(int column) const {
    const ListColumn& spec = columns_[size_t(column)];
    // The header's own margins, or the cells' air where that is more.
    const int header =
        std::max(this->header()->sectionSizeHint(column),
                 fontMetrics().horizontalAdvance(headerItem()->text(column)) + kColumnAir);
    const int widest = widestText_[size_t(column)];
    const int design = twipsToPixels(spec.design);
    // The longest need counts the header too, so the round that shows texts whole also shows the
    // header whole.
    const int longest = std::max(widest, header);
    using Kind = ColumnNeed::Kind;
    switch (spec.holds) {
        case ListColumn::Holds::Values:
            // Values ask for their widest text first, and their usual width is measured from the
            // column's usualWidest sample text.
            return {Kind::Values,
                    widest,
                    0,
                    header,
                    design,
                    longest,
                    textNeed(column, spec.usualWidest)};
        case ListColumn::Holds::Names:
        case ListColumn::Holds::PeerNames:
            break;
    }
    // Enough for ten characters, but never more than the widest text: a widest of 50 against an
    // 82-pixel sample gives 50.
    const int start = std::min(widest, textNeed(column, QString(kNameStart, QLatin1Char('x'))));
    const Kind kind = spec.holds == ListColumn::Holds::Names ? Kind::Names : Kind::PeerNames;
    return {kind, 0, start, header, design, longest, 0};
}

void KeyedListView::measureRows() {
    std::fill(widestText_.begin(), widestText_.end(), 0);
    for (int row = 0; row < topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = topLevelItem(row);
        for (int column = 0; column < columnCount(); ++column) {
            int& widest = widestText_[size_t(column)];
            widest = std::max(widest, textNeed(column, item->text(column)));
        }
    }
    // The cache now matches the rows.
    rowsChanged_ = false;
}

// Keeps widestText_ current without scanning the rows where it can. With the widest at 120, a text
// going from 120 to 90 marks a full remeasure, while one going from 100 to 90 changes nothing.
void KeyedListView::noteText(int column, const QString& was, const QString& shown) {
    int& widest = widestText_[size_t(column)];
    const int need = textNeed(column, shown);
    if (need > widest) {
        widest = need;
        fitSoon();
    } else if (need < widest && textNeed(column, was) >= widest) {
        // The widest text may be gone: the column may give its width back.
        rowsChanged_ = true;
        fitSoon();
    }
}

int KeyedListView::scrollBarRoom() const {
    // The width a vertical scroll bar takes, plus the style's spacing where the style frames only
    // the contents.
    const bool spaced =
        style()->styleHint(QStyle::SH_ScrollView_FrameOnlyAroundContents, nullptr, this);
    return verticalScrollBar()->sizeHint().width() +
           (spaced ? style()->pixelMetric(QStyle::PM_ScrollView_ScrollBarSpacing, nullptr, this)
                   : 0);
}

void KeyedListView::fitSoon() {
    fitTimer_.start();
}

void KeyedListView::fitColumnsToWidth() {
    // Stopping the timer cancels a pending deferred fit, since this one covers it.
    fitTimer_.stop();
    if (rowsChanged_) {
        measureRows();
    }
    // The room with a vertical scroll bar counted whether it shows or not:
    // columns then never move as rows come and go.
    const int room = maximumViewportSize().width() - scrollBarRoom();
    std::vector<ColumnNeed> needs;
    for (int column = 0; column < columnCount(); ++column) {
        needs.push_back(columnNeed(column));
    }
    // fitColumns returns at least one width, so widths.back() exists even with no columns.
    std::vector<int> widths = fitColumns(room, needs);
    // The last column takes the pixels a hidden scroll bar leaves, so every
    // other column starts at the same place with or without one.
    widths.back() += std::max(0, viewport()->width() - room);
    for (int column = 0; column < columnCount(); ++column) {
        setColumnWidth(column, widths[size_t(column)]);
    }
}

void KeyedListView::resizeEvent(QResizeEvent* event) {
    QTreeWidget::resizeEvent(event);
    // A resize refits at once rather than deferring, so the widths follow the new size.
    fitColumnsToWidth();
}

void KeyedListView::changeEvent(QEvent* event) {
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        // New font or style metrics make every measured width stale.
        rowsChanged_ = true;
        fitColumnsToWidth();
    }
}

bool KeyedListView::rowExists(const std::string& key) const {
    return rows_.contains(text(key));
}

QTreeWidgetItem* KeyedListView::row(const std::string& key) const {
    // An unknown key gives nullptr.
    return rows_.value(text(key), nullptr);
}

QTreeWidgetItem& KeyedListView::existingRow(const std::string& key) const {
    QTreeWidgetItem* found = row(key);
    // A missing key throws InvalidProcedureCall, and so does every accessor built on existingRow.
    if (!found) {
        throw platform::RuntimeError(platform::rt::InvalidProcedureCall);
    }
    return *found;
}

std::string KeyedListView::keyOf(const QTreeWidgetItem* row) {
    // A null row gives an empty key.
    return row ? row->data(0, kKeyRole).toString().toStdString() : std::string();
}

void KeyedListView::addRow(const std::string& key, const std::string& caption,
                           const std::string& iconPath, bool atTop) {
    // A duplicate key throws before anything is built, leaving the list as it was.
    if (rowExists(key)) {
        throw platform::RuntimeError(platform::rt::DuplicateKey);
    }
    auto item = std::make_unique<QTreeWidgetItem>(QStringList{text(caption)});
    item->setData(0, kKeyRole, text(key));
    // The icon is the one icons_ holds under the name getFileIcon gives for the path.
    item->setIcon(
        0,
        steadyIcon(icons_.picture(QString::fromStdString(tornel::getFileIcon(iconPath, icons_)))));
    QTreeWidgetItem* added = item.get();
    if (atTop) {
        // The widget takes ownership of the row; rows_ keeps only a pointer to it.
        insertTopLevelItem(0, item.release());
    } else {
        addTopLevelItem(item.release());
    }
    rows_.insert(text(key), added);
    // A new row had no earlier text, so it can only widen the name column.
    noteText(kNameColumn, QString(), added->text(kNameColumn));
}

std::string KeyedListView::cellText(const std::string& key, int column) const {
    return existingRow(key).text(column).toStdString();
}

void KeyedListView::setCellText(const std::string& key, int column, const std::string& value) {
    QTreeWidgetItem& item = existingRow(key);
    const QString was = item.text(column);
    item.setText(column, text(value));
    // widestText_ has one entry per column, so only cells of existing columns are noted.
    if (column >= 0 && column < columnCount()) {
        noteText(column, was, item.text(column));
    }
}

std::string KeyedListView::tag(const std::string& key) const {
    return existingRow(key).data(0, kTagRole).toString().toStdString();
}

void KeyedListView::setTag(const std::string& key, const std::string& value) {
    existingRow(key).setData(0, kTagRole, text(value));
}

void KeyedListView::removeRow(const std::string& key) {
    std::unique_ptr<QTreeWidgetItem> removed(&existingRow(key));  // leaves the list with it
    // A missing key has already thrown, before the item is deleted or the key dropped.
    rows_.remove(text(key));
    // The removed row may have held a column's widest text.
    rowsChanged_ = true;
    fitSoon();
}

void KeyedListView::clear() {
    // rows_ is emptied too, since the widget's clear deletes every row it points to.
    rows_.clear();
    QTreeWidget::clear();
    rowsChanged_ = true;
    fitSoon();
}

std::vector<std::string> KeyedListView::keys() const {
    std::vector<std::string> all;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        // Keys come in display order, read from each row's key role.
        all.push_back(keyOf(topLevelItem(i)));
    }
    return all;
}

std::vector<std::string> KeyedListView::selectedKeys() const {
    std::vector<std::string> selected;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        // Selected rows are taken in display order.
        if (topLevelItem(i)->isSelected()) {
            selected.push_back(keyOf(topLevelItem(i)));
        }
    }
    return selected;
}

}  // namespace tornel::ui
