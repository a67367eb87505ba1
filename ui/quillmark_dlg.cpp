#include "ui/quillmark_dlg.h"

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statbox.h>
#include <wx/valtext.h>

#include <algorithm>
#include <ctime>
#include <exception>
#include <new>

#include "pass/journalled_pass.h"
#include "pass/undo.h"
#include "platform/file_system.h"
#include "platform/shell.h"
#include "platform/state_files.h"
#include "platform/user_paths.h"
#include "ui/accessibility.h"
#include "ui/app_icon.h"
#include "ui/control_ids.h"
#include "ui/file_error_text.h"
#include "ui/folder_drop.h"
#include "ui/folder_picker.h"
#include "ui/home_page.h"
#include "ui/input_gate.h"
#include "ui/main_dialog_layout.h"
#include "ui/system_menu.h"
#include "ui/text_convert.h"

using quillmark::RenameMode;
using quillmark::RenameParams;
namespace ui = quillmark::ui;

namespace {

const wchar_t kStartLabel[] = L"开始执行";
const wchar_t kStopLabel[] = L"停止执行";
// The string IDS_ABOUTBOX.
const wchar_t kAboutMenuText[] = L"关于 Quillmark(&A)...";
// The undo command, with its shortcut: Ctrl+Z belongs to the text boxes.
const wchar_t kUndoMenuText[] = L"撤销上次执行(&U)\tCtrl+Shift+Z";
const wchar_t kUndoCaption[] = L"撤销上次执行";
const wchar_t kPreviewMenuText[] = L"预览(&P)...\tCtrl+Shift+P";

// The standard system commands that the window carries out itself.
constexpr unsigned kScMinimize = 0xF020;
constexpr unsigned kScClose = 0xF060;
constexpr unsigned kScRestore = 0xF120;

// How often the progress text is repainted during a pass.
constexpr auto kRepaintInterval = std::chrono::milliseconds(50);

// The eight mode inputs in the order the enabling table lists them.
constexpr std::array<int, 8> kModeInputs = {IDC_DELETE_TEXT,  IDC_INSERT_TEXT,   IDC_INSERT_POSITION,  IDC_REPLACE_FIND,
                                            IDC_REPLACE_WITH, IDC_SEQ_BASE_TEXT, IDC_SEQ_START_NUMBER, IDC_SEQ_EXTENSION};

// Which of kModeInputs each mode enables, by mode value - 1.
constexpr std::array<std::array<bool, 8>, 4> kEnablingTable = {{
    {true, false, false, false, false, false, false, false},  // Delete
    {false, true, true, false, false, false, false, false},   // Insert
    {false, false, false, true, true, false, false, false},   // Replace
    {false, false, false, false, false, true, true, true},    // Sequence
}};

bool IsValidMode(RenameMode mode) {
    auto value = static_cast<int>(mode);
    return value >= 1 && value <= 4;
}

// What the window says when a pass stops on an error of its own: the renames
// done so far stay done, and the files not reached yet keep their names.
const wchar_t kPassOutOfMemory[] = L"内存不足，执行已中止。已改名的文件保留新名字，其余文件未改动。";
const wchar_t kPassFailed[] = L"发生意外错误，执行已中止。已改名的文件保留新名字，其余文件未改动。";

// What the window says of a file that an undo leaves alone: it is not as the pass
// left it.
const char16_t kChangedSince[] = u"%1 在上次执行后已被改名、删除或改动，未撤销。";
// A pass that a failure of the folder or its disk stopped, with the count of the
// files that were not tried.
const wchar_t kStoppedOnFailure[] =
    L"这个文件夹无法改名（磁盘只读、设备已断开，或没有写入这个文件夹的权限），执行已停止：其余 %d 个文件未尝试改名。";
// A pass that no journal could be started for.
const wchar_t kNotJournalled[] = L"无法写入执行记录（%s），本次执行将无法撤销。";
const wchar_t kJournalIncomplete[] = L"执行记录 %s 未能完整写入，本次执行的一部分将无法撤销。";

// The mode of a journalled pass, as the window names it.
wxString ModeName(const std::vector<std::string>& command) {
    const std::string word = command.empty() ? std::string() : command.front();
    if (word == "delete") return L"删除";
    if (word == "insert") return L"插入";
    if (word == "replace") return L"替换";
    if (word == "sequence") return L"序号";
    if (word == "undo") return L"撤销";
    return wxString::FromUTF8(word);
}

// The journal's place for the chosen folder (its folder path, separator at the end).
quillmark::JournalPlace PlaceOf(const std::u16string& folderPath) {
    std::u16string folder = folderPath;
    if (folder.size() > 1) folder.pop_back();
    return quillmark::FindJournalPlace(folder);
}

// Shows the outcomes of a pass in the window: the count for each file done, a box
// for each file that failed.
class WindowSink : public quillmark::PassSink {
public:
    WindowSink(CQuillmarkDlg& window, const std::u16string& folderPath, const ui::PassRequests& requests,
               std::function<void(const wxString&)> showMessage)
        : m_window(window), m_folderPath(folderPath), m_requests(requests), m_showMessage(std::move(showMessage)) {}
    bool StopWanted() const override { return m_requests.stop; }
    void Stopped(std::int32_t place, std::int32_t count, quillmark::StopReason reason) override {
        // A stop that the user asked for needs no word; one that a failure made
        // says why the other files were not tried, once.
        if (reason == quillmark::StopReason::folderFailed) m_showMessage(wxString::Format(kStoppedOnFailure, count - place));
    }
    void File(std::int32_t place, std::int32_t count, std::string_view oldName, std::string_view,
              quillmark::FileStatus status, quillmark::platform::FileErrorCause cause) override {
        using quillmark::FileStatus;
        if (status == FileStatus::renamed || status == FileStatus::unchanged) {
            m_window.ReportProgress(place + 1, count);
            return;
        }
        const std::u16string path = m_folderPath + quillmark::platform::DecodeName(oldName);
        m_window.ReportFailure(ui::ToWx(status == FileStatus::changed
                                            ? quillmark::platform::FillFileErrorText(kChangedSince, path)
                                            : ui::DescribeFileError(cause, path)));
    }

private:
    CQuillmarkDlg& m_window;
    const std::u16string& m_folderPath;
    const ui::PassRequests& m_requests;
    std::function<void(const wxString&)> m_showMessage;
};

// Marks a pass as running for the life of the object, also when the pass throws.
class PassScope {
public:
    explicit PassScope(bool& running) : m_running(running) { m_running = true; }
    ~PassScope() { m_running = false; }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    bool& m_running;
};

}  // namespace

