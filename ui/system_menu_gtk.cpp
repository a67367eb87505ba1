#include "ui/system_menu.h"

namespace quillmark::ui {

// The window manager owns the window menu here; programs cannot add to it.
bool AppendToSystemMenu(wxTopLevelWindow&, int, const wxString&) { return false; }

}  // namespace quillmark::ui
