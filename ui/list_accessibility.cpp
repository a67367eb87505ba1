#include "ui/list_accessibility.h"

#include "ui/file_list_view.h"

namespace quillmark::ui {

void MakeListAccessible(FileListView& list) {
    AttachListAccessible(list);
    // The list box reports the user's selections; readers hear of each of them.
    list.Bind(wxEVT_LISTBOX, [&list](wxCommandEvent& event) {
        ListSelectionChanged(list);
        event.Skip();
    });
}

void SelectListRow(FileListView& list, int row) {
    list.SetSelection(row);
    if (row != wxNOT_FOUND) {
        wxCommandEvent chosen(wxEVT_LISTBOX, list.GetId());
        chosen.SetEventObject(&list);
        chosen.SetInt(row);
        list.ProcessWindowEvent(chosen);
    }
    ListSelectionChanged(list);
}

}  // namespace quillmark::ui
