// The program's icon (IDR_MAINFRAME): built into the program on Linux, one of the
// executable's resources on Windows.
#pragma once

#include <wx/icon.h>
#include <wx/iconbndl.h>

namespace quillmark::ui {

// The window icons, for the caption and the taskbar.
wxIconBundle MainFrameIcons();
// The icon drawn at size by size pixels.
wxIcon MainFrameIcon(int size);

}  // namespace quillmark::ui
