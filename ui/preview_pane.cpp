#include "ui/preview_pane.h"

#include <wx/app.h>
#include <wx/display.h>
#include <wx/sizer.h>

#include <algorithm>
#include <list>

#include "pass/preview.h"
#include "platform/file_system.h"
#include "ui/accessibility.h"
#include "ui/file_error_text.h"
#include "ui/text_convert.h"
#include "ui/window_placement.h"

namespace quillmark::ui {
namespace {

// The same words as the failure box, and what quillmark-cli says of what no preview
// can know, once, under the counts.
const wchar_t kUnforeseeable[] =
    L"权限不足、文件正被占用、磁盘已满、输入输出错误，以及不区分字母大小写或拒收某些字符的文件系统（如 FAT、exFAT）"
    L"上的冲突，都无法预先知道，真正改名时仍可能出现。";

// The room around the counts and the note.
constexpr int kMargin = 6;

// Keeps the rows of a preview as they come.
class RowsSink : public PassSink {
public:
    explicit RowsSink(PreviewRows& rows) : m_rows(rows) {}
    void File(std::int32_t, std::int32_t count, std::string_view oldName, std::string_view newName, FileStatus status,
              platform::FileErrorCause cause) override {
        if (m_rows.statuses.empty()) {
            m_rows.statuses.reserve(static_cast<std::size_t>(count));
            m_rows.causes.reserve(static_cast<std::size_t>(count));
            m_rows.nameStarts.reserve(static_cast<std::size_t>(count) * 2 + 1);
        }
        m_rows.nameStarts.push_back(m_rows.names.size());
        m_rows.names.append(oldName);
        m_rows.nameStarts.push_back(m_rows.names.size());
        m_rows.names.append(newName);
        m_rows.statuses.push_back(status);
        m_rows.causes.push_back(cause);
    }

private:
    PreviewRows& m_rows;
};

}  // namespace

std::string_view PreviewRows::OldName(std::size_t row) const {
    const std::size_t from = nameStarts[row * 2];
    return std::string_view(names).substr(from, nameStarts[row * 2 + 1] - from);
}

std::string_view PreviewRows::NewName(std::size_t row) const {
    const std::size_t from = nameStarts[row * 2 + 1];
    const std::size_t to = row * 2 + 2 < nameStarts.size() ? nameStarts[row * 2 + 2] : names.size();
    return std::string_view(names).substr(from, to - from);
}

bool ComputePreview(const std::u16string& folderPath, const FolderListing& listing, const RenameParams& params,
                    PreviewRows& rows, const std::atomic<bool>* cancel) {
    rows = PreviewRows();
    rows.folderPath = folderPath;
    if (!listing.readable) {
        rows.readable = false;
        return true;
    }
    if (cancel != nullptr && cancel->load()) return false;
    RowsSink sink(rows);
    rows.counts = PreviewPass(folderPath, listing, params, sink, cancel);
    return !rows.counts.stopped;
}

namespace {

bool IsWide(wxUniChar c) { return c.GetValue() >= 0x2E80; }

// Marks that close a phrase stay at the end of the line before them; those that open
// one stay with what follows.
bool ClosesPhrase(wxUniChar c) { return wxString(L"，。、：；！？）」』》,.;:!?)").Find(c) != wxNOT_FOUND; }
bool OpensPhrase(wxUniChar c) { return wxString(L"（「『《(").Find(c) != wxNOT_FOUND; }

// Whether a line may end between text[at - 1] and text[at].
bool MayBreakBefore(const wxString& text, std::size_t at) {
    const wxUniChar before = text[at - 1], after = text[at];
    if (ClosesPhrase(after) || OpensPhrase(before)) return false;
    return before == ' ' || after == ' ' || IsWide(before) || IsWide(after);
}

}  // namespace

std::vector<wxString> WrapToWidth(const wxString& text, int width, const std::function<int(const wxString&)>& measure) {
    std::vector<wxString> lines;
    std::size_t start = 0;
    const std::size_t length = text.length();
    while (start < length) {
        while (start < length && text[start] == ' ') ++start;
        if (start == length) break;
        // The longest start of the rest that fits, then the last break within it.
        std::size_t fits = start + 1;
        while (fits < length && measure(text.substr(start, fits + 1 - start)) <= width) ++fits;
        std::size_t end = fits;
        if (fits < length) {
            while (end > start + 1 && !MayBreakBefore(text, end)) --end;
            if (end == start + 1 && !MayBreakBefore(text, end)) end = fits;
        }
        wxString line = text.substr(start, end - start);
        line.Trim();
        lines.push_back(line);
        start = end;
    }
    return lines;
}

PreviewPlacement PlacePreview(wxSize fixedClient, wxSize frame, wxSize workArea, wxSize wanted) {
    const int roomBelow = workArea.y - fixedClient.y - frame.y;
    const int roomRight = workArea.x - fixedClient.x - frame.x;
    PreviewPlacement placement;
    if (roomBelow >= wanted.y) {
        placement.paneSize = wxSize(fixedClient.x, wanted.y);
    } else if (roomRight >= wanted.x) {
        placement.side = PreviewPlacement::Side::right;
        placement.paneSize = wxSize(wanted.x, fixedClient.y);
    } else if (roomBelow >= roomRight) {
        placement.paneSize = wxSize(fixedClient.x, std::max(roomBelow, 0));
    } else {
        placement.side = PreviewPlacement::Side::right;
        placement.paneSize = wxSize(std::max(roomRight, 0), fixedClient.y);
    }
    return placement;
}

// The rows, drawn on demand: old name, new name, outcome, the columns sharing the
// width the list has.
class PreviewPane::RowList : public wxListCtrl {
public:
    RowList(PreviewPane* owner)
        : wxListCtrl(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES),
          m_owner(owner) {
        AppendColumn(L"原名", wxLIST_FORMAT_LEFT, 200);
        AppendColumn(L"新名", wxLIST_FORMAT_LEFT, 200);
        AppendColumn(L"结果", wxLIST_FORMAT_LEFT, 320);
        Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
            event.Skip();
            const int width = GetClientSize().x;
            if (width <= 0) return;
            SetColumnWidth(0, width * 3 / 10);
            SetColumnWidth(1, width * 3 / 10);
            SetColumnWidth(2, width - 2 * (width * 3 / 10));
        });
    }
    wxString OnGetItemText(long item, long column) const override {
        return m_owner->RowText(static_cast<std::size_t>(item), static_cast<int>(column));
    }

