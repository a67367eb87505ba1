#include "ui/folder_drop.h"

#include <wx/dnd.h>
#include <wx/msgdlg.h>

#include "platform/file_system.h"
#include "platform/user_paths.h"
#include "ui/quillmark_dlg.h"
#include "ui/text_convert.h"

namespace quillmark::ui {

const wchar_t kDropFromSeveralFolders[] = L"拖入的项目来自不同的文件夹。请拖入一个文件夹，或同一文件夹中的文件。";

DropChoice FolderForDrop(const std::vector<std::u16string>& paths) {
    if (paths.empty()) return {};
    if (paths.size() == 1 && platform::IsDirectory(paths.front())) return {paths.front(), false};
    const std::u16string folder = platform::HoldingFolder(paths.front());
    for (const std::u16string& path : paths) {
        if (platform::HoldingFolder(path) != folder) return {{}, true};
    }
    return {folder, false};
}

namespace {

bool TakesInput(const CQuillmarkDlg& window) { return window.IsEnabled() && !window.passRunning(); }

class FolderDropTarget : public wxFileDropTarget {
public:
    explicit FolderDropTarget(CQuillmarkDlg& window) : m_window(window) {}

    // The drop only reads where the items are. It is always a copy, never a
    // move, which would tell the program they came from to delete them.
    wxDragResult OnEnter(wxCoord x, wxCoord y, wxDragResult suggested) override { return OnDragOver(x, y, suggested); }
    wxDragResult OnDragOver(wxCoord, wxCoord, wxDragResult) override {
        return TakesInput(m_window) ? wxDragCopy : wxDragNone;
    }
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult) override {
        return wxFileDropTarget::OnData(x, y, wxDragCopy);
    }

    bool OnDropFiles(wxCoord, wxCoord, const wxArrayString& files) override {
        if (!TakesInput(m_window)) return false;
        std::vector<std::u16string> paths;
        paths.reserve(files.size());
        for (const wxString& file : files) paths.push_back(PathFromPicker(file));
        const DropChoice choice = FolderForDrop(paths);
        if (choice.folder.empty() && !choice.refused) return false;
        // Carried out once the drop is over, so that the program the items came
        // from is not kept waiting while a large folder is listed or the box shows.
        CQuillmarkDlg* window = &m_window;
        m_window.CallAfter([window, choice] {
            if (!TakesInput(*window)) return;
            if (choice.refused) {
                wxMessageDialog box(window, kDropFromSeveralFolders, L"提示", wxOK | wxICON_NONE);
                box.ShowModal();
            } else {
                window->ChooseFolder(choice.folder);
            }
        });
        return !choice.refused;
    }

private:
    CQuillmarkDlg& m_window;
};

}  // namespace

void AcceptDroppedFolders(CQuillmarkDlg& window) {
    // Each control takes the drop itself: an edit box would otherwise take a
    // dropped file as text to type in.
    window.SetDropTarget(new FolderDropTarget(window));
    for (wxWindow* control : window.GetChildren()) control->SetDropTarget(new FolderDropTarget(window));
}

}  // namespace quillmark::ui
