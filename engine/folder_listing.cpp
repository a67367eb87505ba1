#include "engine/folder_listing.h"

#include "platform/file_system.h"

namespace quillmark {

std::u16string FolderPathFrom(std::u16string_view chosenFolder) {
    std::u16string path(chosenFolder);
    path.append(platform::kFolderSeparator);
    return path;
}

std::int32_t ListFolderFiles(std::u16string_view folderPath, FileNameList& list) {
    list.clear();
    platform::SearchDirectory(folderPath, [&list](std::u16string&& name, bool isDirectory) {
        if (!isDirectory) list.push_back(std::move(name));
    });
    return static_cast<std::int32_t>(list.size());
}

}  // namespace quillmark
