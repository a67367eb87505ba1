#include "ui/input_gate.h"

#include <windows.h>

namespace quillmark::ui {

void RepaintDroppingInput() {
    MSG message;
    // Input that waits in the queue is dropped: keys, mouse in the client area and
    // on the frame.
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {}
    while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {}
    while (PeekMessageW(&message, nullptr, WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK, PM_REMOVE)) {}
    // Bounded: a window that does not validate what it paints would post WM_PAINT forever.
    for (int i = 0; i < 100 && PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) {
        DispatchMessageW(&message);
    }
}

}  // namespace quillmark::ui
