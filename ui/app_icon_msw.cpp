#include "ui/app_icon.h"

#include <windows.h>

#include "ui/control_ids.h"

namespace quillmark::ui {

// The icon group has one picture, 48 by 48; the system scales it to the size asked.
wxIconBundle MainFrameIcons() {
    wxIconBundle icons;
    for (int metric : {SM_CXICON, SM_CXSMICON}) icons.AddIcon(MainFrameIcon(GetSystemMetrics(metric)));
    return icons;
}

wxIcon MainFrameIcon(int size) {
    wxIcon icon;
    HICON handle = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME), IMAGE_ICON, size, size, LR_DEFAULTCOLOR));
    if (handle != nullptr) icon.CreateFromHICON(handle);
    return icon;
}

}  // namespace quillmark::ui
