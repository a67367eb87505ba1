// The main window: its controls, the mode switches, the folder choice with the
// file list, and the start button that runs a pass. Its members are defined by
// concern: the window in quillmark_dlg.cpp, its pass in window_pass.cpp, the undo
// of the last pass in undo_questions.cpp.
#pragma once

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/iconbndl.h>
#include <wx/menu.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "pass/listing.h"
#include "engine/rename_rules.h"
#include "pass/journalled_pass.h"
#include "ui/file_list_view.h"
#include "ui/input_gate.h"
#include "ui/preview_pane.h"

namespace quillmark::ui {

// What the window asks of the desktop; tests put their own in place.
struct DialogServices {
    // Shows the folder picker; the chosen folder's full path, or empty when none was chosen.
    std::function<std::u16string(wxWindow* owner)> pickFolder;
    // Opens a web address in the user's browser; the outcome is not examined.
    std::function<void(const std::u16string& address)> openWebAddress;
    // Shows the About box modally over the window; none is shown when empty.
    std::function<void(wxWindow* owner)> showAboutBox;
};

DialogServices DefaultDialogServices();

// The text of the box for a folder that cannot be opened.
wxString CannotOpenFolderText(std::u16string_view path);

}  // namespace quillmark::ui

class CQuillmarkDlg : public wxDialog {
public:
    explicit CQuillmarkDlg(quillmark::ui::DialogServices services = quillmark::ui::DefaultDialogServices());
    ~CQuillmarkDlg() override;

    // The colour that the client area is painted with.
    void SetBackgroundColor(const wxColour& colour, bool repaint = true);

    void EnableModeInputs(quillmark::RenameMode mode);
    void EnableRunInputs(bool enable);
    void RefreshFileList();
    void EndRun();

    void OnSysCommand(unsigned command, long parameter);
    void OnBnClickedStart();
    void OnBnClickedModeDelete();
    void OnBnClickedModeInsert();
    void OnBnClickedModeReplace();
    void OnBnClickedModeSequence();
    void OnBnClickedChooseFolder();
    // Chooses a folder as the picker does: the folder path, the path box and the list.
    void ChooseFolder(const std::u16string& folder);
    void OnBnClickedAbout();
    // Takes back the last pass of the chosen folder, whichever program made it, after
    // asking; a second undo makes the pass again.
    void OnUndoLastPass();
    // Whether the chosen folder has a pass kept to undo.
    bool UndoAvailable() const;
    // Opens the preview in the window's own area, or closes it when it is open; while
    // open it follows the folder, the mode and the texts.
    void OnPreview();
    quillmark::ui::PreviewPane* preview() const { return m_preview; }

    // What the window shows of a pass: the count of files done, and a box for a file
    // that failed.
    virtual void ReportProgress(std::int32_t fileNumber, std::int32_t fileCount);
    void ReportFailure(const wxString& description);

    const std::u16string& folderPath() const { return m_folderPath; }
    // The files of the chosen folder as the list shows them and a pass renames them.
    const quillmark::PassNames& fileNames() const { return m_listing->files; }
    quillmark::RenameMode mode() const { return m_mode; }
    bool passRunning() const { return m_passRunning; }

private:
    void CreateControls();
    void OnInitDialog(wxInitDialogEvent& event);
    void OnSysCommandMenu(wxCommandEvent& event);
    void UpdateUndoCommand();
    void UpdatePreview();
    void OnModeTextChanged(wxCommandEvent&) { UpdatePreview(); }
    void OnContextMenu(wxContextMenuEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnClose(wxCloseEvent& event);
    void OnStartClicked(wxCommandEvent&) { OnBnClickedStart(); }
    void OnModeDeleteClicked(wxCommandEvent&) { OnBnClickedModeDelete(); }
    void OnModeInsertClicked(wxCommandEvent&) { OnBnClickedModeInsert(); }
    void OnModeReplaceClicked(wxCommandEvent&) { OnBnClickedModeReplace(); }
    void OnModeSequenceClicked(wxCommandEvent&) { OnBnClickedModeSequence(); }
    void OnChooseFolderClicked(wxCommandEvent&) { OnBnClickedChooseFolder(); }
    void OnAboutClicked(wxCommandEvent&) { OnBnClickedAbout(); }
    // Makes mode the one a pass takes: its inputs enabled, the preview following it.
    void SelectMode(quillmark::RenameMode mode);
    quillmark::RenameParams ReadRenameParams() const;
    void ShowMessage(const wxString& text, const wxString& caption);
    // Whether a folder is chosen; when none is, a box asks the user to choose one.
    bool FolderChosen();
    // Where the passes of the chosen folder are journalled.
    quillmark::JournalPlace JournalPlaceOfFolder() const;
    void ShowProgress();
    // Runs a pass of the window, or the undo of one, as the start button runs it: with
    // the window locked, the outcomes shown through a sink and the journal's notices,
    // and the focus given back. True when the window closed after it.
    bool RunWindowPass(const std::function<void(quillmark::PassSink&, const quillmark::JournalNotices&)>& pass);
    // Runs renames with the window locked as for a pass: inputs off, the start button
    // reading stop, progress shown, input dropped, then the list refreshed.
    void RunLocked(const std::function<void()>& renames);
    // The boxes that say a pass cannot be undone, or not whole.
    quillmark::JournalNotices PassNotices();
    void RestoreFocus(wxWindow* focused);
    // Closes the window when the user closed it during the pass just ended; true then.
    bool CloseAfterPass();

    quillmark::ui::DialogServices m_services;
    wxIconBundle m_hIcon;
    wxTextCtrl* m_folderPathEdit = nullptr;
    wxTextCtrl* m_seqBaseTextEdit = nullptr;
    wxTextCtrl* m_seqStartNumberEdit = nullptr;
    wxTextCtrl* m_deleteTextEdit = nullptr;
    wxTextCtrl* m_insertTextEdit = nullptr;
    wxTextCtrl* m_insertPositionEdit = nullptr;
    wxTextCtrl* m_replaceFindEdit = nullptr;
    wxTextCtrl* m_replaceWithEdit = nullptr;
    wxButton* m_chooseFolderButton = nullptr;
    // Index = control number - IDC_MODE_SEQUENCE: Sequence, Delete, Insert, Replace.
    std::array<wxRadioButton*, 4> m_modeRadios{};
    std::u16string m_folderPath;
    quillmark::RenameMode m_mode = quillmark::RenameMode::Delete;
    wxButton* m_startButton = nullptr;
    quillmark::ui::FileListView* m_fileList = nullptr;
    wxStaticText* m_progressText = nullptr;
    // The chosen folder's listing, shared with the preview, which foresees the pass
    // over the same names; never null.
    std::shared_ptr<const quillmark::FolderListing> m_listing = std::make_shared<quillmark::FolderListing>();
    wxTextCtrl* m_seqExtensionEdit = nullptr;

    bool m_initialised = false;
    bool m_aboutInContextMenu = false;
    // The undo command of the system menu, where the window has one (Windows).
    wxMenu* m_systemMenu = nullptr;
    quillmark::ui::PreviewPane* m_preview = nullptr;
    // True while a pass runs inside OnBnClickedStart.
    bool m_passRunning = false;
    // What the user asked of the pass that runs: a stop, a close.
    quillmark::ui::PassRequests m_passRequests;
    std::chrono::steady_clock::time_point m_lastRepaint;
    // The last progress reported during a pass (file number, count); 0 before the first.
    std::pair<std::int32_t, std::int32_t> m_shownProgress{0, 0};

    wxDECLARE_EVENT_TABLE();
};