private:
    PreviewPane* m_owner;
};

PreviewPane::PreviewPane(wxTopLevelWindow* owner) : m_owner(owner), m_fixedClient(owner->GetClientSize()) {
    // Made hidden: the window keeps its fixed layout until the pane opens.
    Hide();
    Create(owner, wxID_ANY, wxPoint(0, m_fixedClient.y), wxSize(m_fixedClient.x, 0), wxTAB_TRAVERSAL);
    m_counts = new wxStaticText(this, wxID_ANY, wxString());
    m_closeButton = new wxButton(this, wxID_ANY, L"关闭预览");
    m_note = new wxStaticText(this, wxID_ANY, kUnforeseeable);
    m_list = new RowList(this);
    SetAccessibleName(*m_list, L"预览", nullptr);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    top->Add(m_counts, 1, wxALIGN_CENTER_VERTICAL);
    top->Add(m_closeButton, 0, wxLEFT, kMargin);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(top, 0, wxEXPAND | wxALL, kMargin);
    sizer->Add(m_note, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, kMargin);
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);
    m_closeButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { Close(); });
    Bind(wxEVT_SIZE, &PreviewPane::OnSize, this);
    Bind(wxEVT_CHAR_HOOK, &PreviewPane::OnCharHook, this);
    owner->Bind(wxEVT_CHILD_FOCUS, &PreviewPane::OnOwnerChildFocus, this);
    owner->Bind(wxEVT_ACTIVATE, &PreviewPane::OnOwnerActivate, this);
}

