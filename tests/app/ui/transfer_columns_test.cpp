/*
 * Checks that the downloads lists of the Transfers view and of the classic transfers window fit
 * their texts. Both lists are filled from the same download records, with a sender whose name is
 * long. Each Window pairs a list with a way to refill it while its update timer is stopped, so
 * rows change only when a test calls refresh. Static helpers find a cell by its text, tell whether
 * a column's header or any cell is cut, and measure a column's unused pixels. Every test runs once
 * for each of the two lists.
 */
#include "app/ui/download_records.h"
#include "support/download_phases.h"
#include "app/ui/window_fixture.h"
#include "core/state/download.h"
#include "ui/classic/classic_window_set.h"
#include "ui/classic/transfers_window.h"
#include "ui/controls/cut_text_tips.h"
#include "ui/controls/keyed_list_view.h"
#include "ui/views/transfers_view.h"

#include <QHeaderView>
#include <QScrollBar>

#include <functional>

namespace tornel::test {
namespace {

// The downloads lists of the Transfers view and of the classic transfers
// window, filled from real download records as the program fills them.
class TransferColumnsTest : public WindowTest {
  protected:
    TransferColumnsTest() {
        // Registers the long kPeer name under node id B0B0, the sender of every row added, so each
        // row's user column carries it.
        state.users.add(std::make_shared<cUser>(cUser{"B0B0", kPeer}), "B0B0");
    }

    // A list to look at, and how to refresh it.
    struct Window {
        const char* name;
        QWidget& window;
        ui::KeyedListView& list;
        // How the list is refilled: the view calls updateLists, and the classic window runs its
        // timer handler directly.
        std::function<void()> refresh;
    };

    Window transfersView() {
        ui::TransfersView& view = views.frmTrans();
        // With the timer stopped, rows change only when refresh is called.
        view.timUpdate->stop();
        views.Display(view);
        return {"the Transfers view", view, *view.lvDown, [&view] { view.updateLists(); }};
    }

    Window transfersWindow() {
        // The classic window is opened with NewUI off, the mode it belongs to.
        state.NewUI = false;
        classic.displayTransfersWindow();
        ui::TransfersWindow& window = *classic.frmTransfers();
        window.timUpdate->stop();
        return {"the transfers window", window, *window.lvDown,
                [&window] { window.timUpdate_Timer(); }};
    }

    // Each of the two, opened when called.
    std::vector<std::function<Window()>> bothWindows() {
        // Returned as openers, so each list is opened only when the loop reaches it.
        return {[this] { return transfersView(); }, [this] { return transfersWindow(); }};
    }

    std::shared_ptr<cDownload> addDownload(const std::string& key, const std::string& name,
                                           int32_t status, int64_t size) {
        auto dl = addDownloadRecord(state, folder, key, status);
        dl->remotePath = "\\Shared\\" + name;
        dl->lngSize = size;
        // Half of every size, so each row's progress reads 50%.
        dl->lngProgress = size / 2;
        dl->nodeID = "B0B0";
        return dl;
    }

    // A running download of 381.5 MB at 23.5 MB/s, one ended by its sender
    // and finished ones, each from a peer with a long name.
    void addRows() {
        const auto running = addDownload("run", "holiday-video.mkv", DL_Downloading, 400000000);
        // Bytes over speedWindow(state.Timeout) ms, scaled back to 23,500,000 bytes a second,
        // which shows as 23.5 MB/s; 400,000,000 bytes / 1,048,576 ≈ 381.5 MB.
        running->lngThisChunk = 23'500'000 * speedWindow(state.Timeout) / 1000;
        // Ended with the extended status "Cancelled by sender", which becomes the status text; 15
        // * 1024 bytes shows as 15 KB.
        test::putInPhase(*addDownload("cut", "report.pdf", DL_Downloading, 15 * 1024), DL_Cancelled,
                         "Cancelled by sender");
        addDownload("done", "notes.txt", DL_Complete, 2048);
        test::putInPhase(*addDownload("full", "album.flac", DL_Downloading, 4096), DL_Cancelled,
                         "Disk full");
    }