namespace quillmark::ui {

DialogServices DefaultDialogServices() {
    return {ui::PickFolder, [](const std::u16string& address) { platform::OpenWebAddress(address); }, {}};
}

wxString CannotOpenFolderText(std::u16string_view path) {
    return L"无法打开文件夹“" + ToWx(path) + L"”：它不存在、不是文件夹，或没有读取的权限。";
}

}  // namespace quillmark::ui

// clang-format off
wxBEGIN_EVENT_TABLE(CQuillmarkDlg, wxDialog)
    EVT_MENU(IDM_ABOUTBOX, CQuillmarkDlg::OnSysCommandMenu)
    EVT_MENU(IDM_UNDO_PASS, CQuillmarkDlg::OnSysCommandMenu)
    EVT_MENU(IDM_PREVIEW, CQuillmarkDlg::OnSysCommandMenu)
    EVT_TEXT(IDC_DELETE_TEXT, CQuillmarkDlg::OnModeTextChanged)
    EVT_TEXT(IDC_INSERT_TEXT, CQuillmarkDlg::OnModeTextChanged)
    EVT_TEXT(IDC_INSERT_POSITION, CQuillmarkDlg::OnModeTextChanged)
    EVT_TEXT(IDC_REPLACE_FIND, CQuillmarkDlg::OnModeTextChanged)
    EVT_TEXT(IDC_REPLACE_WITH, CQuillmarkDlg::OnModeTextChanged)
    EVT_TEXT(IDC_SEQ_BASE_TEXT, CQuillmarkDlg::OnModeTextChanged)
    EVT_TEXT(IDC_SEQ_START_NUMBER, CQuillmarkDlg::OnModeTextChanged)
    EVT_TEXT(IDC_SEQ_EXTENSION, CQuillmarkDlg::OnModeTextChanged)
    // Painting the minimised window and its drag icon are the window manager's here.
    EVT_BUTTON(IDOK, CQuillmarkDlg::OnStartClicked)
    EVT_RADIOBUTTON(IDC_MODE_DELETE, CQuillmarkDlg::OnModeDeleteClicked)
    EVT_RADIOBUTTON(IDC_MODE_INSERT, CQuillmarkDlg::OnModeInsertClicked)
    EVT_RADIOBUTTON(IDC_MODE_REPLACE, CQuillmarkDlg::OnModeReplaceClicked)
    EVT_RADIOBUTTON(IDC_MODE_SEQUENCE, CQuillmarkDlg::OnModeSequenceClicked)
    EVT_BUTTON(IDC_CHOOSE_FOLDER, CQuillmarkDlg::OnChooseFolderClicked)
    EVT_BUTTON(IDC_ABOUT_BUTTON, CQuillmarkDlg::OnAboutClicked)
    EVT_INIT_DIALOG(CQuillmarkDlg::OnInitDialog)
    EVT_CONTEXT_MENU(CQuillmarkDlg::OnContextMenu)
    EVT_CHAR_HOOK(CQuillmarkDlg::OnCharHook)
    EVT_CLOSE(CQuillmarkDlg::OnClose)
