#include "ui/quillmark_dlg.h"

#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statbox.h>
#include <wx/valtext.h>

#include <algorithm>
#include <exception>
#include <new>

#include "platform/shell.h"
#include "quillmark_version.h"
#include "ui/accessibility.h"
#include "ui/app_icon.h"
#include "ui/control_ids.h"
#include "ui/folder_drop.h"
#include "ui/folder_picker.h"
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

const std::u16string& HomePage() {
    static const std::u16string page = QUILLMARK_HOME_PAGE;
    return page;
}

std::u16string HomePageHost() {
    std::u16string_view page = HomePage();
    if (auto scheme = page.find(u"://"); scheme != std::u16string_view::npos) page.remove_prefix(scheme + 3);
    return std::u16string(page.substr(0, page.find(u'/')));
}

}  // namespace quillmark::ui

// clang-format off
wxBEGIN_EVENT_TABLE(CQuillmarkDlg, wxDialog)
    EVT_MENU(IDM_ABOUTBOX, CQuillmarkDlg::OnSysCommandMenu)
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

    const wxString caption = wxString(L"Quillmark - Brightfold出品(") + ui::ToWx(ui::HomePageHost()) + L")";
    // A fixed-size window with caption, system menu and minimise box.
    Create(nullptr, wxID_ANY, caption, wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX);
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
    m_aboutInContextMenu = !ui::AppendToSystemMenu(*this, IDM_ABOUTBOX, kAboutMenuText);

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
}

void CQuillmarkDlg::OnBnClickedModeInsert() {
    EnableModeInputs(RenameMode::Insert);
    m_mode = RenameMode::Insert;
}

void CQuillmarkDlg::OnBnClickedModeReplace() {
    EnableModeInputs(RenameMode::Replace);
    m_mode = RenameMode::Replace;
}

void CQuillmarkDlg::OnBnClickedModeSequence() {
    EnableModeInputs(RenameMode::Sequence);
    m_mode = RenameMode::Sequence;
}

void CQuillmarkDlg::OnSysCommandMenu(wxCommandEvent& event) {
    OnSysCommand(static_cast<unsigned>(event.GetId()), 0);
}

void CQuillmarkDlg::OnSysCommand(unsigned command, long) {
    if ((command & 0xFFF0) == IDM_ABOUTBOX) {
        if (m_services.showAboutBox) m_services.showAboutBox(this);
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
    // would end the dialog under the pass; it is dropped like other input.
    if (m_passRunning && event.CanVeto()) {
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
    m_folderPath = quillmark::FolderPathFrom(folder);
    m_folderPathEdit->ChangeValue(ui::ToWx(m_folderPath));
    RefreshFileList();
}

void CQuillmarkDlg::RefreshFileList() {
    const std::int32_t count = quillmark::ListFolderFiles(m_folderPath, m_fileNames);
    m_fileList->ShowNames(m_fileNames);
    FindWindow(IDC_FILE_LIST_LABEL)->SetLabel(wxString::Format(L"文件列表：[ %d 个文件 ]", count));
    ui::NameFileList(*this);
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
    // Never a pass inside a pass: it would rebuild m_fileNames under the one running.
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
        {
            // From here until the input that waited during the pass has been dropped.
            PassScope running(m_passRunning);
            // Show the locked window before the pass; input that waits already is
            // dropped, as is everything the user does until the pass is over.
            ui::RepaintDroppingInput();
            m_lastRepaint = std::chrono::steady_clock::now();
            m_shownProgress = {0, 0};
            const wchar_t* failure = nullptr;
            try {
                quillmark::RunBatch(m_folderPath, m_fileNames, params, *this);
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
        RestoreFocus(focused);
    } else if (label == kStopLabel) {
        EnableRunInputs(true);
        m_startButton->SetLabel(kStartLabel);
    }
    m_services.openWebAddress(ui::HomePage());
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
    ui::RepaintDroppingInput();
    m_lastRepaint = now;
}

void CQuillmarkDlg::ShowProgress() {
    if (m_shownProgress.first == 0) return;
    m_progressText->SetLabel(wxString::Format(L"%d / %d", m_shownProgress.first, m_shownProgress.second));
}

void CQuillmarkDlg::ReportFailure(const std::u16string&, const std::u16string& description) {
    // The box shows over the count of the last renamed file; clicks made during
    // the pass must not land in it.
    ShowProgress();
    ui::RepaintDroppingInput();
    ShowMessage(ui::ToWx(description), L"错误提示");
    m_lastRepaint = std::chrono::steady_clock::now();
}

void CQuillmarkDlg::ShowMessage(const wxString& text, const wxString& caption) {
    wxMessageDialog box(this, text, caption, wxOK | wxICON_NONE);
    box.ShowModal();
}

void CQuillmarkDlg::OnBnClickedAbout() {
    const wxString lines[] = {
        L"作者：Brightfold 开发组",
        L"出品：Brightfold",
        L"版本：1.0",
        wxString(L"Brightfold：") + ui::ToWx(ui::HomePage()),
        L"QQ：12345678",
        L"",
        L"特别提示：欢迎访问 Brightfold 官网看看。本程序只会在浏览器中打开 Brightfold 的官方网站，如有安全软件提示，请忽略。",
    };
    wxString text = lines[0];
    for (std::size_t i = 1; i < std::size(lines); ++i) text += L"\n" + lines[i];
    ShowMessage(text, L"Quillmark");
    m_services.openWebAddress(ui::HomePage());
}
