// Files and folders dropped on the main window: which folder a drop chooses, and
// the drop target that chooses it as the folder picker would.
#pragma once

#include <string>
#include <vector>

class CQuillmarkDlg;

namespace quillmark::ui {

// What a drop of these full paths chooses. A folder dropped alone is chosen
// itself; a file, or several items, choose the folder that holds them. Items
// from more than one folder choose nothing and are refused.
struct DropChoice {
    std::u16string folder;  // empty when the drop chooses nothing
    bool refused = false;   // the items come from more than one folder
};
DropChoice FolderForDrop(const std::vector<std::u16string>& paths);

// The text of the box that refuses items from more than one folder.
extern const wchar_t kDropFromSeveralFolders[];

// Makes the window and every control on it take dropped files and folders.
// A drop is taken only while the window takes input: not during a pass, not
// under a modal box.
void AcceptDroppedFolders(CQuillmarkDlg& window);

}  // namespace quillmark::ui
