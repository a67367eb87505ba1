// The preview pane: part of the main window's own area while it is open, below the
// fixed layout or to its right, for the window's folder, mode and texts, each file's
// old and new name in list order, the files that stay as they are, and each foreseen
// failure with its cause, the counts at the top. The preview is the pass library's
// own, computed on a thread of its own, so that the main window never waits for it;
// the rows are drawn on demand.
#pragma once

#include <wx/button.h>
#include <wx/gdicmn.h>
#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include <atomic>
#include <list>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/rename_rules.h"
#include "pass/listing.h"
#include "pass/pass.h"

namespace quillmark::ui {

// The outcome of a preview, row by row in list order.
struct PreviewRows {
    std::u16string folderPath;
    std::string names;                    // the old and new names of every row, one after another
    std::vector<std::size_t> nameStarts;  // where each row's old name, then its new name, begin in names
    std::vector<FileStatus> statuses;
    std::vector<platform::FileErrorCause> causes;
    PassCounts counts;
    bool readable = true;  // false: the folder could not be read

    std::size_t size() const { return statuses.size(); }
    std::string_view OldName(std::size_t row) const;
    std::string_view NewName(std::size_t row) const;
};

// Computes the preview of a pass over a listing of the folder; false when cancelled.
bool ComputePreview(const std::u16string& folderPath, const FolderListing& listing, const RenameParams& params,
                    PreviewRows& rows, const std::atomic<bool>* cancel);

// The text in lines no wider than width, as measure measures them: broken at spaces,
// and between two characters where one is Chinese (which needs no space to break),
// but never before a closing mark such as "，" or "）" nor after "（"; a run without
// a break wider than width is broken where it must. Each line has at least one character.
std::vector<wxString> WrapToWidth(const wxString& text, int width, const std::function<int(const wxString&)>& measure);

// Where the pane goes when it opens, and how large it is.
struct PreviewPlacement {
    enum class Side { below, right };
    Side side = Side::below;
    wxSize paneSize;  // in the window's client area
};

// The pane's size as the window's work area allows it: below the fixed layout, as wide
// as it, when the window grown by the height wanted still fits the work area's height;
// else to its right, as high as it, when the width wanted fits beside it; else on the
// side with more room, as large as that room, so that the grown window never needs
// more than the work area. `fixedClient` is the client area of the fixed layout,
// `frame` what the window's frame adds to it, `wanted` the pane's width on the right
// and its height below.
PreviewPlacement PlacePreview(wxSize fixedClient, wxSize frame, wxSize workArea, wxSize wanted);

// What the pane asks for, in pixels of a screen of standard density.
constexpr int kPreviewWidth = 720;
constexpr int kPreviewHeight = 320;

class PreviewPane : public wxPanel {
public:
    // Made closed, in the owner's client area beyond its fixed layout, which is the
    // owner's client area as it stands now.
    explicit PreviewPane(wxTopLevelWindow* owner);
    ~PreviewPane() override;

    // Grows the window by the pane and shows it; the keyboard focus stays where it is.
    void Open();
    // Hides the pane and gives the window back its fixed layout; a focus inside the
    // pane goes back to the control of the window that had it last.
    void Close();
    bool IsOpen() const { return m_open; }
    // Keys pressed in the pane while busy() says so do nothing: the window drops its
    // input during a pass.
    void IgnoreKeysWhile(std::function<bool()> busy) { m_busy = std::move(busy); }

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
    // The note under the counts, for tests of its wrapping.
    wxStaticText* note() const { return m_note; }

private:
    class RowList;
    void ShowRows(std::uint64_t generation, std::unique_ptr<PreviewRows> rows);
    // Joins the threads that have ended, or with all every thread, after cancelling it.
    void StopWorkers(bool all);
    void OnSize(wxSizeEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnOwnerChildFocus(wxChildFocusEvent& event);
    void OnOwnerActivate(wxActivateEvent& event);
    bool Contains(const wxWindow* window) const;
    bool HasFocusWithin() const;

    wxTopLevelWindow* m_owner;
    std::function<bool()> m_busy;
    // Kept apart from the toolkit's shown state, which on GTK also says whether the
    // pane's widget is laid out yet.
    bool m_open = false;
    wxSize m_fixedClient;
    PreviewPlacement m_placement;
    wxStaticText* m_counts = nullptr;
    wxButton* m_closeButton = nullptr;
    wxStaticText* m_note = nullptr;
    int m_noteWidth = 0;  // the width the note is wrapped to
    RowList* m_list = nullptr;
    // The control of the window, outside the pane, that had the keyboard focus last.
    wxWeakRef<wxWindow> m_focusOutside;
    // The control to give the focus back to when the window, placed anew, is active again.
    wxWeakRef<wxWindow> m_focusOnActivation;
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
