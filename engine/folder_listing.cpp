#include "engine/folder_listing.h"

#include <algorithm>

#include "platform/file_system.h"

namespace quillmark {

std::u16string FolderPathFrom(std::u16string_view chosenFolder) {
    std::u16string path(chosenFolder);
    path.append(platform::kFolderSeparator);
    return path;
}

std::int32_t ListFolderFiles(std::u16string_view folderPath, FileNameList& list) {
    list.clear();
    // A listing for a pass: what a rename cut short by a kill left is mended first.
    platform::ListFolderEntries(
        folderPath,
        [&list](std::u16string&& name, bool isDirectory, std::uint64_t) {
            if (!isDirectory) list.push_back(std::move(name));
        },
        platform::Leftovers::mend);
    if (platform::kListingInNameOrder) {
        std::sort(list.begin(), list.end(), [](const std::u16string& a, const std::u16string& b) {
            return platform::CompareInListingOrder(a, b) < 0;
        });
    }
    return static_cast<std::int32_t>(list.size());
}

}  // namespace quillmark
