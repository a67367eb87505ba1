// The order in which the file list shows names: the user's locale collation.
#pragma once

#include <cstdint>
#include <vector>

#include "pass/listing.h"

namespace quillmark::ui {

// Indexes into names, in the order of the current locale's collation (LC_COLLATE),
// ties broken by the names' code units so that the order is always the same.
// Each name's collation key is computed once; only the lead of each key is kept
// for the sort (see CollationKeyMaker::LeadLength), and the full keys of names
// whose leads are alike are made again for those names alone.
// Each name is shown, and collated, as platform::DecodeName spells it.
std::vector<std::uint32_t> CollationOrder(const PassNames& names);

}  // namespace quillmark::ui
