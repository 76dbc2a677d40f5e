#pragma once

#include "core/interfaces/transfer_list.h"
#include "ui/controls/column_widths.h"
#include "ui/controls/list_column.h"
#include "ui/controls/twips_control.h"

#include <QHash>
#include <QTimer>
#include <QTreeWidget>

#include <string>
#include <vector>

namespace tornel::ui {

class ImageList;

// A report-style list whose rows are found by a text key: columns with
// headers, rows added on top or at the end with the small icon of a file type
// from the owner's image list, a Tag per row. The columns' widths follow
// the list's width and its rows' texts (see fitColumns): values show whole
// before headers, the names take their design share before a peer's name
// or a header grows, and lend what they do not use. They are worked out
// again when the list is resized, when rows come or go, when a text
// outgrows every other one of its column and when the widest is replaced;
// a value that changes within those widths moves nothing. Names are cut in
// the middle, other texts at their end; a cut text is offered whole as a
// tool tip.
class KeyedListView : public TwipsControl<QTreeWidget>, public TransferList {
  public:
    KeyedListView(QWidget* parent, const QString& name, ImageList& icons,
                  std::vector<ListColumn> columns);

    bool rowExists(const std::string& key) const override;
    void addRow(const std::string& key, const std::string& text, const std::string& iconPath,
                bool atTop) override;
    std::string cellText(const std::string& key, int column) const override;
    void setCellText(const std::string& key, int column, const std::string& text) override;
    std::string tag(const std::string& key) const override;
    void setTag(const std::string& key, const std::string& tag) override;
    void removeRow(const std::string& key) override;

    int rowCount() const { return topLevelItemCount(); }
    // Every row out, with its key.
    void clear();
    // The row `key`, or null.
    QTreeWidgetItem* row(const std::string& key) const;
    static std::string keyOf(const QTreeWidgetItem* row);
    // Every row's key, in list order.
    std::vector<std::string> keys() const;
    // The keys of the selected rows, in list order.
    std::vector<std::string> selectedKeys() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QTreeWidgetItem& existingRow(const std::string& key) const;
    // Sets the columns' widths for the list's present width and texts.
    void fitColumnsToWidth();
    // The width a vertical scroll bar takes from the rows when it shows.
    int scrollBarRoom() const;
    // Fits the columns once the present changes are done.
    void fitSoon();
    // What column `column` asks for.
    ColumnNeed columnNeed(int column) const;
    // The width that shows `text` whole in column `column`.
    int textNeed(int column, const QString& text) const;
    // Notes a text shown in column `column` in place of `was`; fits the
    // columns when it is wider than every other, or when it took the place
    // of the widest.
    void noteText(int column, const QString& was, const QString& text);
    // The widest texts of the rows, measured again.
    void measureRows();

    ImageList& icons_;
    const std::vector<ListColumn> columns_;
    QHash<QString, QTreeWidgetItem*> rows_;
    // Per column, the width that shows its rows' widest text whole;
    // measured again (rowsChanged_) after a row leaves.
    std::vector<int> widestText_;
    bool rowsChanged_ = false;
    QTimer fitTimer_;
};

}  // namespace tornel::ui
