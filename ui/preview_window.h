// The preview window: beside the main window, for its folder, mode and texts, each
// file's old and new name in list order, the files that stay as they are, and each
// foreseen failure with its cause, the counts at the top. The preview is the pass
// library's own, computed on a thread of its own, so that the main window never waits
// for it; the rows are drawn on demand.
#pragma once

#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/stattext.h>

#include <atomic>
#include <list>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/rename_rules.h"
#include "pass/pass.h"

namespace quillmark::ui {

// The outcome of a preview, row by row in list order.
struct PreviewRows {
    std::u16string folderPath;
    std::string names;                    // the old and new names of every row, one after another
    std::vector<std::size_t> nameStarts;  // where each row's old name, then its new name, begin in names
    std::vector<FileStatus> statuses;
    std::vector<platform::FileErrorCause> causes;
    std::int32_t renamed = 0;
    std::int32_t unchanged = 0;
    std::int32_t failed = 0;
    bool readable = true;  // false: the folder could not be read

    std::size_t size() const { return statuses.size(); }
    std::string_view OldName(std::size_t row) const;
    std::string_view NewName(std::size_t row) const;
};

// A folder's listing as the main window took it for its list and its pass, shared
// with the previews made over it, so that the folder is not listed again for each.
struct FolderListing {
    FolderSnapshot snapshot;
    bool readable = false;
};

// Computes the preview of a pass over a listing of the folder; false when cancelled.
bool ComputePreview(const std::u16string& folderPath, const FolderListing& listing, const RenameParams& params,
                    PreviewRows& rows, const std::atomic<bool>* cancel);

class PreviewWindow : public wxFrame {
public:
    explicit PreviewWindow(wxWindow* owner);
    ~PreviewWindow() override;

    // Starts the preview of params over the folder as listed; what the window shows
    // is replaced once it is ready. An earlier preview not ready yet is given up.
    void Follow(const std::u16string& folderPath, const RenameParams& params,
                std::shared_ptr<const FolderListing> listing);

    // Whether the last preview asked for is shown.
    bool ready() const { return m_shownGeneration == m_generation; }
    // What is shown, for tests: the counts line, and each row's columns.
    wxString CountsText() const;
    std::size_t RowCount() const;
    wxString RowText(std::size_t row, int column) const;
    // The list of rows, for a benchmark that waits for its paint.
    wxListCtrl* rowList() const;

private:
    class RowList;
    void ShowRows(std::uint64_t generation, std::unique_ptr<PreviewRows> rows);
    // Joins the threads that have ended, or with all every thread, after cancelling it.
    void StopWorkers(bool all);

    wxStaticText* m_counts = nullptr;
    wxStaticText* m_note = nullptr;
    RowList* m_list = nullptr;
    std::unique_ptr<PreviewRows> m_rows;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> cancel;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::list<Worker> m_workers;
    // Cleared when the window goes, so that a preview that ends after it is dropped.
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    std::uint64_t m_generation = 0;
    std::uint64_t m_shownGeneration = 0;
};

}  // namespace quillmark::ui