wxEND_EVENT_TABLE()
// clang-format on

CQuillmarkDlg::CQuillmarkDlg(ui::DialogServices services) : m_services(std::move(services)) {
    if (!m_services.pickFolder) m_services.pickFolder = ui::PickFolder;
    if (!m_services.openWebAddress) m_services.openWebAddress = ui::DefaultDialogServices().openWebAddress;
    m_hIcon = ui::MainFrameIcons();

    const wxString caption = ui::MainWindowCaption();
    // A fixed-size window with caption, system menu and minimise box. Without a
    // window system to make it on, nothing more is built: the start sees that the
    // window has no handle and says so.
    if (!Create(nullptr, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
                wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX)) {
        return;
    }
    SetFont(wxFont(ui::kTemplateFontPoints, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    SetClientSize(ConvertDialogToPixels(wxSize(ui::kMainDialogWidth, ui::kMainDialogHeight)));
    CreateControls();
    ui::AcceptDroppedFolders(*this);
    Centre();
}

CQuillmarkDlg::~CQuillmarkDlg() = default;

void CQuillmarkDlg::CreateControls() {
    bool firstRadio = true;
    for (const ui::ControlTemplate& control : ui::kMainDialogControls) {
        const wxPoint position = ConvertDialogToPixels(wxPoint(control.x, control.y));
        const wxSize size = ConvertDialogToPixels(wxSize(control.width, control.height));
        const wxString text(control.text);
        wxWindow* window = nullptr;
        switch (control.kind) {
            case ui::ControlKind::pushButton: {
                long style = (control.style & ui::kFlat) ? wxBORDER_NONE : 0;
                auto* button = new wxButton(this, control.id, text, position, size, style);
                if (control.style & ui::kDefaultButton) button->SetDefault();
                window = button;
                break;
            }
            case ui::ControlKind::label: {
                auto* label = new wxStaticText(this, control.id, text, position, size, wxALIGN_LEFT | wxST_NO_AUTORESIZE);
                // A fixed text wider than its room in this font gets the room it needs
                // rather than losing its end; the texts the window writes keep their size.
                if (control.id == IDC_STATIC && label->GetBestSize().x > size.x) {
                    label->SetSize(wxSize(label->GetBestSize().x, size.y));
                }
                window = label;
                break;
            }
            case ui::ControlKind::edit: {
                auto* edit = new wxTextCtrl(this, control.id, text, position, size);
                if (control.style & ui::kDigitsOnly) edit->SetValidator(wxTextValidator(wxFILTER_DIGITS));
                window = edit;
                break;
            }
            case ui::ControlKind::groupBox:
                window = new wxStaticBox(this, control.id, text, position, size);
                break;
            case ui::ControlKind::radioButton:
                // The four radio buttons form one group.
                window = new wxRadioButton(this, control.id, text, position, wxDefaultSize, firstRadio ? wxRB_GROUP : 0);
                // Some themes need more room than the template gives for the mark and its text.
                window->SetSize(wxSize(std::max(size.x, window->GetBestSize().x), std::max(size.y, window->GetBestSize().y)));
                firstRadio = false;
                break;
            case ui::ControlKind::listBox:
                window = new ui::FileListView(this, control.id, position, size);
                break;
        }
        if (control.style & ui::kDisabled) window->Disable();
        // The radios are one tab stop, the checked one, unlike the template, so that
        // a keyboard reaches the mode (see ui/accessibility.h).
        if (!(control.style & ui::kTabStop) && control.kind != ui::ControlKind::radioButton) {
            window->DisableFocusFromKeyboard();
        }
    }
    ui::ArrangeTabOrder(*this);
    ui::MakeAccessible(*this);

    auto edit = [this](int id) { return static_cast<wxTextCtrl*>(FindWindow(id)); };
    m_folderPathEdit = edit(IDC_FOLDER_PATH);
    m_seqBaseTextEdit = edit(IDC_SEQ_BASE_TEXT);
    m_seqStartNumberEdit = edit(IDC_SEQ_START_NUMBER);
    m_deleteTextEdit = edit(IDC_DELETE_TEXT);
    m_insertTextEdit = edit(IDC_INSERT_TEXT);
    m_insertPositionEdit = edit(IDC_INSERT_POSITION);
    m_replaceFindEdit = edit(IDC_REPLACE_FIND);
    m_replaceWithEdit = edit(IDC_REPLACE_WITH);
    m_chooseFolderButton = static_cast<wxButton*>(FindWindow(IDC_CHOOSE_FOLDER));
    m_startButton = static_cast<wxButton*>(FindWindow(IDOK));
    m_fileList = static_cast<ui::FileListView*>(FindWindow(IDC_FILE_LIST));
    m_progressText = static_cast<wxStaticText*>(FindWindow(IDC_PROGRESS_TEXT));
    m_seqExtensionEdit = edit(IDC_SEQ_EXTENSION);
}

void CQuillmarkDlg::SetBackgroundColor(const wxColour& colour, bool repaint) {
    SetBackgroundColour(colour);
    if (repaint) Refresh();
}

void CQuillmarkDlg::OnInitDialog(wxInitDialogEvent&) {
    // The toolkit initialises a dialog at each showing; this window is initialised
    // once, so that a second showing keeps the mode and adds no second About item.
    if (m_initialised) return;
    m_initialised = true;
    TransferDataToWindow();

    // Where the platform keeps the system menu to itself, the About item is
    // offered in the window's context menu instead.
    m_systemMenu = ui::AppendToSystemMenu(*this, {{IDM_UNDO_PASS, kUndoMenuText}, {IDM_PREVIEW, kPreviewMenuText}},
                                          IDM_ABOUTBOX, kAboutMenuText);
    m_aboutInContextMenu = m_systemMenu == nullptr;
    UpdateUndoCommand();

    // Slightly see-through where the desktop can; without a compositor the window stays opaque.
    if (CanSetTransparent()) SetTransparent(230);

    SetIcons(m_hIcon);

    for (int i = 0; i < 4; ++i) m_modeRadios[i] = static_cast<wxRadioButton*>(FindWindow(IDC_MODE_SEQUENCE + i));

    m_mode = RenameMode::Delete;
    m_modeRadios[IDC_MODE_DELETE - IDC_MODE_SEQUENCE]->SetValue(true);
    EnableModeInputs(RenameMode::Delete);

    m_startButton->SetFocus();
}

void CQuillmarkDlg::EnableModeInputs(RenameMode mode) {
    const auto& row = kEnablingTable[static_cast<std::size_t>(mode) - 1];
    for (std::size_t i = 0; i < kModeInputs.size(); ++i) FindWindow(kModeInputs[i])->Enable(row[i]);
}

void CQuillmarkDlg::OnBnClickedModeDelete() {
    EnableModeInputs(RenameMode::Delete);
    m_mode = RenameMode::Delete;
    UpdatePreview();
}

void CQuillmarkDlg::OnBnClickedModeInsert() {
    EnableModeInputs(RenameMode::Insert);
    m_mode = RenameMode::Insert;
    UpdatePreview();
}

void CQuillmarkDlg::OnBnClickedModeReplace() {
    EnableModeInputs(RenameMode::Replace);
    m_mode = RenameMode::Replace;
    UpdatePreview();
}

void CQuillmarkDlg::OnBnClickedModeSequence() {
    EnableModeInputs(RenameMode::Sequence);
    m_mode = RenameMode::Sequence;
    UpdatePreview();
}

void CQuillmarkDlg::OnSysCommandMenu(wxCommandEvent& event) {
    OnSysCommand(static_cast<unsigned>(event.GetId()), 0);
}

void CQuillmarkDlg::OnSysCommand(unsigned command, long) {
    if ((command & 0xFFF0) == IDM_ABOUTBOX) {
        if (m_services.showAboutBox) m_services.showAboutBox(this);
        return;
    }
    if ((command & 0xFFF0) == IDM_UNDO_PASS) {
        OnUndoLastPass();
        return;
    }
    if ((command & 0xFFF0) == IDM_PREVIEW) {
        OnPreview();
        return;
    }
    // The standard commands keep their standard effect.
    switch (command & 0xFFF0) {
        case kScClose: Close(); break;
        case kScMinimize: Iconize(true); break;
        case kScRestore: Iconize(false); break;
        default: break;
    }
}

void CQuillmarkDlg::OnContextMenu(wxContextMenuEvent& event) {
    if (!m_aboutInContextMenu || event.GetEventObject() != this) {
        event.Skip();
        return;
    }
    wxMenu menu;
    menu.Append(IDM_UNDO_PASS, kUndoMenuText);
    menu.Enable(IDM_UNDO_PASS, UndoAvailable());
    menu.Append(IDM_PREVIEW, kPreviewMenuText);
    menu.AppendSeparator();
    menu.Append(IDM_ABOUTBOX, kAboutMenuText);
    PopupMenu(&menu);
}

void CQuillmarkDlg::OnCharHook(wxKeyEvent& event) {
    // Keys that arrive while a pass runs are dropped: on Windows the toolkit's
    // keyboard hook delivers them from inside the pass, as soon as the pass takes
    // them off the queue to throw them away.
    if (m_passRunning) return;
    const int key = event.GetKeyCode();
    const bool plain = event.GetModifiers() == wxMOD_NONE;
    if (event.GetModifiers() == (wxMOD_CONTROL | wxMOD_SHIFT) && key == 'Z') {
        OnUndoLastPass();
        return;
    }
    if (event.GetModifiers() == (wxMOD_CONTROL | wxMOD_SHIFT) && key == 'P') {
        OnPreview();
        return;
    }
    if (plain && key == WXK_ESCAPE) {
        // Esc ends the dialog at once, without a question.
        EndDialog(wxID_CANCEL);
        return;
    }
    if (plain && (key == WXK_RETURN || key == WXK_NUMPAD_ENTER)) {
        // A push button with the focus takes Enter itself; everywhere else Enter
        // presses the default button, which never closes the window.
        if (wxDynamicCast(FindFocus(), wxButton) == nullptr) {
            wxCommandEvent click(wxEVT_BUTTON, IDOK);
            click.SetEventObject(m_startButton);
            ProcessWindowEvent(click);
            return;
        }
    }
    event.Skip();
}

void CQuillmarkDlg::OnClose(wxCloseEvent& event) {
    // A close that reaches the window during a pass (the taskbar's Close, say)
    // would end the dialog under the pass: the pass stops first, between two
    // files, and the window closes after it.
    if (m_passRunning && event.CanVeto()) {
        m_passRequests.stop = true;
        m_passRequests.close = true;
        event.Veto();
        return;
    }
    event.Skip();
}

void CQuillmarkDlg::OnBnClickedChooseFolder() {
    const std::u16string picked = m_services.pickFolder(this);
    if (picked.empty()) return;
    ChooseFolder(picked);
}

void CQuillmarkDlg::ChooseFolder(const std::u16string& folder) {
    // A folder that cannot be read would list as an empty one; the choice is left as
    // it was, and the user told.
    if (!quillmark::platform::CanListFolder(folder)) {
        ShowMessage(ui::CannotOpenFolderText(folder), L"提示");
        return;
    }
    m_folderPath = quillmark::platform::FolderPathFrom(folder);
    m_folderPathEdit->ChangeValue(ui::ToWx(m_folderPath));
    RefreshFileList();
}

void CQuillmarkDlg::RefreshFileList() {
    // What was listed before is let go first (unless the preview still works on it),
    // so that a large folder is not held twice.
    m_fileList->LetGoOfNames();
    m_listing = std::make_shared<quillmark::FolderListing>();
    auto listing = std::make_shared<quillmark::FolderListing>();
    // The listing for a pass: what a rename cut short by a kill left is mended first.
    quillmark::ListFolder(m_folderPath, *listing, quillmark::platform::Leftovers::mend);
    listing->files.IndexPlaces();  // the list reads its rows by place
    m_listing = std::move(listing);
    m_fileList->ShowNames(m_listing->files);
    const std::int32_t count = m_listing->files.size();
    FindWindow(IDC_FILE_LIST_LABEL)->SetLabel(wxString::Format(L"文件列表：[ %d 个文件 ]", count));
    ui::NameFileList(*this);
    UpdateUndoCommand();
    UpdatePreview();
}

void CQuillmarkDlg::OnPreview() {
    if (m_preview == nullptr) {
        m_preview = new ui::PreviewPane(this);
        m_preview->IgnoreKeysWhile([this] { return m_passRunning; });
        m_preview->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
            if (event.GetEventObject() == m_preview) m_preview = nullptr;
            event.Skip();
        });
    }
    if (m_preview->IsOpen()) {
        m_preview->Close();
        return;
    }
    m_preview->Open();
    UpdatePreview();
}

