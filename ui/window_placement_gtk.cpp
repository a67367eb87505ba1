#include <gtk/gtk.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif

#include "ui/window_placement.h"

namespace quillmark::ui {

bool PlaceGrownWindow(wxTopLevelWindow& window, const wxRect& grown, const wxRect& workArea) {
#ifdef GDK_WINDOWING_WAYLAND
    if (GDK_IS_WAYLAND_DISPLAY(gdk_display_get_default())) {
        // A Wayland client neither knows nor sets where its window stands, and a
        // compositor keeps the top-left corner of a window that grows, so that its
        // new part may run off the screen. Mapped anew, the window is placed as a new
        // one, whole, inside the work area where it fits. GTK keeps the window's focus
        // widget and modality across.
        GtkWidget* widget = window.GetHandle();
        gtk_widget_hide(widget);
        gtk_widget_show(widget);
        return true;
    }
#endif
    const wxRect inside = KeepInside(grown, workArea);
    if (inside.GetPosition() != grown.GetPosition()) window.Move(inside.GetPosition());
    return false;
}

}  // namespace quillmark::ui
