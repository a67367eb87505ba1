#include "ui/system_menu.h"

namespace quillmark::ui {

// The window manager owns the window menu here; programs cannot add to it.
wxMenu* AppendToSystemMenu(wxTopLevelWindow&, const std::vector<MenuCommand>&, int, const wxString&) {
    return nullptr;
}

}  // namespace quillmark::ui