void CQuillmarkDlg::UpdatePreview() {
    if (m_preview != nullptr && m_preview->IsOpen()) m_preview->Follow(m_folderPath, ReadRenameParams(), m_listing);
}

bool CQuillmarkDlg::UndoAvailable() const {
    if (m_folderPath.empty()) return false;
    const quillmark::JournalPlace place = PlaceOf(m_folderPath);
    return !place.folder.empty() && place.shelf.known() && !place.shelf.PassesIn(place.folder).empty();
}

void CQuillmarkDlg::UpdateUndoCommand() {
    // The context menu asks when it opens; the system menu is kept up to date here,
    // and a pass of another program in between is told of when the command is chosen.
    if (m_systemMenu != nullptr) m_systemMenu->Enable(IDM_UNDO_PASS, UndoAvailable());
}

RenameParams CQuillmarkDlg::ReadRenameParams() const {
    RenameParams params;
    params.mode = m_mode;
    switch (m_mode) {
        case RenameMode::Delete:
            params.deleteText = ui::FromWx(m_deleteTextEdit->GetValue());
            break;
        case RenameMode::Insert:
            params.insertText = ui::FromWx(m_insertTextEdit->GetValue());
            params.insertPosition = quillmark::ParseNumber(ui::FromWx(m_insertPositionEdit->GetValue()));
            break;
        case RenameMode::Replace:
            params.findText = ui::FromWx(m_replaceFindEdit->GetValue());
            params.replaceText = ui::FromWx(m_replaceWithEdit->GetValue());
            break;
        case RenameMode::Sequence:
            params.baseText = ui::FromWx(m_seqBaseTextEdit->GetValue());
            params.startNumber = quillmark::ParseNumber(ui::FromWx(m_seqStartNumberEdit->GetValue()));
            params.extension = ui::FromWx(m_seqExtensionEdit->GetValue());
            break;
    }
    return params;
}

