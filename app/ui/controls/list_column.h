#pragma once

#include "ui/form/twips.h"

#include <QString>

namespace tornel::ui {

// One column of a report-style list: its header, its width as designed,
// and what it holds. A column of values (a status, a size, a speed) shows
// them whole before any header shows; the names the user reads (files)
// keep their design share before a header grows, and are cut in the
// middle so that their ends show; a peer's name, often the same in every
// row, gives way before them.
struct ListColumn {
    enum class Holds { Names, PeerNames, Values };

    QString header;
    Twips design = 0;
    Holds holds = Holds::Names;
    // The widest value the column usually holds, for values that change
    // on every refresh: where there is room the column is that wide from
    // the start, so it stands still as they change. Empty where the values
    // are words.
    QString usualWidest = {};
};

}  // namespace tornel::ui
