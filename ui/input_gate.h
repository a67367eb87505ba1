// Keeps the window painted during a long pass while the user's input is dropped,
// all but what asks the pass to stop.
#pragma once

class wxWindow;

namespace quillmark::ui {

// What the user asked for while a pass ran.
struct PassRequests {
    bool stop = false;   // a press of the stop button, or Esc
    bool close = false;  // the window's close box, or Alt+F4: the pass stops, then the window closes
};

// Handles the events that are waiting: paints what needs painting and drops
// every mouse click, key press and other input, so that nothing the user did
// while a pass ran is delivered after it.
void RepaintDroppingInput();

// The same during a pass of window, whose start button reads stop: a click on
// stopButton (or Enter or the space bar on it), Esc, and a close of the window are
// dropped too, but recorded in requests.
void RepaintDroppingInput(wxWindow& window, wxWindow& stopButton, PassRequests& requests);

}  // namespace quillmark::ui