void CQuillmarkDlg::OnBnClickedStart() {
    // Never a pass inside a pass: it would list the folder anew under the one running.
    if (m_passRunning) return;
    if (m_folderPath.empty()) {
        ShowMessage(L"请选择文件夹", L"提示");
        return;
    }
    const wxString label = m_startButton->GetLabel();
    if (label == kStartLabel) {
        // The control that had the focus gets it back after the pass, as the
        // dialog manager of Windows gives it back when disabled controls return.
        wxWindow* const focused = FindFocus();
        EnableRunInputs(false);
        m_startButton->SetLabel(kStopLabel);
        const RenameParams params = ReadRenameParams();
        RunLocked([&] {
            // The names as the list has them, the pass journalled as quillmark-cli's
            // passes are, so that either program can take it back.
            // Held for the pass alone: the list is refreshed right after it.
            const std::shared_ptr<const quillmark::FolderListing> listing = m_listing;
            WindowSink sink(*this, m_folderPath, m_passRequests, [this](const wxString& text) { ShowMessage(text, L"提示"); });
            quillmark::RunJournalledPass(PlaceOf(m_folderPath), m_folderPath, listing->files, params,
                                         quillmark::PassProgram::window, sink, PassNotices());
        });
        RestoreFocus(focused);
        if (CloseAfterPass()) return;
    } else if (label == kStopLabel) {
        EnableRunInputs(true);
        m_startButton->SetLabel(kStartLabel);
    }
    if (!ui::HomePage().empty()) m_services.openWebAddress(ui::HomePage());
}

