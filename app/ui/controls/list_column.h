#pragma once

#include "ui/form/twips.h"

#include <QString>

namespace tornel::ui {

// One column of a report-style list: its header, its width as designed,
// and what it holds. A column of values (a status, a size, a speed) shows
// them whole before any header shows; a column of names is cut first.
struct ListColumn {
    enum class Holds { Names, Values };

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
