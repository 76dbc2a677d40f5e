#include "ui/controls/column_widths.h"

#include <gtest/gtest.h>

#include <numeric>

namespace tornel::ui {
namespace {

int sum(const std::vector<int>& widths) {
    return std::accumulate(widths.begin(), widths.end(), 0);
}

// Needs shaped like a downloads list's: names, a status, a progress of
// "45%" under "Progress", "15 KB" that usually grows to "1023.9 MB", a
// speed, a peer's name ({value, start, header, design, longest, usual}).
const std::vector<ColumnNeed> kTransfers{{60, 110, 60, 213, 300},  {130, 130, 60, 80, 130},
                                         {40, 40, 70, 67, 70, 50}, {55, 55, 45, 67, 55, 80},
                                         {75, 75, 55, 67, 75, 80}, {50, 90, 50, 67, 180}};

TEST(FitColumns, RoomGoesToValuesNameStartsHeadersDesignWidthsLongestTextsThenUsualWidths) {
    struct Case {
        const char* name;
        int room;
        std::vector<ColumnNeed> columns;
        std::vector<int> expected;
    };
    const std::vector<Case> cases{
        {"room for every text: the names take the rest",
         1000,
         {{40, 40, 40, 200, 300}, {100, 100, 60, 80, 100}, {30, 30, 60, 60, 60}},
         {840, 100, 60}},
        {"values whole before a header",
         170,
         {{40, 40, 40, 200, 300}, {100, 100, 60, 80, 100}, {30, 30, 60, 60, 60}},
         {40, 100, 30}},
        {"the start of the names before a header",
         140,
         {{40, 100, 40, 200, 300}, {30, 30, 60, 60, 60}},
         {100, 40}},
        {"headers share what the values leave",
         185,
         {{40, 40, 40, 200, 300}, {100, 100, 60, 80, 100}, {30, 30, 60, 60, 60}},
         {40, 100, 45}},
        {"not even the values: they give way alike",
         85,
         {{40, 40, 40, 200, 300}, {100, 100, 60, 80, 100}, {30, 30, 60, 60, 60}},
         {20, 50, 15}},
        {"the names lend what they do not use to a cut column",
         400,
         {{40, 40, 40, 200, 120}, {50, 50, 50, 60, 300}},
         {120, 280}},
        {"design widths before the longest texts",
         320,
         {{40, 40, 40, 200, 300}, {50, 50, 50, 60, 300}, {30, 30, 30, 60, 60}},
         {200, 60, 60}},
        {"then the cut columns share by what they lack",
         330,
         {{40, 40, 40, 200, 300}, {50, 50, 50, 60, 300}, {30, 30, 30, 60, 60}},
         {203, 67, 60}},
        {"usual widths only once every text is whole",
         140,
         {{40, 40, 40, 200, 100}, {30, 30, 30, 30, 30, 60}},
         {100, 40}},
        {"then the names take the rest",
         200,
         {{40, 40, 40, 200, 100}, {30, 30, 30, 30, 30, 60}},
         {140, 60}},
        {"a single column takes the room", 300, {{10, 10, 20, 30, 40}}, {300}},
        {"no room at all", 0, {{10, 10, 10, 10, 100}, {10, 10, 10, 10, 100}}, {0, 0}},
        {"a negative room counts as none", -20, {{10, 10, 10, 10, 100}}, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> widths = fitColumns(c.room, c.columns);
        EXPECT_EQ(widths, c.expected);
        EXPECT_EQ(sum(widths), std::max(0, c.room));
    }
}

TEST(FitColumns, NoColumnIsCutWhileAnotherHasWidthItsTextsDoNotUse) {
    for (int room = 0; room <= 1500; ++room) {
        const std::vector<int> widths = fitColumns(room, kTransfers);
        ASSERT_EQ(sum(widths), room);
        bool someCut = false;
        for (size_t column = 0; column < widths.size(); ++column) {
            someCut = someCut || widths[column] < kTransfers[column].longest;
        }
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

TEST(FitColumns, ValuesShowWholeBeforeAnyHeaderAndNoColumnNarrowsAsTheRoomGrows) {
    std::vector<int> previous = fitColumns(0, kTransfers);
    for (int room = 1; room <= 1500; ++room) {
        const std::vector<int> widths = fitColumns(room, kTransfers);
        bool valuesWhole = true;
        bool someHeaderWhole = false;
        for (size_t column = 0; column < widths.size(); ++column) {
            // Column 0 may give back a pixel a shared round left it in rounding.
            const int slack = column == 0 ? int(widths.size()) : 0;
            ASSERT_GE(widths[column] + slack, previous[column])
                << "room " << room << " column " << column;
            valuesWhole = valuesWhole && widths[column] >= kTransfers[column].value;
            someHeaderWhole =
                someHeaderWhole || (kTransfers[column].header > kTransfers[column].value &&
                                    widths[column] >= kTransfers[column].header);
        }
        ASSERT_TRUE(valuesWhole || !someHeaderWhole) << "room " << room;
        previous = widths;
    }
}

}  // namespace
}  // namespace tornel::ui