bool CQuillmarkDlg::CloseAfterPass() {
    if (!m_passRequests.close) return false;
    m_passRequests = {};
    Close();
    return true;
}

quillmark::JournalNotices CQuillmarkDlg::PassNotices() {
    // Said once, before the first rename; the pass runs all the same.
    // A state folder that is not the user's own is also a journal that cannot be
    // started: the box that follows says it, once.
    return {nullptr,
            [this](const std::u16string& shelfFolder) {
                ShowMessage(wxString::Format(kNotJournalled, ui::ToWx(shelfFolder)), L"提示");
            },
            [this](const std::u16string& journalPath) {
                ShowMessage(wxString::Format(kJournalIncomplete, ui::ToWx(journalPath)), L"提示");
            }};
}

void CQuillmarkDlg::RunLocked(const std::function<void()>& renames) {
    // From here until the input that waited during the pass has been dropped.
    PassScope running(m_passRunning);
    m_passRequests = {};
    // Show the locked window before the pass; input that waits already is
    // dropped, as is everything the user does until the pass is over, but for a
    // stop (the stop button, Esc, the close box), which ends the pass between two files.
    ui::RepaintDroppingInput();
    m_lastRepaint = std::chrono::steady_clock::now();
    m_shownProgress = {0, 0};
    const wchar_t* failure = nullptr;
    try {
        renames();
    } catch (const std::bad_alloc&) {
        failure = kPassOutOfMemory;
    } catch (const std::exception&) {
        failure = kPassFailed;
    }
    if (failure != nullptr) {
        ShowProgress();
        ShowMessage(failure, L"错误提示");
    }
    EndRun();
    ui::RepaintDroppingInput();
}

