/*
 * Checks that names too long for their column show whole in a tool tip, and that short names show
 * none. It covers the explore, sharing and transfers views shown at their least size, where
 * ui::isTextCut must report the long names as cut. A tool tip is requested by sending a help event
 * to a view's viewport over an item's middle and reading QToolTip afterwards. A second test
 * destroys lists that offer these tips, with and without a tip showing, and then checks that a
 * list kept alive still shows its tips.
 */
#include "app/ui/window_fixture.h"
#include "support/wait.h"
#include "ui/controls/cut_text_tips.h"
#include "ui/views/explore_view.h"
#include "ui/views/sharing_view.h"
#include "ui/views/transfers_view.h"

#include <QHelpEvent>
#include <QListWidget>
#include <QPointer>
#include <QToolTip>

#include <gtest/gtest.h>

#include <memory>

namespace tornel::test {
namespace {

// Mixed scripts and a long tail make this name wider than the views' columns at their least size.
const std::string kLongName =
    "Ἀλέξανδρος Пётр Великий 東京の写真 — a folder with a name far too long for the tree.flac";

// The tool tip `view` shows for the item `index` when asked over its middle;
// empty when it shows none.
QString tipOver(QAbstractItemView& view, const QModelIndex& index) {
    // A tip still visible from an earlier call would otherwise be read as this item's answer, so
    // it is hidden first and waited out for up to 5000 ms.
    if (QToolTip::isVisible()) {
        QToolTip::hideText();
        EXPECT_TRUE(waitUntil([] { return !QToolTip::isVisible(); }, 5000));
    }
    const QPoint at = view.visualRect(index).center();
    // The help event carries both the viewport point and its global position.
    QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
    QApplication::sendEvent(view.viewport(), &help);
    return QToolTip::isVisible() ? QToolTip::text() : QString();
}

class CutNamesTest : public ViewTest {
  protected:
    // Every view at its least size, as a user who shrinks it sees it.
    void showSmallest(ui::ViewWindow& view) {
        views.Display(view);
        // Resizing to the minimum and letting events run makes the columns as narrow as a user can
        // make them.
        view.resize(view.minimumSize());
        QApplication::processEvents();
    }

    struct Named {
        const char* where;
        QAbstractItemView* view;
        QModelIndex longOne;
        QModelIndex shortOne;
    };

