#include "ui/system_menu.h"

#include <windows.h>

#include "ui/control_ids.h"

namespace quillmark::ui {

// The About item's text is the string IDS_ABOUTBOX of the executable's resources,
// the one place it is kept; without that string the About item is left out. Items
// of the system menu reach the window as menu events with their own id.
wxMenu* AppendToSystemMenu(wxTopLevelWindow& window, const std::vector<MenuCommand>& commands, int aboutCommand,
                           const wxString&) {
    wxMenu* menu = window.MSWGetSystemMenu();
    if (menu == nullptr) return nullptr;
    if (!commands.empty()) {
        menu->AppendSeparator();
        for (const MenuCommand& item : commands) menu->Append(item.command, item.text);
    }
    const wchar_t* text = nullptr;
    // With no buffer, the string is handed back in place, without a copy.
    const int length = LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) return menu;
    menu->AppendSeparator();
    menu->Append(aboutCommand, wxString(text, static_cast<std::size_t>(length)));
    return menu;
}

}  // namespace quillmark::ui
