#pragma once

#include <vector>

namespace tornel::ui {

// What one column of a list asks for, in pixels, from the most pressing to
// the least.
struct ColumnNeed {
    // What the column holds decides when it is given room: values (a
    // status word, a size with its unit, a speed) show whole first; the
    // names the user reads (files) come next; a peer's name, often the same
    // in every row, gives way before them.
    enum class Kind { Values, Names, PeerNames };

    Kind kind = Kind::Values;
    // For a column of values, the values its rows hold, shown whole.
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
// room goes to the columns in rounds: first the values, then the start of
// the names, then the names' design widths as far as their texts use them,
// then the start of the peers' names, then the headers, then every design
// width as far as the texts use it, then the longest texts, then the usual
// widths; a round that does not fit is shared in proportion to what each
// column still lacks. What is left after the last round goes to the first
// column of names. So a file's name keeps its design share before a peer's
// name or a header grows, no column is cut while another has width its
// texts do not use, and no column narrows as the room grows.
std::vector<int> fitColumns(int room, const std::vector<ColumnNeed>& columns);

}  // namespace tornel::ui
