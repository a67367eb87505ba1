// The file list on GTK: in place of the toolkit's nameless panel, the list's client
// widget answers with an ATK object of our own, a list whose children are its rows.
// The accessibility bridge shows it to screen readers over AT-SPI.
//
// The rows exist as objects only once a reader asks for them, and live until the
// list's rows are replaced: the bridge keeps no reference of its own, and a row
// object that died between two of a reader's calls would leave the reader holding
// a path that no longer answers. The list manages its descendants, so that the
// bridge never walks all of its rows.
#include <gtk/gtk-a11y.h>
#include <gtk/gtk.h>
#include <wx/toplevel.h>

#include <algorithm>
#include <climits>
#include <unordered_map>

#include "ui/file_list_view.h"
#include "ui/list_accessibility.h"

namespace quillmark::ui {
namespace {

struct ListState {
    FileListView* list = nullptr;  // null once the window is going
    std::unordered_map<std::size_t, AtkObject*> rows;  // the rows readers asked for, one reference each
    int count = 0;                 // the number of rows readers were last told of
    int announced = wxNOT_FOUND;   // the selected row readers were last told of
};

// The list: a widget's accessible object, with rows for children.
struct RowList {
    GtkWidgetAccessible parent;
    ListState* state;
};
struct RowListClass {
    GtkWidgetAccessibleClass parent;
};

// One row: its index and text are fixed; a new set of rows gets new objects.
struct ListRow {
    AtkObject parent;
    std::size_t index;
    gboolean defunct;
};
struct ListRowClass {
    AtkObjectClass parent;
};

GType RowListType();
GType ListRowType();

RowList* AsList(gpointer object) { return G_TYPE_CHECK_INSTANCE_CAST(object, RowListType(), RowList); }
ListRow* AsRow(gpointer object) { return G_TYPE_CHECK_INSTANCE_CAST(object, ListRowType(), ListRow); }

GQuark Quark() {
    static const GQuark quark = g_quark_from_static_string("quillmark-row-list");
    return quark;
}

// The list's window while it lives, else null.
FileListView* LiveList(RowList* owner) { return owner != nullptr ? owner->state->list : nullptr; }

FileListView* LiveList(ListRow* row) {
    if (row->defunct) return nullptr;
    AtkObject* parent = ATK_OBJECT(row)->accessible_parent;
    return parent != nullptr ? LiveList(AsList(parent)) : nullptr;
}

int Clamped(std::size_t count) { return static_cast<int>(std::min<std::size_t>(count, INT_MAX)); }

// The row's object, made on first asking; borrowed (the list holds it).
AtkObject* RowObject(RowList* owner, std::size_t index) {
    ListState& state = *owner->state;
    if (auto found = state.rows.find(index); found != state.rows.end()) return found->second;
    auto* row = static_cast<ListRow*>(g_object_new(ListRowType(), nullptr));
    AtkObject* object = ATK_OBJECT(row);
    row->index = index;
    // Set in place rather than through the setters, which would send a change
    // notice for each row a reader merely looks at.
    object->role = ATK_ROLE_LIST_ITEM;
    object->name = g_strdup(state.list->GetRowText(index).utf8_str());
    object->accessible_parent = ATK_OBJECT(g_object_ref(owner));
    state.rows.emplace(index, object);
    return object;
}

void DropRows(RowList* owner) {
    g_object_set_data(G_OBJECT(owner), "gail-focus-object", nullptr);
    auto rows = std::move(owner->state->rows);
    owner->state->rows.clear();
    for (auto& entry : rows) {
        AsRow(entry.second)->defunct = TRUE;
        g_object_unref(entry.second);
    }
}

// Client coordinates of the list from a point in ATK's coordinates.
bool ToClient(FileListView& list, gint x, gint y, AtkCoordType type, wxPoint& client) {
    wxPoint screen(x, y);
    if (type == ATK_XY_WINDOW) {
        wxWindow* top = wxGetTopLevelParent(&list);
        if (top == nullptr) return false;
        screen = top->ClientToScreen(screen);
    } else if (type != ATK_XY_SCREEN) {
        return false;
    }
    client = list.ScreenToClient(screen);
    return true;
}

// ---- the rows

void InitRowComponent(gpointer iface, gpointer) {
    auto* component = static_cast<AtkComponentIface*>(iface);
    component->get_extents = [](AtkComponent* self, gint* x, gint* y, gint* width, gint* height, AtkCoordType type) {
        *x = *y = *width = *height = 0;
        ListRow* row = AsRow(self);
        FileListView* list = LiveList(row);
        if (list == nullptr || !list->IsRowVisible(row->index)) return;
        const wxRect rect = list->GetItemRect(row->index);
        wxPoint origin = list->ClientToScreen(rect.GetPosition());
        if (type == ATK_XY_WINDOW) {
            if (wxWindow* top = wxGetTopLevelParent(list)) origin -= top->ClientToScreen(wxPoint(0, 0));
        } else if (type != ATK_XY_SCREEN) {
            origin = rect.GetPosition();
        }
        *x = origin.x;
        *y = origin.y;
        *width = rect.width;
        *height = rect.height;
    };
    component->get_layer = [](AtkComponent*) { return ATK_LAYER_WIDGET; };
}

G_DEFINE_TYPE_WITH_CODE(ListRow, list_row, ATK_TYPE_OBJECT, G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, InitRowComponent))

GType ListRowType() { return list_row_get_type(); }

void list_row_init(ListRow*) {}

void list_row_class_init(ListRowClass* klass) {
    auto* object = ATK_OBJECT_CLASS(klass);
    object->get_index_in_parent = [](AtkObject* self) {
        ListRow* row = AsRow(self);
        return row->defunct ? -1 : Clamped(row->index);
    };
    object->ref_state_set = [](AtkObject* self) {
        AtkStateSet* states = atk_state_set_new();
        ListRow* row = AsRow(self);
        FileListView* list = LiveList(row);
        if (list == nullptr) {
            atk_state_set_add_state(states, ATK_STATE_DEFUNCT);
            return states;
        }
        for (AtkStateType state : {ATK_STATE_ENABLED, ATK_STATE_SENSITIVE, ATK_STATE_SELECTABLE, ATK_STATE_FOCUSABLE,
                                   ATK_STATE_VISIBLE}) {
            atk_state_set_add_state(states, state);
        }
        if (list->IsShownOnScreen() && list->IsRowVisible(row->index)) {
            atk_state_set_add_state(states, ATK_STATE_SHOWING);
        }
        if (list->IsSelected(row->index)) {
            atk_state_set_add_state(states, ATK_STATE_SELECTED);
            if (list->HasFocus()) atk_state_set_add_state(states, ATK_STATE_FOCUSED);
        }
        return states;
    };
}

// ---- the list

void InitSelection(gpointer iface, gpointer) {
    auto* selection = static_cast<AtkSelectionIface*>(iface);
    selection->add_selection = [](AtkSelection* self, gint index) -> gboolean {
        FileListView* list = LiveList(AsList(self));
        if (list == nullptr || index < 0 || static_cast<std::size_t>(index) >= list->GetItemCount()) return FALSE;
        SelectListRow(*list, index);
        return TRUE;
    };
    selection->clear_selection = [](AtkSelection* self) -> gboolean {
        FileListView* list = LiveList(AsList(self));
        if (list == nullptr) return FALSE;
        SelectListRow(*list, wxNOT_FOUND);
        return TRUE;
    };
    selection->ref_selection = [](AtkSelection* self, gint index) -> AtkObject* {
        RowList* owner = AsList(self);
        FileListView* list = LiveList(owner);
        if (list == nullptr || index != 0 || list->GetSelection() == wxNOT_FOUND) return nullptr;
        return ATK_OBJECT(g_object_ref(RowObject(owner, static_cast<std::size_t>(list->GetSelection()))));
    };
    selection->get_selection_count = [](AtkSelection* self) -> gint {
        FileListView* list = LiveList(AsList(self));
        return list != nullptr && list->GetSelection() != wxNOT_FOUND ? 1 : 0;
    };
    selection->is_child_selected = [](AtkSelection* self, gint index) -> gboolean {
        FileListView* list = LiveList(AsList(self));
        return list != nullptr && index >= 0 && static_cast<std::size_t>(index) < list->GetItemCount() &&
               list->IsSelected(static_cast<std::size_t>(index));
    };
    selection->remove_selection = [](AtkSelection* self, gint index) -> gboolean {
        FileListView* list = LiveList(AsList(self));
        if (list == nullptr || index != 0 || list->GetSelection() == wxNOT_FOUND) return FALSE;
        SelectListRow(*list, wxNOT_FOUND);
        return TRUE;
    };
    // One row at most is selected.
    selection->select_all_selection = [](AtkSelection*) -> gboolean { return FALSE; };
}

// The list keeps the widget's answers to the rest, copied from the parent type.
void InitComponent(gpointer iface, gpointer) {
    auto* component = static_cast<AtkComponentIface*>(iface);
    // ATK's own answer asks every child whether it holds the point: here, the row
    // under the point is found at once.
    component->ref_accessible_at_point = [](AtkComponent* self, gint x, gint y, AtkCoordType type) -> AtkObject* {
        RowList* owner = AsList(self);
        FileListView* list = LiveList(owner);
        wxPoint client;
        if (list == nullptr || !ToClient(*list, x, y, type, client) || !list->GetClientRect().Contains(client)) {
            return nullptr;
        }
        const int row = list->VirtualHitTest(client.y);
        if (row == wxNOT_FOUND) return nullptr;
        return ATK_OBJECT(g_object_ref(RowObject(owner, static_cast<std::size_t>(row))));
    };
}

G_DEFINE_TYPE_WITH_CODE(RowList, row_list, GTK_TYPE_WIDGET_ACCESSIBLE,
                        G_IMPLEMENT_INTERFACE(ATK_TYPE_SELECTION, InitSelection)
                            G_IMPLEMENT_INTERFACE(ATK_TYPE_COMPONENT, InitComponent))

GType RowListType() { return row_list_get_type(); }

void row_list_init(RowList* self) { self->state = new ListState; }

void row_list_class_init(RowListClass* klass) {
    G_OBJECT_CLASS(klass)->finalize = [](GObject* self) {
        DropRows(AsList(self));
        delete AsList(self)->state;
        G_OBJECT_CLASS(row_list_parent_class)->finalize(self);
    };
    auto* object = ATK_OBJECT_CLASS(klass);
    object->initialize = [](AtkObject* self, gpointer widget) {
        ATK_OBJECT_CLASS(row_list_parent_class)->initialize(self, widget);
        self->role = ATK_ROLE_LIST;
    };
    object->get_n_children = [](AtkObject* self) {
        FileListView* list = LiveList(AsList(self));
        return list != nullptr ? Clamped(list->GetItemCount()) : 0;
    };
    object->ref_child = [](AtkObject* self, gint index) -> AtkObject* {
        RowList* owner = AsList(self);
        FileListView* list = LiveList(owner);
        if (list == nullptr || index < 0 || static_cast<std::size_t>(index) >= list->GetItemCount()) return nullptr;
        return ATK_OBJECT(g_object_ref(RowObject(owner, static_cast<std::size_t>(index))));
    };
    object->ref_state_set = [](AtkObject* self) {
        AtkStateSet* states = ATK_OBJECT_CLASS(row_list_parent_class)->ref_state_set(self);
        atk_state_set_add_state(states, ATK_STATE_MANAGES_DESCENDANTS);
        return states;
    };
}

// ---- the client widget answers with the list

// The widget class's own way to its accessible object, for every other widget.
GQuark ToolkitGetterQuark() {
    static const GQuark quark = g_quark_from_static_string("quillmark-toolkit-get-accessible");
    return quark;
}

using AccessibleGetter = AtkObject* (*)(GtkWidget*);

AtkObject* GetAccessible(GtkWidget* widget) {
    if (auto* own = static_cast<AtkObject*>(g_object_get_qdata(G_OBJECT(widget), Quark()))) return own;
    for (GType type = G_TYPE_FROM_INSTANCE(widget); type != 0; type = g_type_parent(type)) {
        if (auto getter = reinterpret_cast<AccessibleGetter>(g_type_get_qdata(type, ToolkitGetterQuark()))) {
            return getter(widget);
        }
    }
    return nullptr;
}

// GTK asks a widget's class for its accessible object, one type for all widgets of
// the class; the toolkit's client widgets all share one class. The class answers
// here from then on: with the list's own object for a list, and as before for
// every other widget.
void AnswerForClass(GtkWidget* widget) {
    GtkWidgetClass* klass = GTK_WIDGET_GET_CLASS(widget);
    if (klass->get_accessible == GetAccessible) return;
    g_type_set_qdata(G_TYPE_FROM_CLASS(klass), ToolkitGetterQuark(), reinterpret_cast<gpointer>(klass->get_accessible));
    klass->get_accessible = GetAccessible;
}

RowList* Of(FileListView& list) {
    if (list.m_wxwindow == nullptr) return nullptr;
    return static_cast<RowList*>(g_object_get_qdata(G_OBJECT(list.m_wxwindow), Quark()));
}

void OnWidgetDestroyed(GtkWidget* widget, gpointer) {
    auto* owner = static_cast<RowList*>(g_object_steal_qdata(G_OBJECT(widget), Quark()));
    if (owner == nullptr) return;
    owner->state->list = nullptr;
    DropRows(owner);
    gtk_accessible_set_widget(GTK_ACCESSIBLE(owner), nullptr);
    g_object_unref(owner);
}

}  // namespace

