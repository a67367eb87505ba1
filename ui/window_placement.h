// Keeping a window that has grown inside its display's work area, as far as the
// platform lets a program place its own windows.
#pragma once

#include <wx/gdicmn.h>
#include <wx/toplevel.h>

namespace quillmark::ui {

// The window's rectangle moved, as little as it takes, into the work area (its
// top-left corner first when it is larger).
wxRect KeepInside(wxRect window, const wxRect& workArea);

// After the window has grown to `grown` (its outer rectangle on the screen as the
// program knows it), brings it inside the work area: where the program places its
// windows it moves the window; where the compositor alone does (Wayland), it has the
// compositor place the window anew at its new size, as it places a new window, and
// says so: the window is then activated anew.
bool PlaceGrownWindow(wxTopLevelWindow& window, const wxRect& grown, const wxRect& workArea);

}  // namespace quillmark::ui
