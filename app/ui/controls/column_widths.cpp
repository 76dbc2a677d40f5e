#include "ui/controls/column_widths.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

namespace tornel::ui {

namespace {

// What a column asks for by the end of each round; each round keeps what
// the one before it asked for.
constexpr size_t kRounds = 6;
std::array<int, kRounds> roundTargets(const ColumnNeed& need) {
    const int value = std::max(0, need.value);
    const int start = std::max(value, need.start);
    const int header = std::max(start, need.header);
    const int longest = std::max(header, need.longest);
    const int design = std::max(header, std::min(need.design, longest));
    const int usual = std::max(longest, need.usual);
    return {value, start, header, design, longest, usual};
}

}  // namespace

std::vector<int> fitColumns(int room, const std::vector<ColumnNeed>& columns) {
    room = std::max(0, room);
    std::vector<int> widths(std::max<size_t>(1, columns.size()), 0);
    int left = room;
    for (size_t round = 0; round < kRounds && left > 0; ++round) {
        std::vector<int> lacking(columns.size(), 0);
        for (size_t column = 0; column < columns.size(); ++column) {
            lacking[column] = std::max(0, roundTargets(columns[column])[round] - widths[column]);
        }
        const int lackingSum = std::accumulate(lacking.begin(), lacking.end(), 0);
        const bool fits = lackingSum <= left;
        for (size_t column = 0; column < columns.size(); ++column) {
            widths[column] +=
                fits ? lacking[column] : int(int64_t(lacking[column]) * left / lackingSum);
        }
        left = room - std::accumulate(widths.begin(), widths.end(), 0);
        if (!fits) {
            break;
        }
    }
    // The rest, and the pixels a shared round leaves in rounding, to the names.
    widths.front() += left;
    return widths;
}

}  // namespace tornel::ui
