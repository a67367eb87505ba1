// The names of a folder's files as a pass lists them, spelled as the rules take them.
#pragma once

#include <string>
#include <vector>

#include "pass/listing.h"

namespace quillmark::testing {

// The files of the folder, in the order a pass takes them (a rename that a kill cut
// short mended first); empty when the folder cannot be read.
inline std::vector<std::u16string> ListedNames(const std::u16string& folderPath) {
    FolderListing listing;
    ListFolder(folderPath, listing, platform::Leftovers::mend);
    std::vector<std::u16string> names;
    listing.files.ForEach([&names](std::string_view name) { names.push_back(platform::DecodeName(name)); });
    return names;
}

}  // namespace quillmark::testing