void AttachListAccessible(FileListView& list) {
    GtkWidget* widget = list.m_wxwindow;
    if (widget == nullptr || g_object_get_qdata(G_OBJECT(widget), Quark()) != nullptr) return;
    AnswerForClass(widget);
    // Made the way GTK makes a widget's accessible object.
    AtkObject* object = ATK_OBJECT(g_object_new(RowListType(), "widget", widget, nullptr));
    atk_object_initialize(object, widget);
    AsList(object)->state->list = &list;
    g_object_set_qdata(G_OBJECT(widget), Quark(), object);
    g_signal_connect(widget, "destroy", G_CALLBACK(OnWidgetDestroyed), nullptr);
}

void DetachListAccessible(FileListView& list) {
    if (RowList* owner = Of(list)) {
        owner->state->list = nullptr;
        DropRows(owner);
    }
}

void ListRowsChanged(FileListView& list) {
    RowList* owner = Of(list);
    if (LiveList(owner) == nullptr) return;
    ListState& state = *owner->state;
    auto* self = ATK_OBJECT(owner);
    const int rowsBefore = state.count;
    const int selectedBefore = state.announced;
    DropRows(owner);
    state.count = Clamped(list.GetItemCount());
    state.announced = list.GetSelection();
    // One notice for the old rows and one for the new, however many there are. The
    // bridge forwards no children-changed of a list that manages its descendants:
    // readers over AT-SPI learn of the new rows from visible-data-changed.
    if (rowsBefore > 0) g_signal_emit_by_name(self, "children-changed::remove", 0u, nullptr);
    if (state.count > 0) g_signal_emit_by_name(self, "children-changed::add", 0u, RowObject(owner, 0));
    g_signal_emit_by_name(self, "visible-data-changed");
    if (selectedBefore != wxNOT_FOUND || state.announced != wxNOT_FOUND) {
        g_signal_emit_by_name(self, "selection-changed");
    }
}

