#include "ui/system_menu.h"

#include <wx/menu.h>

namespace quillmark::ui {

// Items of the system menu reach the window as menu events with their own id.
bool AppendToSystemMenu(wxTopLevelWindow& window, int command, const wxString& text) {
    wxMenu* menu = window.MSWGetSystemMenu();
    if (menu == nullptr || text.empty()) return false;
    menu->AppendSeparator();
    menu->Append(command, text);
    return true;
}

}  // namespace quillmark::ui
