/*
 * Decodes the PNG built into the program afresh on each call and turns it into a bitmap or a
 * bundle of icons in four sizes.
 */
#include "ui/app_icon.h"

#include <wx/image.h>
#include <wx/mstream.h>

#include "quillmark_icon_png.h"

namespace quillmark::ui {
namespace {

wxImage MainFrameImage() {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(kMainFramePng, sizeof(kMainFramePng));
    return wxImage(stream, wxBITMAP_TYPE_PNG);
}

}  // namespace

wxBitmap MainFrameBitmap() { return wxBitmap(MainFrameImage()); }

wxIconBundle MainFrameIcons() {
    wxIconBundle icons;
    const wxImage image = MainFrameImage();
    if (!image.IsOk()) return icons;
    for (int size : {16, 24, 32, 48}) {
        wxIcon icon;
        // At 48 the picture goes in unscaled, so it must itself be 48 pixels square.
        icon.CopyFromBitmap(wxBitmap(size == 48 ? image : image.Scale(size, size, wxIMAGE_QUALITY_HIGH)));
        icons.AddIcon(icon);
    }
    return icons;
}

}  // namespace quillmark::ui
