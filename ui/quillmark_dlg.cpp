// The main window itself: its controls made from the template, the modes and their
// inputs, the folder choice with the file list, the menus and the keys.
#include "ui/quillmark_dlg.h"

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statbox.h>
#include <wx/valtext.h>

#include <algorithm>

#include "pass/listing.h"
#include "platform/file_system.h"
#include "platform/shell.h"
#include "platform/user_paths.h"
#include "ui/accessibility.h"
#include "ui/app_icon.h"
#include "ui/control_ids.h"
#include "ui/folder_drop.h"
#include "ui/folder_picker.h"
#include "ui/home_page.h"
#include "ui/main_dialog_layout.h"
#include "ui/system_menu.h"
#include "ui/text_convert.h"

using quillmark::RenameMode;
using quillmark::RenameParams;
namespace ui = quillmark::ui;

namespace {

// The string IDS_ABOUTBOX.
const wchar_t kAboutMenuText[] = L"关于 Quillmark(&A)...";
// The undo command, with its shortcut: Ctrl+Z belongs to the text boxes.
const wchar_t kUndoMenuText[] = L"撤销上次执行(&U)\tCtrl+Shift+Z";
const wchar_t kPreviewMenuText[] = L"预览(&P)...\tCtrl+Shift+P";

// The standard system commands that the window carries out itself.
constexpr unsigned kScMinimize = 0xF020;
constexpr unsigned kScClose = 0xF060;
constexpr unsigned kScRestore = 0xF120;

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
        // The radios are one tab stop together, the checked one, so that a keyboard
        // reaches the mode (see ui/accessibility.h).
        if (control.kind == ui::ControlKind::label || control.kind == ui::ControlKind::groupBox) {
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

void CQuillmarkDlg::SelectMode(RenameMode mode) {
    EnableModeInputs(mode);
    m_mode = mode;
    UpdatePreview();
}

void CQuillmarkDlg::OnBnClickedModeDelete() { SelectMode(RenameMode::Delete); }

void CQuillmarkDlg::OnBnClickedModeInsert() { SelectMode(RenameMode::Insert); }

void CQuillmarkDlg::OnBnClickedModeReplace() { SelectMode(RenameMode::Replace); }

void CQuillmarkDlg::OnBnClickedModeSequence() { SelectMode(RenameMode::Sequence); }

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

bool CQuillmarkDlg::FolderChosen() {
    if (!m_folderPath.empty()) return true;
    ShowMessage(L"请选择文件夹", L"提示");
    return false;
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

void CQuillmarkDlg::EnableRunInputs(bool enable) {
    if (enable) {
        if (IsValidMode(m_mode)) EnableModeInputs(m_mode);
    } else {
        for (int id : kModeInputs) FindWindow(id)->Disable();
    }
    m_chooseFolderButton->Enable(enable);
    for (wxRadioButton* radio : m_modeRadios) radio->Enable(enable);
}

void CQuillmarkDlg::ShowMessage(const wxString& text, const wxString& caption) {
    wxMessageDialog box(this, text, caption, wxOK | wxICON_NONE);
    box.ShowModal();
}

void CQuillmarkDlg::OnBnClickedAbout() {
    ShowMessage(ui::MakerInformation(), L"Quillmark");
    if (!ui::HomePage().empty()) m_services.openWebAddress(ui::HomePage());
}
