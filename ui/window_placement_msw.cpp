/*
 * Brings a grown window inside the work area by moving it directly.
 */
#include "ui/window_placement.h"

namespace quillmark::ui {

bool PlaceGrownWindow(wxTopLevelWindow& window, const wxRect& grown, const wxRect& workArea) {
    const wxRect inside = KeepInside(grown, workArea);
    if (inside.GetPosition() != grown.GetPosition()) window.Move(inside.GetPosition());
    // False even after a move, as the window is not placed anew.
    return false;
}

}  // namespace quillmark::ui
