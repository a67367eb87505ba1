// The folder listing: the plain files of one folder, in the order the directory search gives.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quillmark {

// File names without folder, in directory-search order. Rebuilt whole by each listing.
using FileNameList = std::vector<std::u16string>;

// The folder path of a chosen folder: its path followed by one separator, appended
// whatever the path ends with (so a root "/" gives "//"). A file's full path is the
// folder path followed directly by its name.
std::u16string FolderPathFrom(std::u16string_view chosenFolder);

// Empties list and fills it with the name of every entry of the folder that is not
// a directory (hidden files included; ".", "..", folders and links to folders
// skipped), in the order in which Windows lists a folder (platform::
// kListingInNameOrder). Returns the count; a folder that cannot be read gives 0. It is the
// listing for a pass: a rename that a kill cut short in the folder is mended
// first (platform::Leftovers::mend), and its file listed under the name it gets.
std::int32_t ListFolderFiles(std::u16string_view folderPath, FileNameList& list);

}  // namespace quillmark
