// The file list's ATK objects as the accessibility bridge sees them in the
// process: rows made on asking and kept while they are the list's rows, a reader's
// selection reaching the list, and rows left defunct once the folder changes or
// the window goes, however long a reader holds them.
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "tests/ui/ui_test_support.h"
#include "ui/file_list_view.h"

namespace quillmark::testing {
namespace {

using ListAccessibility = MainWindowTest;

AtkObject* ListObject(wxWindow* list) { return gtk_widget_get_accessible(list->m_wxwindow); }

bool HasState(AtkObject* object, AtkStateType state) {
    AtkStateSet* states = atk_object_ref_state_set(object);
    const bool has = atk_state_set_contains_state(states, state);
    g_object_unref(states);
    return has;
}

std::string Name(AtkObject* object) {
    const char* name = atk_object_get_name(object);
    return name != nullptr ? name : "";
}

TEST_F(ListAccessibility, RowsAreListItemsNamedAsDrawnMadeOnAskingAndDefunctOnceReplaced) {
    TempFolder folder;
    for (const char16_t* name : {u"b.txt", u"照片.txt", u"a.txt"}) folder.AddFile(name);
    ChooseFolder(folder);
    const std::vector<std::string> rows = ListRows();
    wxWindow* view = Control(IDC_FILE_LIST);
    AtkObject* list = ListObject(view);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(atk_object_get_role(list), ATK_ROLE_LIST);
    EXPECT_TRUE(HasState(list, ATK_STATE_MANAGES_DESCENDANTS));
    // The scroll pane around the list holds it as its child.
    EXPECT_EQ(atk_object_get_parent(list), gtk_widget_get_accessible(view->m_widget));
    ASSERT_EQ(atk_object_get_n_accessible_children(list), 3);
    EXPECT_EQ(atk_object_ref_accessible_child(list, 3), nullptr);

    std::vector<AtkObject*> held;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        AtkObject* row = atk_object_ref_accessible_child(list, i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(atk_object_get_role(row), ATK_ROLE_LIST_ITEM);
        EXPECT_EQ(Name(row), rows[static_cast<std::size_t>(i)]);
        EXPECT_EQ(atk_object_get_index_in_parent(row), i);
        EXPECT_EQ(atk_object_get_parent(row), list);
        // Asked again, the same object: a reader's path to a row stays good.
        AtkObject* again = atk_object_ref_accessible_child(list, i);
        EXPECT_EQ(again, row);
        g_object_unref(again);
        held.push_back(row);
    }

    // A reader selects the second row.
    ASSERT_TRUE(atk_selection_add_selection(ATK_SELECTION(list), 1));
    EXPECT_EQ(static_cast<ui::FileListView*>(view)->GetSelection(), 1);
    EXPECT_EQ(atk_selection_get_selection_count(ATK_SELECTION(list)), 1);
    EXPECT_TRUE(atk_selection_is_child_selected(ATK_SELECTION(list), 1));
    EXPECT_TRUE(HasState(held[1], ATK_STATE_SELECTED));
    EXPECT_FALSE(HasState(held[0], ATK_STATE_SELECTED));
    AtkObject* selected = atk_selection_ref_selection(ATK_SELECTION(list), 0);
    EXPECT_EQ(selected, held[1]);
    if (selected != nullptr) g_object_unref(selected);
    EXPECT_TRUE(atk_selection_clear_selection(ATK_SELECTION(list)));
    EXPECT_EQ(static_cast<ui::FileListView*>(view)->GetSelection(), wxNOT_FOUND);

    // Another folder: new rows, and the old ones say they are gone.
    TempFolder other;
    other.AddFile(u"z.txt");
    ChooseFolder(other);
    EXPECT_EQ(atk_object_get_n_accessible_children(list), 1);
    AtkObject* row = atk_object_ref_accessible_child(list, 0);
    EXPECT_NE(row, held[0]);
    EXPECT_EQ(Name(row), "z.txt");
    for (AtkObject* old : held) EXPECT_TRUE(HasState(old, ATK_STATE_DEFUNCT));

    // The window goes while a reader still holds the list and a row.
    g_object_ref(list);
    m_dialog->Destroy();
    Pump();
    EXPECT_TRUE(HasState(row, ATK_STATE_DEFUNCT));
    EXPECT_TRUE(HasState(list, ATK_STATE_DEFUNCT));
    EXPECT_EQ(atk_object_get_n_accessible_children(list), 0);
    EXPECT_EQ(atk_object_ref_accessible_child(list, 0), nullptr);
    g_object_unref(row);
    g_object_unref(list);
    for (AtkObject* old : held) g_object_unref(old);
    SetUp();  // a window for the fixture to close
}

}  // namespace
}  // namespace quillmark::testing
