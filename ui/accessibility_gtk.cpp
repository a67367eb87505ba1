// Names and relations through the widgets' accessible objects (ATK), which the
// accessibility bridge shows to screen readers over AT-SPI.
#include <gtk/gtk.h>

#include "ui/accessibility.h"

namespace quillmark::ui {
namespace {

AtkObject* Accessible(GtkWidget* widget) { return widget != nullptr ? gtk_widget_get_accessible(widget) : nullptr; }

// The widget that stands for the control, and the one inside it that takes the
// focus where they differ (a scrolled window holding a drawn area).
std::vector<AtkObject*> AccessiblesOf(wxWindow& control) {
    std::vector<AtkObject*> objects;
    if (AtkObject* outer = Accessible(control.m_widget)) objects.push_back(outer);
    if (control.m_wxwindow != nullptr && control.m_wxwindow != control.m_widget) {
        if (AtkObject* inner = Accessible(control.m_wxwindow)) objects.push_back(inner);
    }
    return objects;
}

void Relate(AtkObject* from, AtkRelationType type, AtkObject* to) {
    if (from == nullptr || to == nullptr) return;
    AtkRelationSet* relations = atk_object_ref_relation_set(from);
    const bool known = atk_relation_set_contains_target(relations, type, to);
    g_object_unref(relations);
    if (!known) atk_object_add_relationship(from, type, to);
}

}  // namespace

void SetAccessibleName(wxWindow& control, const wxString& name, wxWindow* label) {
    AtkObject* labelObject = label != nullptr ? Accessible(label->m_widget) : nullptr;
    for (AtkObject* object : AccessiblesOf(control)) {
        atk_object_set_name(object, name.utf8_str());
        Relate(object, ATK_RELATION_LABELLED_BY, labelObject);
        Relate(labelObject, ATK_RELATION_LABEL_FOR, object);
    }
}

void TieToGroup(wxWindow& radio, wxWindow& groupBox) {
    // The radio keeps its own text as its name; a screen reader names the group
    // from the label the radio is labelled by.
    AtkObject* group = Accessible(groupBox.m_widget);
    for (AtkObject* object : AccessiblesOf(radio)) {
        Relate(object, ATK_RELATION_LABELLED_BY, group);
        Relate(group, ATK_RELATION_LABEL_FOR, object);
    }
}

}  // namespace quillmark::ui
