/*
 * Makes window icons from the PNG built into the program, decoding it once per call and scaling it
 * to each size asked for.
 */
#include "ui/app_icon.h"

#include <wx/bitmap.h>
#include <wx/image.h>
#include <wx/mstream.h>

#include "quillmark_icon_png.h"

namespace quillmark::ui {
namespace {

wxImage MainFrameImage() {
    // wxImage takes ownership of the handler, hence no delete.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG)) wxImage::AddHandler(new wxPNGHandler);
    wxMemoryInputStream stream(kMainFramePng, sizeof(kMainFramePng));
    return wxImage(stream, wxBITMAP_TYPE_PNG);
}

wxIcon IconOf(const wxImage& image, int size) {
    wxIcon icon;
    // A picture that failed to decode leaves the icon empty; one already size pixels wide is used
    // unscaled.
    if (image.IsOk()) {
        icon.CopyFromBitmap(
            wxBitmap(image.GetWidth() == size ? image : image.Scale(size, size, wxIMAGE_QUALITY_HIGH)));
    }
    return icon;
}

}  // namespace

wxIcon MainFrameIcon(int size) { return IconOf(MainFrameImage(), size); }

wxIconBundle MainFrameIcons() {
    wxIconBundle icons;
    const wxImage image = MainFrameImage();
    if (!image.IsOk()) return icons;
    for (int size : {16, 24, 32, 48}) icons.AddIcon(IconOf(image, size));
    return icons;
}

}  // namespace quillmark::ui
