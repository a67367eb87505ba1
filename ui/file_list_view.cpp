#include "ui/file_list_view.h"

#include <wx/dc.h>
#include <wx/settings.h>

#include "platform/file_system.h"
#include "ui/list_accessibility.h"
#include "ui/name_collation.h"
#include "ui/text_convert.h"

namespace quillmark::ui {

namespace {
constexpr int kTextMargin = 2;
}

FileListView::FileListView(wxWindow* parent, wxWindowID id, const wxPoint& position, const wxSize& size)
    : wxVListBox(parent, id, position, size, wxBORDER_THEME) {
    SetBackgroundColour(wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOX));
    m_rowHeight = GetCharHeight() + 2;
    MakeListAccessible(*this);
}

// A reader that still holds the list's objects finds them defunct from here on,
// while the list and its window are still whole.
FileListView::~FileListView() { DetachListAccessible(*this); }

void FileListView::ShowNames(const PassNames& names) {
    // The order of the names shown before is let go first: the new one is made beside
    // nothing else of the list's.
    m_names = &names;
    std::vector<std::uint32_t>().swap(m_order);
    m_order = CollationOrder(names);
    SetSelection(wxNOT_FOUND);
    SetItemCount(m_order.size());
    ListRowsChanged(*this);
    Refresh();
}

void FileListView::LetGoOfNames() {
    m_names = nullptr;
    std::vector<std::uint32_t>().swap(m_order);
    SetItemCount(0);
}

wxString FileListView::GetRowText(std::size_t row) const {
    if (m_names == nullptr || row >= m_order.size()) return {};
    return ToWx(platform::DecodeName((*m_names)[static_cast<std::int32_t>(m_order[row])]));
}

void FileListView::OnDrawItem(wxDC& dc, const wxRect& rect, size_t row) const {
    dc.SetTextForeground(wxSystemSettings::GetColour(IsSelected(row) ? wxSYS_COLOUR_HIGHLIGHTTEXT
                                                                     : wxSYS_COLOUR_LISTBOXTEXT));
    // Long names are cut at the right edge, as in a list box without a horizontal scroll bar.
    wxDCClipper clip(dc, rect);
    dc.DrawText(GetRowText(row), rect.x + kTextMargin, rect.y + (rect.height - dc.GetCharHeight()) / 2);
}

wxCoord FileListView::OnMeasureItem(size_t) const { return m_rowHeight; }

}  // namespace quillmark::ui
