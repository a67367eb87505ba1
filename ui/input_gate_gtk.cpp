/*
 * Runs the GTK events that are waiting, up to a limit, with an event handler that lets painting
 * and other housekeeping through to GTK and swallows user input. Each call installs the handler,
 * works through the queue and then puts normal delivery back, so input is dropped only while a
 * call runs. During a pass, an event about to be dropped is first checked for a wish to stop or
 * close, which is set in the caller's PassRequests and never cleared here.
 */
#include "ui/input_gate.h"

#include <gtk/gtk.h>
#include <wx/window.h>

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

// The window of a pass, and what its user asked for.
struct PassWindow {
    GtkWidget* window = nullptr;
    GtkWidget* stopButton = nullptr;
    PassRequests* requests = nullptr;
};

bool Within(GtkWidget* widget, GtkWidget* ancestor) {
    return widget != nullptr && ancestor != nullptr && (widget == ancestor || gtk_widget_is_ancestor(widget, ancestor));
}

// Takes down what a dropped event asks of a pass.
void NoteRequest(GdkEvent* event, const PassWindow& pass) {
    GtkWidget* const target = gtk_get_event_widget(event);
    switch (event->type) {
        case GDK_BUTTON_RELEASE:
            // Within also accepts a release on a child widget of the button, such as its label.
            if (event->button.button == 1 && Within(target, pass.stopButton)) pass.requests->stop = true;
            break;
        case GDK_KEY_PRESS: {
            const guint key = event->key.keyval;
            if (key == GDK_KEY_Escape) pass.requests->stop = true;
            // Without a real GtkWindow there is no focus to ask for, so Enter and space are
            // ignored and Escape still counts.
            const bool onStop = GTK_IS_WINDOW(pass.window) &&
                                gtk_window_get_focus(GTK_WINDOW(pass.window)) == pass.stopButton;
            if (onStop && (key == GDK_KEY_Return || key == GDK_KEY_KP_Enter || key == GDK_KEY_space)) {
                pass.requests->stop = true;
            }
            break;
        }
        case GDK_DELETE:
            if (Within(target, pass.window)) {
                pass.requests->stop = true;
                pass.requests->close = true;
            }
            break;
        default:
            break;
    }
}

// A null data means that no pass is running: input is then dropped without a trace.
void DropInput(GdkEvent* event, gpointer data) {
    if (!IsUserInput(event)) {
        gtk_main_do_event(event);
        return;
    }
    if (data != nullptr) NoteRequest(event, *static_cast<const PassWindow*>(data));
}

// What GTK does with every event when nobody has set a handler of their own.
void DeliverEvent(GdkEvent* event, gpointer) { gtk_main_do_event(event); }

void HandleWaitingEvents(PassWindow* pass) {
    gdk_event_handler_set(DropInput, pass, nullptr);
    // Bounded, so that a flood of events can never keep the pass waiting.
    for (int i = 0; i < 1000 && gtk_events_pending(); ++i) gtk_main_iteration_do(FALSE);
    gdk_display_flush(gdk_display_get_default());
    // This must happen before returning: the handler holds a pointer to the caller's local
    // PassWindow, and while it stays set, GTK gets no input at all.
    gdk_event_handler_set(DeliverEvent, nullptr, nullptr);
}

}  // namespace

void RepaintDroppingInput() { HandleWaitingEvents(nullptr); }

void RepaintDroppingInput(wxWindow& window, wxWindow& stopButton, PassRequests& requests) {
    PassWindow pass{window.GetHandle(), stopButton.GetHandle(), &requests};
    HandleWaitingEvents(&pass);
}

}  // namespace quillmark::ui
