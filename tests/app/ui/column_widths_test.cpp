/*
 * Checks fitColumns, which splits a room of pixels among columns described by ColumnNeed entries.
 * It is tested against a table of traced cases and against two sweeps over every room from 0 to
 * 1500 on a downloads-list shape. The table fixes the order in which room is handed out: values
 * whole, then the names' start and design share, a peer name's start, headers, design widths,
 * longest texts, usual widths, and finally the rest to the names. The sweeps check three things:
 * every pixel is handed out, no column passes its longest text while another is cut, and a wider
 * room never narrows a column beyond a rounding slack on column 0.
 */
#include "ui/controls/column_widths.h"

#include <gtest/gtest.h>

#include <numeric>

namespace tornel::ui {
namespace {

// Totals the widths, so each test can check that fitColumns hands out exactly the room it was
// given.
int sum(const std::vector<int>& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0);
}

// One-letter aliases keep each need on one line; entries with six values leave the last field,
// usual, at its default.
constexpr ColumnNeed::Kind N = ColumnNeed::Kind::Names;
constexpr ColumnNeed::Kind P = ColumnNeed::Kind::PeerNames;
constexpr ColumnNeed::Kind V = ColumnNeed::Kind::Values;

// Needs shaped like a downloads list's: file names, a status, a progress of
// "45%" under "Progress", "15 KB" that usually grows to "1023.9 MB", a
// speed, a peer's name ({kind, value, start, header, design, longest, usual}).
const std::vector<ColumnNeed> kTransfers{{N, 0, 110, 60, 213, 300},  {V, 130, 0, 60, 80, 130},
                                         {V, 40, 0, 70, 67, 70, 50}, {V, 55, 0, 45, 67, 55, 80},
                                         {V, 75, 0, 55, 67, 75, 80}, {P, 0, 90, 50, 67, 180}};

TEST(FitColumns, RoomGoesToValuesNamesAndTheirDesignPeersHeadersDesignLongestThenUsual) {
    struct Case {
        const char* name;
        int room;
        std::vector<ColumnNeed> columns;
        std::vector<int> expected;
    };
    // Column 0 holds names (start 40, header 40, design 200, longest 300), and columns 1 and 2
    // hold values of 100 and 30. The second value's header of 60 is wider than that value, so that
    // header grows only after the names have their design share.
    const std::vector<ColumnNeed> nameStatusProgress{
        {N, 0, 40, 40, 200, 300}, {V, 100, 0, 60, 80, 100}, {V, 30, 0, 60, 60, 60}};
    const std::vector<ColumnNeed> namePeer{{N, 0, 40, 40, 200, 300}, {P, 0, 50, 45, 67, 180}};
    // Two traced cases. At room 85 the values (100 + 30 = 130) cannot both fit, so each shrinks in
    // proportion: 100 × 85 / 130 ≈ 65.4 and 30 × 85 / 130 ≈ 19.6 round down to 65 and 19, and
    // column 0 takes the one pixel left. At room 330 the ten pixels past the design widths (200 +
    // 60 + 60) go to the cut columns by what they lack, 100 and 240: about 2.9 and 7.1 round down
    // to 2 and 7, and column 0 takes the spare pixel, giving 203 and 67.
    const std::vector<Case> cases{
        {"room for every text: the names take the rest", 1000, nameStatusProgress, {840, 100, 60}},
        {"values whole before anything", 130, nameStatusProgress, {0, 100, 30}},
        {"then the start of the names", 170, nameStatusProgress, {40, 100, 30}},
        {"then the names' design share before a header", 185, nameStatusProgress, {55, 100, 30}},
        {"then the headers, then the longest texts", 400, nameStatusProgress, {240, 100, 60}},
        {"not even the values: they give way alike", 85, nameStatusProgress, {1, 65, 19}},
        {"a peer's name gives way before the names' design share", 90, namePeer, {90, 0}},
        {"a peer's name has its start before it grows", 260, namePeer, {200, 60}},
        {"the peer's name whole, the rest to the names", 600, namePeer, {420, 180}},
        {"a header only once the names have their design share",
         250,
         {{N, 0, 40, 40, 200, 300}, {V, 30, 0, 60, 60, 60}},
         {200, 50}},
        {"the names lend what they do not use to a cut column",
         400,
         {{N, 0, 40, 40, 200, 120}, {V, 50, 0, 50, 60, 300}},
         {120, 280}},
        {"design widths before the longest texts",
         320,
         {{N, 0, 40, 40, 200, 300}, {V, 50, 0, 50, 60, 300}, {V, 30, 0, 30, 60, 60}},
         {200, 60, 60}},
        {"then the cut columns share by what they lack",
         330,
         {{N, 0, 40, 40, 200, 300}, {V, 50, 0, 50, 60, 300}, {V, 30, 0, 30, 60, 60}},
         {203, 67, 60}},
        {"usual widths only once every text is whole",
         140,
         {{N, 0, 40, 40, 200, 100}, {V, 30, 0, 30, 30, 30, 60}},
         {100, 40}},
        {"then the names take the rest",
         200,
         {{N, 0, 40, 40, 200, 100}, {V, 30, 0, 30, 30, 30, 60}},
         {140, 60}},
        {"a single column takes the room", 300, {{N, 0, 10, 20, 30, 40}}, {300}},
        {"no room at all", 0, {{N, 0, 10, 10, 10, 100}, {V, 10, 0, 10, 10, 100}}, {0, 0}},
        {"a negative room counts as none", -20, {{N, 0, 10, 10, 10, 100}}, {0}},
    };
    // Besides the exact widths, every case must add up to the room, with a negative room clamped
    // to 0 as in the last case.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> widths = fitColumns(c.room, c.columns);
        EXPECT_EQ(widths, c.expected);
        EXPECT_EQ(sum(widths), std::max(0, c.room));
    }
}

