// The file list: a list box that shows the folder's names sorted and draws
// only the rows in view, so that a folder of a million files fills it at once.
#pragma once

#include <wx/vlbox.h>

#include <cstdint>
#include <vector>

#include "pass/pass.h"

namespace quillmark::ui {

class FileListView : public wxVListBox {
public:
    FileListView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size);
    ~FileListView() override;

    // Shows names in collation order. The list keeps a reference to names,
    // which must outlive it or be shown anew after every change; each row's text
    // is made from the name's bytes when the row is drawn.
    void ShowNames(const PassNames& names);
    // Lets go of the names and their order without telling assistive technology of
    // an empty list: for a refresh, which shows the new names right after.
    void LetGoOfNames();

    // The text of row `row` as shown, for tests and accessibility.
    wxString GetRowText(std::size_t row) const;

private:
    void OnDrawItem(wxDC& dc, const wxRect& rect, size_t row) const override;
    wxCoord OnMeasureItem(size_t row) const override;

    const PassNames* m_names = nullptr;
    std::vector<std::uint32_t> m_order;
    wxCoord m_rowHeight = 0;
};

}  // namespace quillmark::ui
