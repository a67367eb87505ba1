/*
 * Runs a rename preview over a folder listing on a worker thread and shows the outcome in a
 * virtual list. Follow numbers each request, cancels the workers before it and starts a new one,
 * which fills a PreviewRows through RowsSink and posts it to the event loop. ShowRows takes it
 * there only if its number is still the newest, and the list then asks RowText for the cells it
 * draws. Rows, worker list and numbers belong to the GUI thread, so they need no lock; threads
 * share only atomic flags.
 */
#include "ui/preview_window.h"

#include <wx/app.h>
#include <wx/sizer.h>

#include <list>

#include "platform/file_system.h"
#include "ui/text_convert.h"

namespace quillmark::ui {
namespace {

// The same words as the failure box, and what quillmark-cli says of what no preview
// can know, once, under the counts.
const wchar_t kUnforeseeable[] =
    L"权限不足、文件正被占用、磁盘已满、输入输出错误，以及不区分字母大小写或拒收某些字符的文件系统（如 FAT、exFAT）"
    L"上的冲突，都无法预先知道，真正改名时仍可能出现。";

// Keeps the rows of a preview as they come.
class RowsSink : public PassSink {
public:
    explicit RowsSink(PreviewRows& rows) : m_rows(rows) {}
    void File(std::int32_t, std::int32_t count, std::string_view oldName, std::string_view newName, FileStatus status,
              platform::FileErrorCause cause, const std::u16string&) override {
        if (m_rows.statuses.empty()) {
            m_rows.statuses.reserve(static_cast<std::size_t>(count));
            m_rows.causes.reserve(static_cast<std::size_t>(count));
            m_rows.nameStarts.reserve(static_cast<std::size_t>(count) * 2 + 1);
        }
        // Two rows, "a.txt" to "b1.txt" and "c" to "c", give names "a.txtb1.txtcc" and starts 0,
        // 5, 11, 12.
        m_rows.nameStarts.push_back(m_rows.names.size());
        m_rows.names.append(oldName);
        m_rows.nameStarts.push_back(m_rows.names.size());
        m_rows.names.append(newName);
        m_rows.statuses.push_back(status);
        m_rows.causes.push_back(cause);
        // Whatever is neither renamed nor unchanged counts as failed, so the three counts add up
        // to the number of rows.
        if (status == FileStatus::renamed) ++m_rows.renamed;
        else if (status == FileStatus::unchanged) ++m_rows.unchanged;
        else ++m_rows.failed;
    }
    // Descriptions are made for the rows in view only.
    std::u16string DescribeFailure(platform::FileErrorCause, std::u16string_view) const override { return {}; }

private:
    PreviewRows& m_rows;
};

}  // namespace

// The row must be below size(), and the view is valid only while names stays untouched.
std::string_view PreviewRows::OldName(std::size_t row) const {
    const std::size_t from = nameStarts[row * 2];
    return std::string_view(names).substr(from, nameStarts[row * 2 + 1] - from);
}

std::string_view PreviewRows::NewName(std::size_t row) const {
    const std::size_t from = nameStarts[row * 2 + 1];
    // The last row has no start after it, so its new name runs to the end of names.
    const std::size_t to = row * 2 + 2 < nameStarts.size() ? nameStarts[row * 2 + 2] : names.size();
    return std::string_view(names).substr(from, to - from);
}

bool ComputePreview(const std::u16string& folderPath, const FolderListing& listing, const RenameParams& params,
                    PreviewRows& rows, const std::atomic<bool>* cancel) {
    rows = PreviewRows();
    rows.folderPath = folderPath;
    // An unreadable folder is a result to show, not a cancellation, hence true.
    if (!listing.readable) {
        rows.readable = false;
        return true;
    }
    if (cancel != nullptr && cancel->load()) return false;
    RowsSink sink(rows);
    return PreviewPass(folderPath, listing.snapshot, params, sink, cancel);
}

// The rows, drawn on demand: old name, new name, outcome.
class PreviewWindow::RowList : public wxListCtrl {
public:
    RowList(PreviewWindow* owner)
        : wxListCtrl(owner, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_VIRTUAL | wxLC_HRULES),
          m_owner(owner) {
        AppendColumn(L"原名", wxLIST_FORMAT_LEFT, 200);
        AppendColumn(L"新名", wxLIST_FORMAT_LEFT, 200);
        AppendColumn(L"结果", wxLIST_FORMAT_LEFT, 320);
    }
    wxString OnGetItemText(long item, long column) const override {
        return m_owner->RowText(static_cast<std::size_t>(item), static_cast<int>(column));
    }

private:
    PreviewWindow* m_owner;
};

PreviewWindow::PreviewWindow(wxWindow* owner)
    : wxFrame(owner, wxID_ANY, L"预览", wxDefaultPosition, wxSize(760, 480),
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT) {
    auto* panel = this;
    m_counts = new wxStaticText(panel, wxID_ANY, wxString());
    m_note = new wxStaticText(panel, wxID_ANY, kUnforeseeable);
    m_list = new RowList(this);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_counts, 0, wxEXPAND | wxALL, 6);
    sizer->Add(m_note, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 6);
    sizer->Add(m_list, 1, wxEXPAND);
    SetSizer(sizer);
    // The window is 760 wide and the margins take 6 on each side, leaving at most 748 for the
    // note.
    m_note->Wrap(740);
    // Beside the main window, on its right, at the same height.
    const wxRect main = owner->GetScreenRect();
    // A main window at x 100 and 500 wide has its right edge at 599, which puts this one at 607.
    SetPosition(wxPoint(main.GetRight() + 8, main.GetTop()));
}