void CQuillmarkDlg::OnUndoLastPass() {
    if (m_passRunning) return;
    if (m_folderPath.empty()) {
        ShowMessage(L"请选择文件夹", L"提示");
        return;
    }
    const quillmark::JournalPlace place = PlaceOf(m_folderPath);
    quillmark::LastPass last;
    if (!place.folder.empty() && place.shelf.known()) OpenLastPass(place, m_folderPath, true, last);
    const wxString folder = ui::ToWx(m_folderPath);
    switch (last.refusal) {
        case quillmark::UndoRefusal::none: break;
        case quillmark::UndoRefusal::noPass:
            ShowMessage(L"这个文件夹没有可以撤销的执行：最近 90 天内每个文件夹的最后 20 次执行可以撤销。", kUndoCaption);
            UpdateUndoCommand();
            return;
        case quillmark::UndoRefusal::running:
            ShowMessage(L"这个文件夹的上次执行仍在进行，请等它结束后再撤销。", kUndoCaption);
            return;
        case quillmark::UndoRefusal::busy:
            ShowMessage(L"这个文件夹的上次执行正在被另一处撤销。", kUndoCaption);
            return;
        case quillmark::UndoRefusal::unreadable:
            ShowMessage(wxString::Format(L"无法读取执行记录 %s，未改动任何文件。", ui::ToWx(last.kept.path)), kUndoCaption);
            return;
        case quillmark::UndoRefusal::damaged:
            ShowMessage(wxString::Format(L"执行记录 %s 的第 %d 行已损坏，未改动任何文件。", ui::ToWx(last.kept.path),
                                         static_cast<int>(last.damagedLine)),
                        kUndoCaption);
            return;
        case quillmark::UndoRefusal::stateFolder:
            ShowMessage(wxString::Format(L"存放执行记录的文件夹 %s 不是只属于当前用户的文件夹，未改动任何文件。",
                                         ui::ToWx(place.shelf.folder())),
                        kUndoCaption);
            return;
        case quillmark::UndoRefusal::laterUnjournalled:
            ShowMessage(L"这个文件夹此后的一次执行未能写下执行记录，因此不撤销之前的执行：其中的文件可能已再次改名。"
                        L"未改动任何文件。",
                        kUndoCaption);
            return;
        case quillmark::UndoRefusal::otherFolder:
            ShowMessage(L"这个文件夹已不是上次执行所在的文件夹：它此后被移动或替换了。未改动任何文件。", kUndoCaption);
            return;
    }
    const quillmark::JournalHeader& header = last.reading.journal.header;
    const std::int32_t back = quillmark::FilesToTakeBack(last.plan);
    const auto changed = static_cast<std::int32_t>(last.plan.renames.size()) - back;
    wxString question = wxString::Format(L"撤销 %s 的“%s”执行：%d 个文件将改回原来的名字。", wxString::FromUTF8(quillmark::LocalTime(header.started)),
                                         ModeName(header.command), back);
    if (changed > 0) question += wxString::Format(L"\n另有 %d 个文件在执行后已被改动，将保持原样。", changed);
    if (last.reading.state == quillmark::JournalState::cutShort) question += L"\n那次执行未正常结束，只撤销记录下的改名。";
    question += L"\n\n要撤销吗？";
    wxMessageDialog confirm(this, question, kUndoCaption, wxYES_NO | wxNO_DEFAULT | wxICON_NONE);
    if (confirm.ShowModal() != wxID_YES) return;

    wxWindow* const focused = FindFocus();
    EnableRunInputs(false);
    m_startButton->SetLabel(kStopLabel);
    RunLocked([&] {
        WindowSink sink(*this, m_folderPath, m_passRequests, [this](const wxString& text) { ShowMessage(text, L"提示"); });
        quillmark::RunJournalledUndo(place, m_folderPath, last, quillmark::PassProgram::window, sink, PassNotices());
    });
    RestoreFocus(focused);
    CloseAfterPass();
}

