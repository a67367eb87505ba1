// The About item of the window's system menu, where the platform lets a program have one.
#pragma once

#include <wx/toplevel.h>

namespace quillmark::ui {

// Appends a separator and the item to the window's system menu. On Windows the
// item's text is the program's string resource, and `text` the same words for the
// platforms that keep no string resources. False where the platform gives programs
// no access to that menu; the item then belongs in the window's context menu.
bool AppendToSystemMenu(wxTopLevelWindow& window, int command, const wxString& text);

}  // namespace quillmark::ui
