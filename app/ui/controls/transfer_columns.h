#pragma once

#include "ui/controls/list_column.h"

#include <vector>

namespace tornel::ui {

// The columns of a downloads list ("File", "Status", "Progress", "Size",
// "Speed", "From") and of an uploads list (the same with "To").
const std::vector<ListColumn>& downloadColumns();
const std::vector<ListColumn>& uploadColumns();

}  // namespace tornel::ui
