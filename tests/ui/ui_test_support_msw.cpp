// What the window tests need of Windows itself.
#include <windows.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include "tests/ui/ui_test_support.h"

namespace quillmark::testing {

void ActivateForTyping(wxWindow* top) { SetForegroundWindow(static_cast<HWND>(top->GetHandle())); }

bool CanSimulateInput() { return true; }

// The toolkit is built without PNG here: the picture is a BMP.
wxString SaveScreenArea(const wxRect& rect, const wxString& fileWithoutExtension) {
    wxBitmap picture(rect.width, rect.height, 24);
    {
        wxScreenDC screen;
        wxMemoryDC memory(picture);
        memory.Blit(0, 0, rect.width, rect.height, &screen, rect.x, rect.y);
    }
    const wxString file = fileWithoutExtension + ".bmp";
    return picture.SaveFile(file, wxBITMAP_TYPE_BMP) ? file : wxString();
}

}  // namespace quillmark::testing