    // Scans row by row and returns the first cell whose text matches exactly. It returns an
    // invalid index when nothing matches, which the tests assert against.
    static QModelIndex cellOf(const ui::KeyedListView& list, const QString& text) {
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            for (int column = 0; column < list.columnCount(); ++column) {
                if (list.topLevelItem(row)->text(column) == text) {
                    return list.model()->index(row, column);
                }
            }
        }
        return {};
    }

    // Whether some text of column `column` (rows or header) is cut.
    static bool columnCut(const ui::KeyedListView& list, int column) {
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            // A column counts as cut if any row's text is cut, or if its header wants more room
            // than the column has.
            if (ui::isTextCut(list, list.model()->index(row, column))) {
                return true;
            }
        }
        return list.header()->sectionSizeHint(column) > list.columnWidth(column);
    }

    // Pixels of column `column` that neither its header nor any of its
    // texts use.
    static int spareWidth(const ui::KeyedListView& list, int column) {
        // The widest of the header hint and every cell hint; the result goes negative when content
        // is wider than the column.
        int used = list.header()->sectionSizeHint(column);
        for (int row = 0; row < list.topLevelItemCount(); ++row) {
            const QModelIndex index = list.model()->index(row, column);
            used = std::max(used, list.sizeHintForIndex(index).width());
        }
        return list.columnWidth(column) - used;
    }

    static constexpr const char* kPeer = "Bartholomew Fitzgerald";

    // Both are built on the fixture's state, so they show the same download records.
    ui::ViewSwitcher views{state, context, core};
    ui::ClassicWindowSet classic{state, context, core};
};

TEST_F(TransferColumnsTest, AtTheDefaultSizeStatusesSizesAndSpeedsShowWhole) {
    addRows();
    for (const auto& open : bothWindows()) {
        const Window window = open();
        SCOPED_TRACE(window.name);
        window.refresh();
        // Lets layout settle before any cell is measured.
        QApplication::processEvents();
        for (const char* text : {"Downloading", "381.5 MB", "23.5 MB/s", "Cancelled by sender",
                                 "Disk full", "15 KB", "Complete", "50%"}) {
            const QModelIndex cell = cellOf(window.list, QString::fromUtf8(text));
            ASSERT_TRUE(cell.isValid()) << text;
            EXPECT_FALSE(ui::isTextCut(window.list, cell)) << text;
        }
        // At the default size nothing needs sideways scrolling either.
        EXPECT_FALSE(window.list.horizontalScrollBar()->isVisible());
    }
}

TEST_F(TransferColumnsTest, AtALargeSizeNoColumnIsCutWhileAnotherHasSpareWidth) {
    addRows();
    for (const auto& open : bothWindows()) {
        const Window window = open();
        SCOPED_TRACE(window.name);
        window.refresh();
        // At 1100 pixels nothing may be cut. At 800, cutting is allowed only when no column is
        // left with more than 24 spare pixels.
        for (const int width : {1100, 800}) {
            window.window.resize(width, 760);
            QApplication::processEvents();
            SCOPED_TRACE(width);
            bool someCut = false;
            for (int column = 0; column < window.list.columnCount(); ++column) {
                // Once a cut is found, the remaining columns are not checked.
                someCut = someCut || columnCut(window.list, column);
            }
            EXPECT_TRUE(width < 1100 || !someCut) << "every text fits 1100 pixels";
            // Runs only when some column is cut, so a wide window with spare room passes.
            for (int column = 0; someCut && column < window.list.columnCount(); ++column) {
                // Air before the next column, and a pixel or two of rounding.
                EXPECT_LE(spareWidth(window.list, column), 24) << "column " << column;
            }
        }
        // Checked after the last resize to 800 pixels: the first cell holding the long peer name
        // still shows whole.
        EXPECT_FALSE(ui::isTextCut(window.list, cellOf(window.list, kPeer)));
    }
}

}  // namespace
}  // namespace tornel::test
