// What the window tests need of GTK itself.
#include <gtk/gtk.h>

#include "tests/ui/ui_test_support.h"

// After the tests' headers: Xlib's macros (None, Bool) would break them.
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace quillmark::testing {

bool CanSimulateInput() {
#ifdef GDK_WINDOWING_X11
    return GDK_IS_X11_DISPLAY(gdk_display_get_default());
#else
    return false;
#endif
}

void ActivateForTyping(wxWindow* top) { gdk_window_focus(gtk_widget_get_window(top->GetHandle()), GDK_CURRENT_TIME); }

wxString SaveScreenArea(const wxRect& rect, const wxString& fileWithoutExtension) {
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.x, rect.y, rect.width, rect.height);
    if (picture == nullptr) return {};
    const wxString file = fileWithoutExtension + ".png";
    GError* error = nullptr;
    const bool saved = gdk_pixbuf_save(picture, file.utf8_str(), "png", &error, nullptr);
    if (error != nullptr) g_error_free(error);
    g_object_unref(picture);
    return saved ? file : wxString();
}

}  // namespace quillmark::testing
