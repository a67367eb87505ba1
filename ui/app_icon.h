// The program's icon (IDR_MAINFRAME), built into the program.
#pragma once

#include <wx/bitmap.h>
#include <wx/iconbndl.h>

namespace quillmark::ui {

// The 48 by 48 picture.
wxBitmap MainFrameBitmap();
// The window icons: the picture and smaller sizes made from it.
wxIconBundle MainFrameIcons();

}  // namespace quillmark::ui
