// What the toolkit's own folder picker shows, on GTK.
#pragma once

#include <wx/string.h>

namespace quillmark::ui {

// The picker's title: the system's words for choosing a folder, in the user's
// language where the system has them.
wxString FolderPickerTitle();

}  // namespace quillmark::ui