PreviewPane::~PreviewPane() {
    m_owner->Unbind(wxEVT_CHILD_FOCUS, &PreviewPane::OnOwnerChildFocus, this);
    m_owner->Unbind(wxEVT_ACTIVATE, &PreviewPane::OnOwnerActivate, this);
    m_alive->store(false);
    StopWorkers(true);
}

void PreviewPane::Open() {
    if (m_open) return;
    m_open = true;
    const wxRect workArea = wxDisplay(m_owner).GetClientArea();
    const wxSize frame = m_owner->GetSize() - m_owner->GetClientSize();
    m_placement =
        PlacePreview(m_fixedClient, frame, workArea.GetSize(), m_owner->FromDIP(wxSize(kPreviewWidth, kPreviewHeight)));
    const bool below = m_placement.side == PreviewPlacement::Side::below;
    const wxSize grown = below ? wxSize(m_fixedClient.x, m_fixedClient.y + m_placement.paneSize.y)
                               : wxSize(m_fixedClient.x + m_placement.paneSize.x, m_fixedClient.y);
    m_owner->SetClientSize(grown);
    SetSize(wxRect(below ? wxPoint(0, m_fixedClient.y) : wxPoint(m_fixedClient.x, 0), m_placement.paneSize));
    Show();
    Layout();
    // The control that has the focus now is where it goes back to, unless the user
    // moves it in the window while the pane is open.
    wxWindow* focus = wxWindow::FindFocus();
    if (focus != nullptr && focus != m_owner && !Contains(focus)) m_focusOutside = focus;
    if (PlaceGrownWindow(*m_owner, wxRect(m_owner->GetScreenPosition(), grown + frame), workArea)) {
        m_focusOnActivation = focus;
    }
}

void PreviewPane::Close() {
    if (!m_open) return;
    m_open = false;
    if (HasFocusWithin()) {
        wxWindow* back = m_focusOutside;
        if (back == nullptr || !back->IsEnabled() || !back->IsShown()) back = m_owner->GetDefaultItem();
        if (back != nullptr) back->SetFocus();
    }
    Hide();
    m_owner->SetClientSize(m_fixedClient);
    // A preview still on its way is of no use to a closed pane; opening again asks anew.
    ++m_generation;
    for (Worker& worker : m_workers) worker.cancel->store(true);
    StopWorkers(false);
}

bool PreviewPane::Contains(const wxWindow* window) const {
    for (; window != nullptr; window = window->GetParent()) {
        if (window == this) return true;
    }
    return false;
}

bool PreviewPane::HasFocusWithin() const { return Contains(wxWindow::FindFocus()); }

void PreviewPane::OnOwnerChildFocus(wxChildFocusEvent& event) {
    event.Skip();
    wxWindow* focused = event.GetWindow();
    if (focused != nullptr && focused != m_owner && !Contains(focused)) m_focusOutside = focused;
}

void PreviewPane::OnOwnerActivate(wxActivateEvent& event) {
    event.Skip();
    // A window placed anew is activated anew, and the toolkit then gives the focus
    // to the control it saw with it last, which may be an older one than the control
    // that had it when the pane opened: that one gets it back, once the toolkit is done.
    if (!event.GetActive() || m_focusOnActivation == nullptr) return;
    wxWeakRef<wxWindow> focus = m_focusOnActivation;
    m_focusOnActivation = nullptr;
    CallAfter([focus] {
        if (focus != nullptr) focus->SetFocus();
    });
}

void PreviewPane::OnCharHook(wxKeyEvent& event) {
    if (m_busy && m_busy()) {
        event.Skip();  // the window drops it
        return;
    }
    // Esc closes the pane when the focus is in it; in the rest of the window it
    // keeps ending the program.
    if (event.GetKeyCode() == WXK_ESCAPE && event.GetModifiers() == wxMOD_NONE) {
        Close();
        return;
    }
    event.Skip();
}

