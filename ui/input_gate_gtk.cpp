#include "ui/input_gate.h"

#include <gtk/gtk.h>

namespace quillmark::ui {
namespace {

bool IsUserInput(const GdkEvent* event) {
    switch (event->type) {
        case GDK_BUTTON_PRESS:
        case GDK_2BUTTON_PRESS:
        case GDK_3BUTTON_PRESS:
        case GDK_BUTTON_RELEASE:
        case GDK_KEY_PRESS:
        case GDK_KEY_RELEASE:
        case GDK_MOTION_NOTIFY:
        case GDK_SCROLL:
        case GDK_TOUCH_BEGIN:
        case GDK_TOUCH_UPDATE:
        case GDK_TOUCH_END:
        case GDK_TOUCH_CANCEL:
        case GDK_TOUCHPAD_SWIPE:
        case GDK_TOUCHPAD_PINCH:
        case GDK_DELETE:  // the close box
            return true;
        default:
            return false;
    }
}

void DropInput(GdkEvent* event, gpointer) {
    if (!IsUserInput(event)) gtk_main_do_event(event);
}

// What GTK does with every event when nobody has set a handler of their own.
void DeliverEvent(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

}  // namespace

void RepaintDroppingInput() {
    gdk_event_handler_set(DropInput, nullptr, nullptr);
    // Bounded, so that a flood of events can never keep the pass waiting.
    for (int i = 0; i < 1000 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
    gdk_display_flush(gdk_display_get_default());
    gdk_event_handler_set(DeliverEvent, nullptr, nullptr);
}

}  // namespace quillmark::ui
