// What only the Windows build has: the system menu's About item, the layered
// window, the icons and the executable's resources, the restart registration, and
// the program itself started on a folder as Explorer's items start it.
#include <windows.h>

#include <oleacc.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "app/about_dlg.h"
#include "app/restart_manager.h"
#include "quillmark_version.h"
#include "tests/support/started_window_msw.h"
#include "tests/ui/ui_test_support.h"
#include "ui/file_list_view.h"
#include "ui/folder_picker.h"

namespace quillmark::testing {
namespace {

using WindowsWindow = MainWindowTest;

// GetHandle returns the toolkit's handle type; the system calls in these tests take an HWND.
HWND Handle(wxWindow* window) { return static_cast<HWND>(window->GetHandle()); }

// Expects the About box and closes it with OK.
class ExpectAboutBox : public wxExpectModalBase<CAboutDlg> {
protected:
    // The expectation answers in place of the modal loop: the returned id becomes the result of
    // ShowModal, so no user is needed.
    int OnInvoked(CAboutDlg*) const override { return wxID_OK; }
};

// The buffer starts zeroed, so a failed call gives an empty string; a text of more than 127
// characters would be cut.
std::wstring MenuItemText(HMENU menu, int position) {
    wchar_t text[128] = {};
    GetMenuStringW(menu, static_cast<UINT>(position), text, 128, MF_BYPOSITION);
    return text;
}

// The system's own items come first, so the added ones are found by their distance from the end:
// separator, undo, preview, separator and About stand at count - 5 to count - 1.
TEST_F(WindowsWindow, TheSystemMenuHasUndoAndPreviewThenEndsWithTheAboutItemThatOpensTheBox) {
    m_dialog->InitDialog();  // a second showing adds no second item
    HMENU menu = GetSystemMenu(Handle(m_dialog), FALSE);
    ASSERT_NE(menu, nullptr);
    const int count = GetMenuItemCount(menu);
    ASSERT_GE(count, 5);
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(count - 5), MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    // Each text is followed by its shortcut after a tab, in the toolkit's spelling.
    EXPECT_EQ(MenuItemText(menu, count - 4).substr(0, 11), L"撤销上次执行(&U)\t");
    // Ids added to a system menu must leave the low four bits zero, as the system uses them
    // itself, and stay below 0xF000, where its own commands start.
    EXPECT_EQ(GetMenuItemID(menu, count - 4), 0x0020u);
    // No folder is chosen: nothing to undo.
    EXPECT_NE(GetMenuState(menu, static_cast<UINT>(count - 4), MF_BYPOSITION) & MF_GRAYED, 0u);
    EXPECT_EQ(MenuItemText(menu, count - 3).substr(0, 10), L"预览(&P)...\t");
    EXPECT_EQ(GetMenuItemID(menu, count - 3), 0x0030u);
    EXPECT_EQ(GetMenuState(menu, static_cast<UINT>(count - 2), MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
    EXPECT_EQ(MenuItemText(menu, count - 1), L"关于 Quillmark(&A)...");
    EXPECT_EQ(GetMenuItemID(menu, count - 1), 0x0010u);
    // One of each item, however often the window was initialised.
    int aboutItems = 0, undoItems = 0;
    for (int i = 0; i < count; ++i) {
        aboutItems += GetMenuItemID(menu, i) == 0x0010u;
        undoItems += GetMenuItemID(menu, i) == 0x0020u;
    }
    EXPECT_EQ(aboutItems, 1);
    EXPECT_EQ(undoItems, 1);

    // The system's own command message, with the low four bits that are the system's.
    for (WPARAM command : {0x0010, 0x001F}) {
        // Both values must open the box, since 0x001F & 0xFFF0 is 0x0010. SendMessageW returns
        // after the box is answered, in time for wxTEST_DIALOG to check that it came up.
        wxTEST_DIALOG(SendMessageW(Handle(m_dialog), WM_SYSCOMMAND, command, 0), ExpectAboutBox());
    }
    // Sent straight to the window, the command gets past the greyed menu item, so the handler
    // itself must answer that no folder is chosen.
    wxTEST_DIALOG(SendMessageW(Handle(m_dialog), WM_SYSCOMMAND, 0x0020, 0), ExpectMessageBox(L"请选择文件夹", L"提示"));
    EXPECT_TRUE(m_dialog->IsShown());
}

TEST_F(WindowsWindow, IsLayeredWithOpacity230AndCarriesTheProgramIcon) {
    EXPECT_NE(GetWindowLongW(Handle(m_dialog), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    BYTE alpha = 0;
    DWORD flags = 0;
    // This call succeeds for a window whose opacity was set with SetLayeredWindowAttributes; the
    // style bit alone isn't enough. 230 of 255 is about 90 percent opaque.
    ASSERT_TRUE(GetLayeredWindowAttributes(Handle(m_dialog), nullptr, &alpha, &flags));
    EXPECT_EQ(alpha, 230);
    EXPECT_EQ(flags & LWA_ALPHA, static_cast<DWORD>(LWA_ALPHA));
    for (WPARAM which : {ICON_BIG, ICON_SMALL}) {
        EXPECT_NE(SendMessageW(Handle(m_dialog), WM_GETICON, which, 0), 0) << which;
    }
}

// The program's own file, opened for its resources only.
class ProgramResources : public ::testing::Test {
protected:
    void SetUp() override {
        m_path = wxString::FromUTF8(QUILLMARK_WINDOW_PROGRAM).ToStdWstring();
        // Mapped this way, none of the program's code runs and its imports aren't loaded, yet
        // FindResourceExW and LoadStringW accept the handle.
        m_module = LoadLibraryExW(m_path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        ASSERT_NE(m_module, nullptr) << QUILLMARK_WINDOW_PROGRAM;
    }
    void TearDown() override {
        // TearDown runs even after a fatal failure in SetUp, when the module is still null.
        if (m_module != nullptr) FreeLibrary(m_module);
    }
    // LockResource gives a pointer into the mapped module, so the bytes are copied out while it is
    // loaded. The length is passed because resources such as icons hold zero bytes. A resource
    // that isn't found gives an empty string.
    std::string Resource(LPCWSTR type, LPCWSTR name, WORD language) const {
        HRSRC found = FindResourceExW(m_module, type, name, language);
        if (found == nullptr) return {};
        const auto* data = static_cast<const char*>(LockResource(LoadResource(m_module, found)));
        return std::string(data, SizeofResource(m_module, found));
    }

    std::wstring m_path;
    HMODULE m_module = nullptr;
};

// Language 0x04 with sublanguage 0x02 shifted up ten bits gives 0x0804, the language that the
// version block's translation names too.
const WORD kChinesePrc = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

TEST_F(ProgramResources, VersionBlockNamesTheProductAndItsVersion) {
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(m_path.c_str(), &ignored);
    ASSERT_GT(size, 0u);
    // VerQueryValueW hands out pointers into this block rather than copies, so it has to outlive
    // fixed, translation and value.
    std::string block(size, '\0');
    ASSERT_TRUE(GetFileVersionInfoW(m_path.c_str(), 0, size, block.data()));

    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    // MAKELONG takes the low word first, so the minor number precedes the major one: version 2.5
    // would give 0x00020005.
    const DWORD ms = MAKELONG(QUILLMARK_VERSION_MINOR, QUILLMARK_VERSION_MAJOR);
    const DWORD ls = MAKELONG(QUILLMARK_VERSION_TWEAK, QUILLMARK_VERSION_PATCH);
    EXPECT_EQ(fixed->dwFileVersionMS, ms);
    EXPECT_EQ(fixed->dwFileVersionLS, ls);
    EXPECT_EQ(fixed->dwProductVersionMS, ms);
    EXPECT_EQ(fixed->dwProductVersionLS, ls);
    EXPECT_EQ(fixed->dwFileFlags, 0u);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    WORD* translation = nullptr;
    ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translation), &length));
    // The translation is a pair of words, language then code page; 1200 is Unicode.
    EXPECT_EQ(translation[0], 0x0804);
    EXPECT_EQ(translation[1], 1200);

    const std::wstring version = wxString(QUILLMARK_VERSION_STRING).ToStdWstring();
    const std::pair<const wchar_t*, std::wstring> strings[] = {
        {L"FileDescription", L"Quillmark"}, {L"ProductName", L"Quillmark"}, {L"FileVersion", version},
        {L"ProductVersion", version},       {L"InternalName", L"quillmark.exe"},
        {L"OriginalFilename", L"quillmark.exe"}, {L"CompanyName", L"Brightfold"},
    };
    for (const auto& [key, expected] : strings) {
        wchar_t* value = nullptr;
        // The string table is named by the translation pair in hexadecimal, four digits each:
        // 0804, then 04b0 for 1200.
        const std::wstring path = std::wstring(L"\\StringFileInfo\\080404b0\\") + key;
        ASSERT_TRUE(VerQueryValueW(block.data(), path.c_str(), reinterpret_cast<void**>(&value), &length))
            << wxString(key).utf8_string();
        EXPECT_EQ(std::wstring(value), expected) << wxString(key).utf8_string();
    }
}

TEST_F(ProgramResources, ManifestIconAndStringAreInPlace) {
    const std::string manifest =
        Resource(RT_MANIFEST, MAKEINTRESOURCEW(1), MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US));
    ASSERT_FALSE(manifest.empty());
    for (const char* part : {"Microsoft.Windows.Common-Controls", "version=\"6.0.0.0\"", "level=\"asInvoker\"",
                             "uiAccess=\"false\"", ">true</dpiAware>"}) {
        EXPECT_NE(manifest.find(part), std::string::npos) << part;
    }

    // One picture, 48 by 48 with 32 bits per pixel.
    const std::string group = Resource(RT_GROUP_ICON, MAKEINTRESOURCEW(128), kChinesePrc);
    // The group starts with three words, the third being the number of images, followed by 14
    // bytes for each image. The size check keeps the reads below within the first entry.
    ASSERT_GE(group.size(), 6u + 14u);
    const auto* header = reinterpret_cast<const WORD*>(group.data());
    EXPECT_EQ(header[2], 1) << "images in the group";
    const auto* entry = reinterpret_cast<const unsigned char*>(group.data() + 6);
    EXPECT_EQ(entry[0], 48);
    EXPECT_EQ(entry[1], 48);
    // In an entry the width and height are bytes 0 and 1, and the bits per pixel are the word at
    // byte 6.
    EXPECT_EQ(*reinterpret_cast<const WORD*>(entry + 6), 32) << "bits per pixel";

    wchar_t text[64] = {};
    EXPECT_GT(LoadStringW(m_module, 101, text, 64), 0);
    EXPECT_EQ(std::wstring(text), L"关于 Quillmark(&A)...");
}

// The system's folder dialog of this process, once it shows; null after the time is up.
HWND WaitForFolderDialog() {
    // 200 tries with 50 ms between them wait about ten seconds.
    for (int tries = 0; tries < 200; ++tries) {
        HWND found = nullptr;
        // A callback can't capture, so the address of found travels in the LPARAM. TRUE goes on to
        // the next window, FALSE stops at the first match.
        EnumWindows(
            [](HWND window, LPARAM result) -> BOOL {
                DWORD process = 0;
                GetWindowThreadProcessId(window, &process);
                wchar_t kind[16] = {};
                GetClassNameW(window, kind, 16);
                // #32770 is the class of the system's standard dialogs. The process check passes
                // over other programs' dialogs, and the visibility check holds out until this one
                // is on the screen.
                if (process != GetCurrentProcessId() || !IsWindowVisible(window) || std::wstring(kind) != L"#32770") {
                    return TRUE;
                }
                *reinterpret_cast<HWND*>(result) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        if (found != nullptr) return found;
        Sleep(50);
    }
    return nullptr;
}

// Answers the folder dialog as a user would: types a folder into its name box and
// confirms, or cancels.
void AnswerFolderDialog(const std::wstring& folder) {
    HWND dialog = WaitForFolderDialog();
    if (dialog == nullptr) return;
    if (!folder.empty()) {
        HWND nameBox = nullptr;
        EnumChildWindows(
            dialog,
            [](HWND child, LPARAM result) -> BOOL {
                wchar_t kind[16] = {};
                GetClassNameW(child, kind, 16);
                if (std::wstring(kind) != L"Edit" || !IsWindowVisible(child) || !IsWindowEnabled(child)) return TRUE;
                *reinterpret_cast<HWND*>(result) = child;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&nameBox));
        // Sent, not posted: the text is in the box before the confirmation below is queued.
        if (nameBox != nullptr) SendMessageW(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
    }
    // Posted, so this thread ends without waiting for the dialog to act on it. An empty folder
    // stands for the user's cancel.
    PostMessageW(dialog, WM_COMMAND, folder.empty() ? IDCANCEL : IDOK, 0);
}

// A reader's view of a window's client area: its accessible object, through the
// system's own request to the window.
struct AccessibleOf {
    // A constructor can't return a failure, so result keeps the system's answer. The methods use
    // object without a check: a caller must see S_OK and a non-null object first.
    explicit AccessibleOf(HWND window) {
        result = AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), IID_IAccessible,
                                            reinterpret_cast<void**>(&object));
    }
    ~AccessibleOf() {
        if (object != nullptr) object->Release();
    }
    // A copy would release the same reference twice.
    AccessibleOf(const AccessibleOf&) = delete;
    AccessibleOf& operator=(const AccessibleOf&) = delete;

    std::string Name(long child) const {
        BSTR text = nullptr;
        if (object->get_accName(Child(child), &text) != S_OK) return "<none>";
        const std::string name = Utf8(wxString(text, SysStringLen(text)));
        SysFreeString(text);
        return name;
    }
    long Role(long child) const { return Number([&](VARIANT* v) { return object->get_accRole(Child(child), v); }); }
    long State(long child) const { return Number([&](VARIANT* v) { return object->get_accState(Child(child), v); }); }
    long Selection() const { return Number([&](VARIANT* v) { return object->get_accSelection(v); }); }
    long Count() const {
        long count = -1;
        object->get_accChildCount(&count);
        return count;
    }

    static VARIANT Child(long id) {
        VARIANT child;
        VariantInit(&child);
        child.vt = VT_I4;
        child.lVal = id;
        return child;
    }
    template <typename Ask>
    static long Number(Ask ask) {
        // A call that doesn't return S_OK and an answer that isn't a VT_I4 both become -1. Child
        // ids and role constants aren't negative, so the tests can tell -1 from a real one.
        VARIANT value;
        VariantInit(&value);
        if (ask(&value) != S_OK || value.vt != VT_I4) return -1;
        return value.lVal;
    }

    IAccessible* object = nullptr;
    HRESULT result = E_FAIL;
};

TEST_F(WindowsWindow, TheFileListReadsAsAListOfItsRowsThroughTheSystemsAccessibility) {
    TempFolder folder;
    for (const char16_t* name : {u"b.txt", u"照片.txt", u"a.txt"}) folder.AddFile(name);
    ChooseFolder(folder);
    const std::vector<std::string> rows = ListRows();
    ASSERT_EQ(rows.size(), 3u);

    HWND list = Handle(Control(IDC_FILE_LIST));
    AccessibleOf reader(list);
    // Skips under Wine alone; on Windows a failed request goes on to fail the assertion below.
    if (FAILED(reader.result) && RunningUnderWine()) {
        GTEST_SKIP() << "Wine's oleacc hands no object of the window's own across (AccessibleObjectFromWindow "
                        "returns 0x" << std::hex << static_cast<unsigned long>(reader.result) << ")";
    }
    ASSERT_EQ(reader.result, S_OK);
    ASSERT_NE(reader.object, nullptr);

    EXPECT_EQ(reader.Count(), 3);
    EXPECT_EQ(reader.Role(CHILDID_SELF), ROLE_SYSTEM_LIST);
    // NameFromLabel strips colons from the end of a label, so the one inside this text stays.
    EXPECT_EQ(reader.Name(CHILDID_SELF), "文件列表：[ 3 个文件 ]");
    for (long child = 1; child <= 3; ++child) {
        SCOPED_TRACE(child);
        EXPECT_EQ(reader.Role(child), ROLE_SYSTEM_LISTITEM);
        // Child ids start at 1, the rows at 0.
        EXPECT_EQ(reader.Name(child), rows[static_cast<std::size_t>(child - 1)]);
        EXPECT_EQ(reader.State(child) & STATE_SYSTEM_SELECTED, 0);
    }
    EXPECT_EQ(reader.Selection(), -1);  // nothing selected
    EXPECT_EQ(reader.Role(4), -1);      // no fourth row

    // A reader selects a row: the list shows it selected, and says so.
    EXPECT_EQ(reader.object->accSelect(SELFLAG_TAKEFOCUS | SELFLAG_TAKESELECTION, AccessibleOf::Child(2)), S_OK);
    auto* view = static_cast<ui::FileListView*>(Control(IDC_FILE_LIST));
    // The view counts from 0, so child 2 is its row 1.
    EXPECT_EQ(view->GetSelection(), 1);
    EXPECT_EQ(reader.Selection(), 2);
    EXPECT_NE(reader.State(2) & STATE_SYSTEM_SELECTED, 0);
    EXPECT_EQ(reader.State(1) & STATE_SYSTEM_SELECTED, 0);

    // The row at a point on the screen, and the rows in order.
    long x = 0, y = 0, width = 0, height = 0;
    ASSERT_EQ(reader.object->accLocation(&x, &y, &width, &height, AccessibleOf::Child(3)), S_OK);
    EXPECT_GT(height, 0);
    // The point lies just inside the row's left edge and halfway down, clear of its neighbours: a
    // row at y 100 with height 20 is asked at y 110.
    EXPECT_EQ(AccessibleOf::Number([&](VARIANT* v) { return reader.object->accHitTest(x + 2, y + height / 2, v); }), 3);
    EXPECT_EQ(AccessibleOf::Number([&](VARIANT* v) {
                  return reader.object->accNavigate(NAVDIR_NEXT, AccessibleOf::Child(1), v);
              }),
              2);

    // A new folder: new rows under the same object.
    TempFolder other;
    other.AddFile(u"z.txt");
    ChooseFolder(other);
    // The object was fetched before the folder changed, so it has to read the list's present rows
    // rather than a copy of the old ones.
    EXPECT_EQ(reader.Count(), 1);
    EXPECT_EQ(reader.Name(1), "z.txt");
    EXPECT_EQ(reader.Name(CHILDID_SELF), "文件列表：[ 1 个文件 ]");
    EXPECT_EQ(reader.Selection(), -1);

    // The window goes while the reader still holds the object: it answers that it is gone.
    m_dialog->Destroy();
    // A top-level window is deleted in idle time after Destroy, so events are handled before the
    // object is asked again.
    Pump();
    long count = -1;
    // The reader's reference keeps the object itself alive though its window is gone; the three
    // calls below must say so without touching the window.
    EXPECT_EQ(reader.object->get_accChildCount(&count), RPC_E_DISCONNECTED);
    BSTR text = nullptr;
    EXPECT_EQ(reader.object->get_accName(AccessibleOf::Child(1), &text), RPC_E_DISCONNECTED);
    EXPECT_EQ(reader.object->accSelect(SELFLAG_TAKESELECTION, AccessibleOf::Child(1)), RPC_E_DISCONNECTED);
    SetUp();  // a window for the fixture to close
}

// What a reader hears: the events of the list, as a hook out of the process's
// context receives them while the thread handles its messages.
std::vector<std::pair<DWORD, LONG>> g_listEvents;
// The hook's callback takes no argument of the caller's, so the window to watch and the events
// heard are globals. Both are set before a hook is installed.
HWND g_listWindow = nullptr;

// The system calls an out-of-context hook on the thread that installed it, so g_listEvents needs
// no lock. Events of parts such as scroll bars carry another object id and are dropped.
void CALLBACK OnWinEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (window == g_listWindow && object == OBJID_CLIENT) g_listEvents.emplace_back(event, child);
}

TEST_F(WindowsWindow, TheFileListTellsReadersOfNewRowsAndOfTheMovingSelection) {
    TempFolder folder;
    for (const char16_t* name : {u"a.txt", u"b.txt", u"c.txt"}) folder.AddFile(name);
    ChooseFolder(folder);
    auto* view = static_cast<ui::FileListView*>(Control(IDC_FILE_LIST));
    g_listWindow = Handle(view);
    g_listEvents.clear();
    // The range between the two events also takes in EVENT_OBJECT_FOCUS and
    // EVENT_OBJECT_SELECTION. Thread 0 means any thread of this process, and no module is given
    // because the callback runs out of context.
    HWINEVENTHOOK hook = SetWinEventHook(EVENT_OBJECT_REORDER, EVENT_OBJECT_SELECTIONREMOVE, nullptr, OnWinEvent,
                                         GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);

    // The user's keys move the selection in the focused list.
    view->SetFocus();
    Pump(100);
    // The system may refuse the focus, for instance while another program is in front, so the
    // outcome is asked and shapes what is expected.
    const bool focused = view->HasFocus();
    // Drops what taking the focus itself caused, so the record starts with the keys.
    g_listEvents.clear();
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = WXK_DOWN;
    down.SetEventObject(view);
    // The keys go straight to the list's handlers and so don't depend on the focus. From no
    // selection, the first Down selects row 0, told as child 1, and the second row 1, told as
    // child 2.
    for (int i = 0; i < 2; ++i) view->GetEventHandler()->ProcessEvent(down);
    std::vector<std::pair<DWORD, LONG>> expected = {{EVENT_OBJECT_SELECTION, 1}, {EVENT_OBJECT_SELECTION, 2}};
    // Where the list has the focus, the row that has it within the list is told too.
    if (focused) expected = {{EVENT_OBJECT_SELECTION, 1}, {EVENT_OBJECT_FOCUS, 1}, {EVENT_OBJECT_SELECTION, 2},
                             {EVENT_OBJECT_FOCUS, 2}};
    // The rows' events; the system's own focus event for the window names no row.
    auto rowEvents = [] {
        std::vector<std::pair<DWORD, LONG>> rows;
        for (const auto& event : g_listEvents) {
            if (event.second != CHILDID_SELF) rows.push_back(event);
        }
        return rows;
    };
    // Events come in while messages are handled, so the test pumps until enough have arrived or
    // the time is up. The moves must be copied before the record is cleared for the refresh.
    const bool heard = PumpUntil([&] { return rowEvents().size() >= expected.size(); }, 2000);
    const auto moves = rowEvents();
    EXPECT_EQ(view->GetSelection(), 1);
    // Then the rows are replaced.
    g_listEvents.clear();
    TempFolder other;
    for (const char16_t* name : {u"d.txt", u"e.txt"}) other.AddFile(name);
    ChooseFolder(other);
    // A fixed wait rather than one that ends at the first notice, so a second notice for the same
    // refresh would be counted.
    Pump(200);
    const auto refresh = g_listEvents;
    // Taken off before the checks, since a skip or a fatal failure returns from the test at once.
    UnhookWinEvent(hook);

    if (!heard && moves.empty() && refresh.empty() && RunningUnderWine()) {
        GTEST_SKIP() << "Wine delivers none of the window's events to a hook out of context in the same process";
    }
    EXPECT_EQ(moves, expected);
    // One notice for all the new rows.
    EXPECT_EQ(std::count(refresh.begin(), refresh.end(), std::make_pair(DWORD{EVENT_OBJECT_REORDER}, LONG{CHILDID_SELF})),
              1);
}

TEST(FolderPicker, TheSystemsFolderDialogGivesTheFullPathOrNothing) {
    TempFolder folder;
    struct Row {
        const char* label;
        std::wstring typed;
        std::u16string expected;
    };
    const Row rows[] = {
        {"chosen", folder.path().wstring(), EngineName(folder.path())},
        {"cancelled", L"", u""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // PickFolder blocks this thread while its dialog is open, so the answering thread has to
        // start first. It gets its own copy of the text.
        std::thread user(AnswerFolderDialog, row.typed);
        const std::u16string picked = ui::PickFolder(nullptr);
        user.join();
        EXPECT_EQ(Utf8(ui::ToWx(picked)), Utf8(ui::ToWx(row.expected)));
    }
}

TEST(RestartManager, RegistersForRestartOnlyWithNoCommandLine) {
    ASSERT_TRUE(RegisterForRestart());
    wchar_t commandLine[RESTART_MAX_CMD_LINE] = {};
    DWORD size = RESTART_MAX_CMD_LINE;
    // Starts as a value other than the expected 0, so the 0 must have come from the call.
    DWORD flags = 0xFFFF;
    const HRESULT read = GetApplicationRestartSettings(GetCurrentProcess(), commandLine, &size, &flags);
    if (FAILED(read) && RunningUnderWine()) {
        GTEST_SKIP() << "Wine accepts the registration but keeps nothing to read back (GetApplicationRestartSettings "
                        "returns 0x" << std::hex << static_cast<unsigned long>(read) << ")";
    }
    ASSERT_TRUE(SUCCEEDED(read));
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(std::wstring(commandLine), L"");
}

// The command lines of Explorer's items: the folder in quotes, and a drive as its
// root, whose separator before the closing quote escapes it.
TEST(WindowProgram, StartedOnAFolderOpensWithItListedAndEndsWhenClosed) {
    TempFolder folder;
    for (const char16_t* name : {u"a.txt", u"b.txt"}) folder.AddFile(name);
    folder.AddFolder(u"sub");
    wchar_t program[MAX_PATH] = {};
    ASSERT_GT(GetFullPathNameW(wxString::FromUTF8(QUILLMARK_WINDOW_PROGRAM).wc_str(), MAX_PATH, program, nullptr), 0u);
    struct Row {
        const char* label;
        std::wstring argument;
        std::u16string folderPath;
        std::string fileCount;  // the label, or "" for any count
    };
    const Row rows[] = {
        {"a folder", L"\"" + folder.path().wstring() + L"\"", folder.FolderPath(), "文件列表：[ 2 个文件 ]"},
        {"a drive", L"\"C:\\\"", u"C:\\\\", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const StartedWindow window = StartAndClose(L"\"" + std::wstring(program) + L"\" " + row.argument);
        ASSERT_TRUE(window.started);
        EXPECT_TRUE(window.shown);
        EXPECT_EQ(Utf8(wxString(window.folderPath)), Utf8(ui::ToWx(row.folderPath)));
        const std::string count = Utf8(wxString(window.fileCount));
        // How many files a drive's root holds depends on the machine, so for it the text before
        // and after the number is checked instead.
        if (!row.fileCount.empty()) {
            EXPECT_EQ(count, row.fileCount);
        } else {
            EXPECT_EQ(count.rfind("文件列表：[ ", 0), 0u) << count;
            EXPECT_NE(count.find(" 个文件 ]"), std::string::npos) << count;
        }
        EXPECT_TRUE(window.ended);
        EXPECT_EQ(window.exitCode, 0u);
    }
}

}  // namespace
}  // namespace quillmark::testing