void PreviewPane::OnSize(wxSizeEvent& event) {
    event.Skip();
    // The note is wrapped to the width the pane really has, which the window
    // manager, not the program, has the last word on.
    const int width = event.GetSize().x - 2 * kMargin;
    if (width <= 0 || width == m_noteWidth) return;
    m_noteWidth = width;
    // The toolkit's own wrapping breaks at spaces alone, which Chinese text has few of.
    const std::vector<wxString> lines =
        WrapToWidth(kUnforeseeable, width, [this](const wxString& line) { return m_note->GetTextExtent(line).x; });
    wxString wrapped;
    for (const wxString& line : lines) wrapped += (wrapped.empty() ? wxString() : wxString('\n')) + line;
    m_note->SetLabel(wrapped);
    Layout();
}

void PreviewPane::StopWorkers(bool all) {
    for (auto worker = m_workers.begin(); worker != m_workers.end();) {
        if (all) worker->cancel->store(true);
        if (all || worker->done->load()) {
            worker->thread.join();
            worker = m_workers.erase(worker);
        } else {
            ++worker;
        }
    }
}

void PreviewPane::Follow(const std::u16string& folderPath, const RenameParams& params,
                           std::shared_ptr<const FolderListing> listing) {
    const std::uint64_t generation = ++m_generation;
    // The previews asked for before give up between two files. Those that have ended are joined.
    for (Worker& worker : m_workers) worker.cancel->store(true);
    StopWorkers(false);
    if (folderPath.empty() || !listing) {
        ShowRows(generation, std::make_unique<PreviewRows>());
        return;
    }
    Worker worker{{}, std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<bool>>(false)};
    auto cancel = worker.cancel;
    auto done = worker.done;
    auto alive = m_alive;
    PreviewPane* self = this;
    worker.thread = std::thread([folderPath, params, listing = std::move(listing), cancel, done, alive, generation,
                                 self]() mutable {
        auto rows = std::make_shared<PreviewRows>();
        const bool computed = ComputePreview(folderPath, *listing, params, *rows, cancel.get());
        // The listing is let go here, not when the thread is joined: the window may
        // have listed the folder anew meanwhile.
        listing.reset();
        if (computed) {
            // Handed to the event loop; the window may be gone by then.
            wxTheApp->CallAfter([self, alive, generation, rows] {
                if (alive->load()) self->ShowRows(generation, std::make_unique<PreviewRows>(std::move(*rows)));
            });
        }
        done->store(true);
    });
    m_workers.push_back(std::move(worker));
}

void PreviewPane::ShowRows(std::uint64_t generation, std::unique_ptr<PreviewRows> rows) {
    if (generation != m_generation) return;
    m_rows = std::move(rows);
    m_shownGeneration = generation;
    m_counts->SetLabel(CountsText());
    m_list->SetItemCount(static_cast<long>(m_rows->size()));
    m_list->Refresh();
}

wxString PreviewPane::CountsText() const {
    if (!m_rows) return {};
    if (!m_rows->readable) return L"无法读取这个文件夹。";
    return wxString::Format(L"共 %d 个文件：将改名 %d 个，名字不变 %d 个，预计失败 %d 个",
                            static_cast<int>(m_rows->size()), m_rows->counts.renamed, m_rows->counts.unchanged, m_rows->counts.failed);
}

wxListCtrl* PreviewPane::rowList() const { return m_list; }

std::size_t PreviewPane::RowCount() const { return m_rows ? m_rows->size() : 0; }

wxString PreviewPane::RowText(std::size_t row, int column) const {
    if (!m_rows || row >= m_rows->size()) return {};
    switch (column) {
        case 0: return ToWx(platform::DecodeName(m_rows->OldName(row)));
        case 1: return ToWx(platform::DecodeName(m_rows->NewName(row)));
        default: break;
    }
    switch (m_rows->statuses[row]) {
        case FileStatus::renamed: return L"改名";
        case FileStatus::unchanged: return L"不变";
        case FileStatus::changed:
        case FileStatus::failed: break;
    }
    const std::u16string path = m_rows->folderPath + platform::DecodeName(m_rows->OldName(row));
    return ToWx(ui::DescribeFileError(m_rows->causes[row], path));
}

}  // namespace quillmark::ui
