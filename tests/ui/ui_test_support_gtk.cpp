// What the window tests need of GTK itself.
#include <gtk/gtk.h>

#include "tests/ui/ui_test_support.h"

namespace quillmark::testing {

void FocusForTyping(wxWindow* window) {
    GtkWidget* top = window->GetParent() ? wxGetTopLevelParent(window)->GetHandle() : window->GetHandle();
    gdk_window_focus(gtk_widget_get_window(top), GDK_CURRENT_TIME);
    Pump(100);
    window->SetFocus();
    Pump(100);
}

wxString CaptureWindow(wxWindow* window, const wxString& fileWithoutExtension) {
    window->Raise();
    Pump(300);
    window->Update();
    // The picture is read back from the display, as a screenshot tool would.
    const wxRect rect = window->GetScreenRect();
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
