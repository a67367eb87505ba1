// The window's own items of its system menu, where the platform lets a program have
// them.
#pragma once

#include <wx/menu.h>
#include <wx/toplevel.h>

#include <vector>

namespace quillmark::ui {

// A command of the window's own; its number has its low four bits zero, as
// system-command numbers require.
struct MenuCommand {
    int command;
    wxString text;
};

// Appends to the window's system menu a separator and the commands, then a separator
// and the About item, so that the menu ends with the About item. On Windows the About
// item's text is the program's string resource, and `aboutText` the same words for
// the platforms that keep no string resources. The system menu, or nullptr where the
// platform gives programs no access to it; the items then belong in the window's
// context menu.
wxMenu* AppendToSystemMenu(wxTopLevelWindow& window, const std::vector<MenuCommand>& commands, int aboutCommand,
                           const wxString& aboutText);

}  // namespace quillmark::ui
