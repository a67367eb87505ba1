// The system's folder picker.
#pragma once

#include <wx/window.h>

#include <string>

namespace quillmark::ui {

// Shows the picker modally over owner, with no title of the program's own (the
// system's words for choosing a folder) and no starting folder; the chosen
// folder's full file-system path, or empty when the user cancelled or chose
// something that is not a folder on disk.
std::u16string PickFolder(wxWindow* owner);

}  // namespace quillmark::ui
