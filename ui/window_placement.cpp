/*
 * Shifts a rectangle into an area, each axis separately, without resizing it.
 */
#include "ui/window_placement.h"

#include <algorithm>

namespace quillmark::ui {

wxRect KeepInside(wxRect window, const wxRect& workArea) {
    // GetRight() is the last pixel inside, hence + 1; max comes last so the left edge wins.
    window.x = std::max(std::min(window.x, workArea.GetRight() + 1 - window.width), workArea.x);
    window.y = std::max(std::min(window.y, workArea.GetBottom() + 1 - window.height), workArea.y);
    return window;
}

}  // namespace quillmark::ui