// Results already posted can still run after the join. They hold their own share of m_alive, find
// it false and leave the window alone.
PreviewWindow::~PreviewWindow() {
    m_alive->store(false);
    StopWorkers(true);
}

void PreviewWindow::StopWorkers(bool all) {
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

void PreviewWindow::Follow(const std::u16string& folderPath, const RenameParams& params,
                           std::shared_ptr<const FolderListing> listing) {
    const std::uint64_t generation = ++m_generation;
    SetTitle(folderPath.empty() ? wxString(L"预览") : wxString(L"预览 - ") + ToWx(folderPath));
    // The previews asked for before give up between two files. Those that have ended are joined.
    for (Worker& worker : m_workers) worker.cancel->store(true);
    // Without all, a worker still running is left for a later call, so the GUI thread does not
    // wait for it.
    StopWorkers(false);
    // With nothing to preview, an empty result is shown at once under the new number, so ready()
    // holds again.
    if (folderPath.empty() || !listing) {
        ShowRows(generation, std::make_unique<PreviewRows>());
        return;
    }
    Worker worker{{}, std::make_shared<std::atomic<bool>>(false), std::make_shared<std::atomic<bool>>(false)};
    auto cancel = worker.cancel;
    auto done = worker.done;
    auto alive = m_alive;
    PreviewWindow* self = this;
    // Path and parameters are copied in, so the thread never reads what the caller may change
    // meanwhile.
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
                // This runs on the thread that destroys the window, so the flag cannot change
                // between the test and the call.
                if (alive->load()) self->ShowRows(generation, std::make_unique<PreviewRows>(std::move(*rows)));
            });
        }
        // Set last, also after a cancellation, so that joining a worker marked done hardly waits.
        done->store(true);
    });
    m_workers.push_back(std::move(worker));
}

void PreviewWindow::ShowRows(std::uint64_t generation, std::unique_ptr<PreviewRows> rows) {
    // After two calls of Follow, a late result numbered 1 is dropped because m_generation is 2.
    if (generation != m_generation) return;
    m_rows = std::move(rows);
    m_shownGeneration = generation;
    m_counts->SetLabel(CountsText());
    m_list->SetItemCount(static_cast<long>(m_rows->size()));
    // The count may be the same as before while the texts differ, so a repaint is asked for.
    m_list->Refresh();
}

wxString PreviewWindow::CountsText() const {
    if (!m_rows) return {};
    if (!m_rows->readable) return L"无法读取这个文件夹。";
    return wxString::Format(L"共 %d 个文件：将改名 %d 个，名字不变 %d 个，预计失败 %d 个",
                            static_cast<int>(m_rows->size()), m_rows->renamed, m_rows->unchanged, m_rows->failed);
}

wxListCtrl* PreviewWindow::rowList() const { return m_list; }

std::size_t PreviewWindow::RowCount() const { return m_rows ? m_rows->size() : 0; }

wxString PreviewWindow::RowText(std::size_t row, int column) const {
    // Covers the time before the first result and rows beyond the current one.
    if (!m_rows || row >= m_rows->size()) return {};
    switch (column) {
        case 0: return ToWx(platform::DecodeName(m_rows->OldName(row)));
        case 1: return ToWx(platform::DecodeName(m_rows->NewName(row)));
        default: break;
    }
    // Any column but 0 and 1 gets the outcome; changed and failed go on to the description of
    // their cause.
    switch (m_rows->statuses[row]) {
        case FileStatus::renamed: return L"改名";
        case FileStatus::unchanged: return L"不变";
        case FileStatus::changed:
        case FileStatus::failed: break;
    }
    // Nothing is put between folder and name, so folderPath must bring its own closing separator.
    const std::u16string path = m_rows->folderPath + platform::DecodeName(m_rows->OldName(row));
    return ToWx(platform::DescribeFileError(m_rows->causes[row], path));
}

}  // namespace quillmark::ui