// Sweeps every room up to 1500 over kTransfers. Once any column is below its longest text, no
// column may exceed its longest, so width is never left unused beside a cut text.
TEST(FitColumns, NoColumnIsCutWhileAnotherHasWidthItsTextsDoNotUse) {
    for (int room = 0; room <= 1500; ++room) {
        const std::vector<int> widths = fitColumns(room, kTransfers);
        ASSERT_EQ(sum(widths), room);
        bool someCut = false;
        for (size_t column = 0; column < widths.size(); ++column) {
            someCut = someCut || widths[column] < kTransfers[column].longest;
        }
        // A room where every text is whole places no limit, and the surplus may go past longest.
        if (!someCut) {
            continue;
        }
        for (size_t column = 0; column < widths.size(); ++column) {
            // Column 0 may hold the pixels a shared round leaves in rounding.
            const int slack = column == 0 ? int(widths.size()) : 0;
            ASSERT_LE(widths[column], kTransfers[column].longest + slack)
                << "room " << room << " column " << column;
        }
    }
}

// Sweeps the same rooms, comparing each result with the one for a room one pixel narrower.
TEST(FitColumns, ValuesWholeAndTheNamesDesignShareComeFirstAndNoColumnNarrowsAsTheRoomGrows) {
    // The names' share is their design width capped at their longest: min(213, 300) = 213 for
    // kTransfers.
    const int nameShare = std::min(kTransfers[0].design, kTransfers[0].longest);
    std::vector<int> previous = fitColumns(0, kTransfers);
    for (int room = 1; room <= 1500; ++room) {
        const std::vector<int> widths = fitColumns(room, kTransfers);
        // A peer's name or a header grows only once the names have their share.
        if (widths[5] > 0 || widths[2] > kTransfers[2].value) {
            ASSERT_GE(widths[0], nameShare) << "room " << room;
        }
        bool valuesWhole = true;
        bool someHeaderWhole = false;
        for (size_t column = 0; column < widths.size(); ++column) {
            // Column 0 may give back a pixel a shared round left it in rounding.
            const int slack = column == 0 ? int(widths.size()) : 0;
            // Growth must be monotonic; column 0 may drop by up to six pixels, one per column,
            // when the rounding of a shared round shifts.
            ASSERT_GE(widths[column] + slack, previous[column])
                << "room " << room << " column " << column;
            valuesWhole = valuesWhole && widths[column] >= kTransfers[column].value;
            // Only headers wider than their value count, because a narrower header is whole as
            // soon as its value is; in kTransfers these are columns 0, 2 and 5.
            someHeaderWhole =
                someHeaderWhole || (kTransfers[column].header > kTransfers[column].value &&
                                    widths[column] >= kTransfers[column].header);
        }
        // A header may be whole only while every value is whole, so values are never cut to make
        // room for a header.
        ASSERT_TRUE(valuesWhole || !someHeaderWhole) << "room " << room;
        previous = widths;
    }
}

}  // namespace
}  // namespace tornel::ui
