#pragma once

#include "platform/files.h"

#include <vector>

namespace orv {

// Puts a folder level's entries in the order searches give them: by ASCII
// case-folded name, names that fold alike by their bytes.
void sortByFoldedName(std::vector<platform::FolderEntry>& entries);

}  // namespace orv
