#include "ui/input_gate.h"

#include <windows.h>
#include <wx/window.h>

namespace quillmark::ui {
namespace {

// Drops the input that waits in the queue (keys, mouse in the client area and on
// the frame) and paints; with a pass's window, takes down what the input asked of
// the pass first.
void HandleWaitingInput(HWND window, HWND stopButton, PassRequests* requests) {
    MSG message;
    while (PeekMessageW(&message, nullptr, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
        if (requests == nullptr) continue;
        const auto key = static_cast<UINT>(message.wParam);
        if (message.message == WM_KEYDOWN && key == VK_ESCAPE) requests->stop = true;
        if (message.message == WM_KEYDOWN && message.hwnd == stopButton && (key == VK_RETURN || key == VK_SPACE)) {
            requests->stop = true;
        }
        if (message.message == WM_SYSKEYDOWN && key == VK_F4) {
            requests->stop = true;
            requests->close = true;
        }
    }
    while (PeekMessageW(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        if (requests != nullptr && message.message == WM_LBUTTONUP && message.hwnd == stopButton) requests->stop = true;
    }
    while (PeekMessageW(&message, nullptr, WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK, PM_REMOVE)) {
        if (requests != nullptr && message.message == WM_NCLBUTTONDOWN && message.wParam == HTCLOSE &&
            message.hwnd == window) {
            requests->stop = true;
            requests->close = true;
        }
    }
    // Bounded: a window that does not validate what it paints would post WM_PAINT forever.
    for (int i = 0; i < 100 && PeekMessageW(&message, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE); ++i) {
        DispatchMessageW(&message);
    }
}

}  // namespace

void RepaintDroppingInput() { HandleWaitingInput(nullptr, nullptr, nullptr); }

void RepaintDroppingInput(wxWindow& window, wxWindow& stopButton, PassRequests& requests) {
    HandleWaitingInput(static_cast<HWND>(window.GetHandle()), static_cast<HWND>(stopButton.GetHandle()), &requests);
}

}  // namespace quillmark::ui
