/*
 * Splits a list's width among its columns in eight rounds of growing targets, so that pressing
 * needs are met before lesser ones. roundTargets gives each column its cumulative target for every
 * round. fitColumns fills the rounds in order, shares out the first round that does not fit, and
 * gives any remainder to the names.
 */
#include "ui/controls/column_widths.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <numeric>

namespace tornel::ui {

namespace {

using Kind = ColumnNeed::Kind;

// What a column asks for by the end of each round; each round keeps what
// the one before it asked for.
constexpr size_t kRounds = 8;
// A field that does not apply to the column's kind gives 0 in its round, which asks for nothing,
// since widths only grow. For example, a Names column with start 60, design 200, longest 150 and
// header 80 gets {0, 60, 150, 0, 150, 150, 150, 150}: its design counts only as far as its texts
// reach.
std::array<int, kRounds> roundTargets(const ColumnNeed& need) {
    const bool values = need.kind == Kind::Values;
    const bool names = need.kind == Kind::Names;
    const int longest = std::max(0, need.longest);
    const int shownDesign = std::min(need.design, longest);
    const int value = values ? std::max(0, need.value) : 0;
    const int nameStart = names ? std::max(0, need.start) : 0;
    const int nameDesign = names ? std::max(nameStart, shownDesign) : 0;
    const int peerStart = need.kind == Kind::PeerNames ? std::max(0, need.start) : 0;
    const int header = std::max({value, nameDesign, peerStart, need.header});
    const int design = std::max(header, shownDesign);
    const int whole = std::max(design, longest);
    const int usual = std::max(whole, need.usual);
    return {value, nameStart, nameDesign, peerStart, header, design, whole, usual};
}

}  // namespace

std::vector<int> fitColumns(int room, const std::vector<ColumnNeed>& columns) {
    room = std::max(0, room);
    // Always at least one width, so the leftover room has a place even with no columns.
    std::vector<int> widths(std::max<size_t>(1, columns.size()), 0);
    int left = room;
    for (size_t round = 0; round < kRounds && left > 0; ++round) {
        std::vector<int> lacking(columns.size(), 0);
        for (size_t column = 0; column < columns.size(); ++column) {
            lacking[column] = std::max(0, roundTargets(columns[column])[round] - widths[column]);
        }
        const int lackingSum = std::accumulate(lacking.begin(), lacking.end(), 0);
        // A round that fits is met whole and the next one starts. One that does not fit is shared
        // in proportion and ends the fitting; for example, lacking 60 and 90 with 100 left gives
        // 40 and 60.
        const bool fits = lackingSum <= left;
        for (size_t column = 0; column < columns.size(); ++column) {
            // The product is taken in 64 bits so it cannot overflow; each share rounds down.
            widths[column] +=
                fits ? lacking[column] : int(int64_t(lacking[column]) * left / lackingSum);
        }
        left = room - std::accumulate(widths.begin(), widths.end(), 0);
        if (!fits) {
            break;
        }
    }
    // The rest, and the pixels a shared round leaves in rounding, to the names.
    const auto names = std::find_if(columns.begin(), columns.end(), [](const ColumnNeed& need) {
        return need.kind == Kind::Names;
    });
    // With no names column, the remainder goes to column 0.
    widths[names == columns.end() ? 0 : size_t(names - columns.begin())] += left;
    return widths;
}

}  // namespace tornel::ui
