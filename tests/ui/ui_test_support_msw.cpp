// What the window tests need of Windows itself.
#include <windows.h>

#include <wx/dcmemory.h>
#include <wx/dcscreen.h>

#include "tests/ui/ui_test_support.h"

namespace quillmark::testing {

void FocusForTyping(wxWindow* window) {
    HWND top = static_cast<HWND>(wxGetTopLevelParent(window)->GetHandle());
    SetForegroundWindow(top);
    Pump(100);
    window->SetFocus();
    Pump(100);
}

wxString CaptureWindow(wxWindow* window, const wxString& fileWithoutExtension) {
    window->Raise();
    Pump(300);
    window->Update();
    // The picture is read back from the screen, frame included, as a screenshot
    // tool would. The toolkit is built without PNG here: the picture is a BMP.
    const wxRect rect = window->GetScreenRect();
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
