// Keeps the window painted during a long pass while the user's input is dropped.
#pragma once

namespace quillmark::ui {

// Handles the events that are waiting: paints what needs painting and drops
// every mouse click, key press and other input, so that nothing the user did
// while a pass ran is delivered after it.
void RepaintDroppingInput();

}  // namespace quillmark::ui
