// What the Windows accessibility parts share about the file list.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

namespace quillmark::ui {

// Gives the list's own accessible object its name; false when the control is not
// a list with an object of its own.
bool NameListAccessible(wxWindow& control, const wxString& name);

}  // namespace quillmark::ui