void CQuillmarkDlg::EnableRunInputs(bool enable) {
    if (enable) {
        if (IsValidMode(m_mode)) EnableModeInputs(m_mode);
    } else {
        for (int id : kModeInputs) FindWindow(id)->Disable();
    }
    m_chooseFolderButton->Enable(enable);
    for (wxRadioButton* radio : m_modeRadios) radio->Enable(enable);
}

void CQuillmarkDlg::RestoreFocus(wxWindow* focused) {
    if (focused != nullptr && focused->GetParent() == this && focused->IsEnabled()) {
        focused->SetFocus();
    } else {
        m_startButton->SetFocus();
    }
}

void CQuillmarkDlg::EndRun() {
    RefreshFileList();
    EnableRunInputs(true);
    m_startButton->SetLabel(kStartLabel);
    m_progressText->SetLabel(wxString());
}

void CQuillmarkDlg::ReportProgress(std::int32_t fileNumber, std::int32_t fileCount) {
    // The pass runs inside the click, so the text is only seen when the window is
    // repainted: write it then, at most every kRepaintInterval and for the last file.
    // Re-laying out the label for each of a hundred thousand files would cost more
    // than the renames themselves.
    m_shownProgress = {fileNumber, fileCount};
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastRepaint < kRepaintInterval && fileNumber != fileCount) return;
    ShowProgress();
    ui::RepaintDroppingInput(*this, *m_startButton, m_passRequests);
    m_lastRepaint = now;
}

void CQuillmarkDlg::ShowProgress() {
    if (m_shownProgress.first == 0) return;
    m_progressText->SetLabel(wxString::Format(L"%d / %d", m_shownProgress.first, m_shownProgress.second));
}

void CQuillmarkDlg::ReportFailure(const wxString& description) {
    // The box shows over the count of the last renamed file; clicks made during
    // the pass must not land in it.
    ShowProgress();
    ui::RepaintDroppingInput(*this, *m_startButton, m_passRequests);
    ShowMessage(description, L"错误提示");
    m_lastRepaint = std::chrono::steady_clock::now();
}

void CQuillmarkDlg::ShowMessage(const wxString& text, const wxString& caption) {
    wxMessageDialog box(this, text, caption, wxOK | wxICON_NONE);
    box.ShowModal();
}

void CQuillmarkDlg::OnBnClickedAbout() {
    ShowMessage(ui::MakerInformation(), L"Quillmark");
    if (!ui::HomePage().empty()) m_services.openWebAddress(ui::HomePage());
}