void ListSelectionChanged(FileListView& list) {
    RowList* owner = Of(list);
    if (LiveList(owner) == nullptr) return;
    ListState& state = *owner->state;
    const int selected = list.GetSelection();
    if (selected == state.announced) return;
    if (auto before = state.rows.find(static_cast<std::size_t>(state.announced));
        state.announced != wxNOT_FOUND && before != state.rows.end()) {
        atk_object_notify_state_change(before->second, ATK_STATE_SELECTED, FALSE);
        atk_object_notify_state_change(before->second, ATK_STATE_FOCUSED, FALSE);
    }
    state.announced = selected;
    auto* self = ATK_OBJECT(owner);
    AtkObject* row = selected != wxNOT_FOUND ? RowObject(owner, static_cast<std::size_t>(selected)) : nullptr;
    // Where the list has the focus, the selected row is what a reader says has it.
    g_object_set_data(G_OBJECT(self), "gail-focus-object", row);
    if (row != nullptr) {
        atk_object_notify_state_change(row, ATK_STATE_SELECTED, TRUE);
        if (list.HasFocus()) atk_object_notify_state_change(row, ATK_STATE_FOCUSED, TRUE);
        g_signal_emit_by_name(self, "active-descendant-changed", row);
    }
    g_signal_emit_by_name(self, "selection-changed");
}

}  // namespace quillmark::ui
