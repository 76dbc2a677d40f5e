#pragma once

#include <vector>

namespace tornel::ui {

// What one column of a list asks for, in pixels, from the most pressing to
// the least.
struct ColumnNeed {
    // The values its rows hold (a status word, a size with its unit, a
    // speed) shown whole; for a column of names, as much of them as its
    // header.
    int value = 0;
    // For a column of names, their first characters, enough to tell them
    // apart.
    int start = 0;
    // Its header shown whole.
    int header = 0;
    // Its width as designed.
    int design = 0;
    // Every text it holds shown whole.
    int longest = 0;
    // For values that change on every refresh, the width they usually grow
    // to: given where there is room, so the column stands still as they
    // change.
    int usual = 0;
};

// The widths of a list's columns over `room` pixels, summing to it. The
// room goes to the columns in rounds: first their values, then the start
// of their names, then their headers, then their design widths as far as
// their texts use them, then their longest texts, then their usual widths;
// a round that does not fit is shared in proportion to what each column
// still lacks. What is left after the last round goes to column 0 (the
// names). So no column is cut while another has width its texts do not
// use, and no column narrows as the room grows.
std::vector<int> fitColumns(int room, const std::vector<ColumnNeed>& columns);

}  // namespace tornel::ui
