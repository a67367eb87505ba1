// The order in which the file list shows names: the user's locale collation.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/folder_listing.h"

namespace quillmark::ui {

// Indexes into names, in the order of the current locale's collation (LC_COLLATE),
// ties broken by the names' code units so that the order is always the same.
// Each name's collation key is computed once.
std::vector<std::uint32_t> CollationOrder(const FileNameList& names);

}  // namespace quillmark::ui