    // Builds a tree item's model index. A top-level item's row comes from the tree and a child's
    // row from its parent. The parent's index is built recursively in column 0, the column that
    // owns children in the model.
    static QModelIndex indexOf(QTreeWidget& tree, QTreeWidgetItem* item, int column = 0) {
        return tree.model()->index(
            tree.indexOfTopLevelItem(item) >= 0 ? tree.indexOfTopLevelItem(item)
                                                : item->parent()->indexOfChild(item),
            column, item->parent() ? indexOf(tree, item->parent()) : QModelIndex());
    }
    static QModelIndex indexOf(QListWidget& list, QListWidgetItem* item) {
        return list.model()->index(list.row(item), 0);
    }
};

TEST_F(CutNamesTest, ACutNameShowsWholeInItsToolTipAndAWholeNameHasNone) {
    const QString whole = QString::fromStdString(kLongName);
    const auto check = [&](const Named& c) {
        SCOPED_TRACE(c.where);
        ASSERT_TRUE(c.longOne.isValid() && c.shortOne.isValid());
        // The long item must lie inside the viewport, or the help event would land on empty space.
        ASSERT_TRUE(c.view->viewport()->rect().intersects(c.view->visualRect(c.longOne)));
        EXPECT_TRUE(ui::isTextCut(*c.view, c.longOne));
        EXPECT_EQ(tipOver(*c.view, c.longOne), whole);
        EXPECT_FALSE(ui::isTextCut(*c.view, c.shortOne));
        EXPECT_EQ(tipOver(*c.view, c.shortOne), QString());
    };

    ui::ExploreView& explore = this->explore();
    showSmallest(explore);
    ui::KeyedTree& users = *explore.tvLeft;
    ui::KeyedTree::Node* root = users.addNode(nullptr, QStringLiteral("r"), "Network", 5);
    ui::KeyedTree::Node* longUser = users.addNode(root, QStringLiteral("user_L"), kLongName, 4);
    ui::KeyedTree::Node* shortUser = users.addNode(root, QStringLiteral("user_S"), "Ann", 4);
    users.addNode(longUser, QStringLiteral("ph_L"), "Loading", 3);
    // The root is expanded so that both user nodes are visible rows.
    root->setExpanded(true);
    explore.lstFiles->addEntry(kLongName, QPixmap(16, 16), QStringLiteral("File"));
    explore.lstFiles->addEntry("a.txt", QPixmap(16, 16), QStringLiteral("File"));
    QApplication::processEvents();
    check({"explore tree", &users, indexOf(users, longUser), indexOf(users, shortUser)});
    check({"explore list", explore.lstFiles, indexOf(*explore.lstFiles, explore.lstFiles->item(0)),
           indexOf(*explore.lstFiles, explore.lstFiles->item(1))});

    ui::SharingView& sharing = this->sharing();
    showSmallest(sharing);
    QTreeWidget& folders = *sharing.tvLeft;
    auto* computer = new QTreeWidgetItem(&folders, QStringList{QStringLiteral("Computer")});
    // Four unchecked folders nest the long name deep, so its indentation narrows it further; the
    // short item to compare with is the top-level Computer.
    QTreeWidgetItem* parent = computer;
    for (const char* name : {"home", "Music", "Jazz", "Live"}) {
        parent = new QTreeWidgetItem(parent, QStringList{QString::fromUtf8(name)});
        parent->setCheckState(0, Qt::Unchecked);
    }
    auto* nested = new QTreeWidgetItem(parent, QStringList{whole});
    nested->setCheckState(0, Qt::Checked);
    folders.expandAll();
    sharing.lstFiles->addItem(whole);
    sharing.lstFiles->addItem(QStringLiteral("a.txt"));
    QApplication::processEvents();
    check({"sharing tree", &folders, indexOf(folders, nested), indexOf(folders, computer)});
    check({"sharing list", sharing.lstFiles, indexOf(*sharing.lstFiles, sharing.lstFiles->item(0)),
           indexOf(*sharing.lstFiles, sharing.lstFiles->item(1))});

    ui::TransfersView& transfers = this->transfers();
    showSmallest(transfers);
    transfers.lvDown->addRow("L", kLongName, "x.flac", false);
    transfers.lvDown->addRow("S", "a.txt", "a.txt", false);
    QApplication::processEvents();
    check({"transfers list", transfers.lvDown,
           indexOf(*transfers.lvDown, transfers.lvDown->row("L")),
           indexOf(*transfers.lvDown, transfers.lvDown->row("S"))});
}

// A list destroyed while its tool tip shows, or with tips still offered,
// leaves no filter that calls into it while it comes apart (a build with
// -fsanitize=undefined reports a call on a half-destroyed view otherwise).
TEST_F(CutNamesTest, ListsWithToolTipsAreDestroyedCleanly) {
    const QString whole = QString::fromStdString(kLongName);
    for (const bool tipShown : {false, true}) {
        SCOPED_TRACE(tipShown ? "tip shown" : "no tip");
        auto list = std::make_unique<QListWidget>();
        list->addItem(whole);
        ui::offerCutTextsWhole(*list);
        // At 80 × 60 pixels the long name is cut, so a tip is offered.
        list->resize(80, 60);
        list->show();
        QApplication::processEvents();
        const QModelIndex index = list->model()->index(0, 0);
        if (tipShown) {
            EXPECT_EQ(tipOver(*list, index), whole);
        }
        QPointer<QWidget> viewport = list->viewport();
        // Destroying the list must destroy its viewport with it; pending events are then
        // processed, so anything still queued for the destroyed view runs during the test.
        list.reset();
        EXPECT_TRUE(viewport.isNull());
        QApplication::processEvents();
    }
    // Its tips go on working over a list that was never destroyed.
    QListWidget kept;
    kept.addItem(whole);
    ui::offerCutTextsWhole(kept);
    kept.resize(80, 60);
    kept.show();
    QApplication::processEvents();
    EXPECT_EQ(tipOver(kept, kept.model()->index(0, 0)), whole);
}

}  // namespace
}  // namespace tornel::test
