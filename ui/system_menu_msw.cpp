#include "ui/system_menu.h"

#include <windows.h>

#include <wx/menu.h>

#include "ui/control_ids.h"

namespace quillmark::ui {

// The item's text is the string IDS_ABOUTBOX of the executable's resources, the one
// place it is kept; without that string the menu stays as it is. Items of the
// system menu reach the window as menu events with their own id.
bool AppendToSystemMenu(wxTopLevelWindow& window, int command, const wxString&) {
    wxMenu* menu = window.MSWGetSystemMenu();
    if (menu == nullptr) return false;
    const wchar_t* text = nullptr;
    // With no buffer, the string is handed back in place, without a copy.
    const int length = LoadStringW(GetModuleHandleW(nullptr), IDS_ABOUTBOX, reinterpret_cast<LPWSTR>(&text), 0);
    if (length <= 0 || text == nullptr) return true;
    menu->AppendSeparator();
    menu->Append(command, wxString(text, static_cast<std::size_t>(length)));
    return true;
}

}  // namespace quillmark::ui
