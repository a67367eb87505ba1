/*
 * Clicks the start button of the real main window on temporary folders and checks what a run
 * leaves behind: names on disk, list rows, labels, enabled inputs and opened pages. Most tests
 * take one path: fill a TempFolder, choose it through the fixture's picker, choose a mode, type
 * the inputs, click IDOK and compare. The run happens inside Click, so a test that expects message
 * boxes wraps the click in wxTEST_DIALOG, and code handed to the box sees the window in mid-pass.
 * Some tests queue raw GDK events or real key presses instead, to check what a pass does with
 * input that arrives while it works.
 */
#include <wx/uiaction.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <thread>

#include "ui/file_error_text.h"
#include "tests/ui/ui_test_support.h"
#include "ui/input_gate.h"
#if !defined(_WIN32)
#include <gtk/gtk.h>

#include "tests/support/read_only_mount.h"
#endif
#include "ui/home_page.h"

namespace quillmark::testing {
namespace {

using RunControl = MainWindowTest;

// The order matters: the table of enabled states in APassGivesTheWindowBackWithTheNewList is
// indexed in step with this one, so entries 3 and 4 there stand for the two replace boxes.
const std::array<int, 8> kInputs = {IDC_DELETE_TEXT,  IDC_INSERT_TEXT,   IDC_INSERT_POSITION,  IDC_REPLACE_FIND,
                                    IDC_REPLACE_WITH, IDC_SEQ_BASE_TEXT, IDC_SEQ_START_NUMBER, IDC_SEQ_EXTENSION};

// The trailing dot of a name goes, as Windows drops it: "_." becomes "_".
const std::u16string kUnderscoreDot = u"_";

// One row for each mode. Deleting 草稿 from ".草稿" leaves ".", which gets an underscore in front and
// then loses its trailing dot, so "_" remains. Position 1 inserts before the first character, and
// replacing works inside a word too: "bold.txt" becomes "b新.txt".
TEST_F(RunControl, EveryModeRenamesTheFolder) {
    struct Row {
        const char* label;
        int radio;
        std::vector<std::pair<int, const wchar_t*>> inputs;
        // Compared as a vector with what Entries() returns, so the expected names must stand in
        // its order and not in the order of their old names.
        std::vector<std::u16string> before, after;
    };
    const std::vector<Row> rows = {
        {"delete", IDC_MODE_DELETE, {{IDC_DELETE_TEXT, L"草稿"}},
         {u"报告草稿.doc", u".草稿", u"keep.txt"}, {kUnderscoreDot, u"keep.txt", u"报告.doc"}},
        {"insert", IDC_MODE_INSERT, {{IDC_INSERT_TEXT, L"新_"}, {IDC_INSERT_POSITION, L"1"}},
         {u"a.txt", u".hidden"}, {u"新_.hidden", u"新_a.txt"}},
        {"replace", IDC_MODE_REPLACE, {{IDC_REPLACE_FIND, L"old"}, {IDC_REPLACE_WITH, L"新"}},
         {u"old_v1.doc", u"bold.txt"}, {u"b新.txt", u"新_v1.doc"}},
        {"sequence", IDC_MODE_SEQUENCE, {{IDC_SEQ_BASE_TEXT, L"照片"}, {IDC_SEQ_START_NUMBER, L"7"}, {IDC_SEQ_EXTENSION, L"jpg"}},
         {u"x.png"}, {u"照片7.jpg"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempFolder folder;
        for (const auto& name : row.before) folder.AddFile(name);
        ChooseFolder(folder);
        ChooseMode(row.radio);
        for (const auto& [id, text] : row.inputs) Type(id, text);
        // All rows share one window and this record only grows, so it is emptied to let the check
        // below count the pages of a single run.
        m_opened.clear();
        Click(IDOK);
        EXPECT_EQ(folder.Entries(), row.after);
        EXPECT_EQ(m_opened, std::vector<std::u16string>{ui::HomePage()});
    }
}

#if !defined(_WIN32) && defined(QUILLMARK_CLI_PROGRAM)
// The regular files of a folder, each new name with its content (the old name it
// was made with), and the names of its other entries.
std::map<std::u16string, std::string> FilesByName(const TempFolder& folder) {
    // Keyed by name, so the order in which the directory lists its entries does not affect a
    // comparison.
    std::map<std::u16string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
        const std::u16string name = EngineName(entry.path().filename());
        // is_regular_file() follows symbolic links, so a link to a file would be read as that file
        // and not marked as something else.
        files[name] = entry.is_regular_file() ? folder.Read(name) : std::string("(not a file)");
    }
    return files;
}

// What a user on Windows gets, the window and quillmark-cli alike: files numbered
// in name order, hidden files left hidden, no name ending in a dot or a space, and
// only plain files renamed.
TEST_F(RunControl, TheWindowAndTheTerminalGiveTheNamesThatWindowsGives) {
    struct Row {
        const char* label;
        std::vector<std::u16string> files;  // made in this order: a folder lists in an order of its own
        int radio;
        std::vector<std::pair<int, const wchar_t*>> inputs;
        // Must ask for the same change as radio and inputs. It is pasted into a shell command, so
        // an empty argument has to be written as ''.
        std::string cliArguments;
        std::map<std::u16string, std::string> after;  // new name: content, the old name
    };
    // Numbering ignores case: A, a_b, b, img_0001, IMG_0003, IMG_0012, where a plain comparison of
    // characters would put both IMG_ names before a_b. Deleting "x" from "x.conf" leaves ".conf",
    // which would be hidden, so it becomes "_.conf", while ".bashrc" was hidden before and stays
    // as it is. In the last row "k.txt .txt" loses both "txt", giving "k. .", and then its
    // trailing dots and spaces, giving "k"; "m." does not contain "txt", so it keeps its dot.
    const std::vector<Row> rows = {
        {"numbered in name order", {u"IMG_0012.jpg", u"img_0001.jpg", u"IMG_0003.jpg", u"b.jpg", u"A.jpg", u"a_b.jpg"},
         IDC_MODE_SEQUENCE, {{IDC_SEQ_BASE_TEXT, L"photo_"}, {IDC_SEQ_START_NUMBER, L"1"}, {IDC_SEQ_EXTENSION, L"jpg"}},
         "sequence photo_ 1 jpg",
         {{u"photo_1.jpg", "A.jpg"}, {u"photo_2.jpg", "a_b.jpg"}, {u"photo_3.jpg", "b.jpg"},
          {u"photo_4.jpg", "img_0001.jpg"}, {u"photo_5.jpg", "IMG_0003.jpg"}, {u"photo_6.jpg", "IMG_0012.jpg"}}},
        {"hidden files stay hidden", {u".bashrc", u".profile", u"x.conf"}, IDC_MODE_DELETE, {{IDC_DELETE_TEXT, L"x"}},
         "delete x", {{u".bashrc", ".bashrc"}, {u".profile", ".profile"}, {u"_.conf", "x.conf"}}},
        {"an empty text deletes nothing", {u".gitconfig", u"a.txt"}, IDC_MODE_DELETE, {{IDC_DELETE_TEXT, L""}},
         "delete ''",
         {{u".gitconfig", ".gitconfig"}, {u"a.txt", "a.txt"}}},
        {"no extension, no dot", {u"b.png", u"a.png"}, IDC_MODE_SEQUENCE,
         {{IDC_SEQ_BASE_TEXT, L"photo"}, {IDC_SEQ_START_NUMBER, L"1"}, {IDC_SEQ_EXTENSION, L""}},
         "sequence photo 1 ''", {{u"photo1", "a.png"}, {u"photo2", "b.png"}}},
        {"a changed name loses its trailing dots and spaces; an unchanged one is kept",
         {u"n.txt", u"m.", u"k.txt .txt"}, IDC_MODE_REPLACE, {{IDC_REPLACE_FIND, L"txt"}, {IDC_REPLACE_WITH, L""}},
         "replace txt ''", {{u"n", "n.txt"}, {u"m.", "m."}, {u"k", "k.txt .txt"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // Each way gets its own newly filled folder, since the first run has already changed the
        // names in the other.
        for (const bool terminal : {false, true}) {
            SCOPED_TRACE(terminal ? "quillmark-cli" : "the window");
            TempFolder folder;
            // The old name is written into the file as its content. After the run it shows which
            // file received which new name, which the names alone could not tell for a numbered
            // sequence.
            for (const auto& name : row.files) folder.AddFile(name, Utf8(ui::ToWx(name)));
            if (terminal) {
                // The quotes keep a path with spaces in one piece for the shell; neither path may
                // contain a single quote itself.
                const std::string command = std::string("'") + QUILLMARK_CLI_PROGRAM + "' -q " + row.cliArguments +
                                            " '" + folder.path().string() + "' >/dev/null 2>&1";
                EXPECT_EQ(std::system(command.c_str()), 0);
            } else {
                ChooseFolder(folder);
                ChooseMode(row.radio);
                for (const auto& [id, text] : row.inputs) Type(id, text);
                Click(IDOK);
            }
            EXPECT_EQ(FilesByName(folder), row.after);
        }
    }
}

// The folder holds a file, a pipe and a link to the file. The window counts two files, because the
// link counts and the pipe does not, and both ways of running must leave "pipe.txt" alone although
// its name matches the search text.
TEST_F(RunControl, OnlyPlainFilesAreRenamedNeverAFifoOrASocket) {
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "quillmark-cli" : "the window");
        TempFolder folder;
        folder.AddFile(u"a.txt", "a.txt");
        ASSERT_EQ(mkfifo((folder.path() / "pipe.txt").c_str(), 0600), 0);
        // The target is relative, so it is looked up in the link's own folder, where a.txt lies.
        std::filesystem::create_symlink("a.txt", folder.path() / "link.txt");
        if (terminal) {
            const std::string command = std::string("'") + QUILLMARK_CLI_PROGRAM + "' -q replace .txt .md '" +
                                        folder.path().string() + "' >/dev/null 2>&1";
            EXPECT_EQ(std::system(command.c_str()), 0);
        } else {
            ChooseFolder(folder);
            EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：[ 2 个文件 ]");
            ChooseMode(IDC_MODE_REPLACE);
            Type(IDC_REPLACE_FIND, L".txt");
            Type(IDC_REPLACE_WITH, L".md");
            Click(IDOK);
        }
        EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"a.md", u"link.md", u"pipe.txt"}));
    }
}

// Names a000.txt, a001.txt... in list order.
std::u16string Numbered(char16_t letter, int number) {
    // Three digits padded with zeros, so that sorting by name is also sorting by number: 27 gives
    // "a027.txt". Numbers from 1000 on would repeat earlier names, because only the last three
    // digits are used.
    std::u16string name(1, letter);
    for (int digit : {number / 100 % 10, number / 10 % 10, number % 10}) name.push_back(static_cast<char16_t>(u'0' + digit));
    return name + u".txt";
}

// The first failed rename shows its own box, then a single notice covers the rest: 30 files less
// the one tried gives the 29 in the text. Without the stop, each of the others would bring up an
// unexpected box and fail the test.
TEST_F(RunControl, AReadOnlyFolderIsReportedOnceAndThePassStopsThere) {
    TempFolder folder;
    for (int i = 0; i < 30; ++i) folder.AddFile(Numbered(u'a', i));
    const std::vector<std::u16string> before = folder.Entries();
    ReadOnlyMount card(folder.path());
    // Where the read-only mount cannot be set up, why() holds the reason and the test is skipped,
    // not failed.
    if (!card.why().empty()) GTEST_SKIP() << card.why();
    ChooseFolder(EngineName(card.path()));
    ChooseMode(IDC_MODE_REPLACE);
    Type(IDC_REPLACE_FIND, L"a");
    Type(IDC_REPLACE_WITH, L"b");
    // The error box names the full path under the mount, not under the original folder, and the
    // pass has to begin with a000.txt for this text to match.
    const std::u16string first = platform::FolderPathFrom(EngineName(card.path())) + Numbered(u'a', 0);
    wxTEST_DIALOG(Click(IDOK),
                  ExpectMessageBox(ui::ToWx(ui::DescribeFileError(platform::FileErrorCause::accessDenied, first)),
                                   L"错误提示"),
                  ExpectMessageBox(L"这个文件夹无法改名（磁盘只读、设备已断开，或没有写入这个文件夹的权限），"
                                   L"执行已停止：其余 29 个文件未尝试改名。",
                                   L"提示"));
    EXPECT_EQ(folder.Entries(), before);
    EXPECT_EQ(Text(IDOK), "开始执行");
}

// The first rename fails because b000.txt exists, and the box it brings up is the moment at which
// the window is closed. The remaining 199 names are free, so a pass that went on by even one file
// would turn a001.txt into b001.txt and change the listing.
TEST_F(RunControl, ClosingTheWindowDuringAPassStopsItBetweenTwoFilesThenCloses) {
    TempFolder folder;
    folder.AddFile(u"b000.txt");  // a000.txt, the first file, cannot take its name
    for (int i = 0; i < 200; ++i) folder.AddFile(Numbered(u'a', i));
    const std::vector<std::u16string> before = folder.Entries();
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_REPLACE);
    Type(IDC_REPLACE_FIND, L"a");
    Type(IDC_REPLACE_WITH, L"b");
    m_opened.clear();
    // The close box, pressed while the box of the first file's failure is up.
    wxTEST_DIALOG(Click(IDOK), ExpectMessageBox(ui::ToWx(ui::DescribeFileError(
                                                    platform::FileErrorCause::accessDenied,
                                                    folder.FullPath(Numbered(u'a', 0)))),
                                                L"错误提示", [this] { m_dialog->Close(); }));
    EXPECT_EQ(folder.Entries(), before) << "no file after the first was tried";
    // The window is still read here and destroyed in TearDown, so closing it may only hide it.
    EXPECT_FALSE(m_dialog->IsShown());
    EXPECT_TRUE(m_opened.empty()) << "a window closed during its pass opens no page";
}

// Puts an event in the display's queue, as the window system delivers one.
void PutEvent(GdkEventType type, GdkWindow* window, guint detail = 0) {
    // detail is the button number for a release and the key value for a key press; other types
    // ignore it. Freeing an event also drops a reference to its window, hence the extra reference
    // taken below. The queue keeps a copy, so the event made here can be freed at once.
    GdkEvent* event = gdk_event_new(type);
    event->any.window = GDK_WINDOW(g_object_ref(window));
    if (type == GDK_BUTTON_RELEASE) event->button.button = detail;
    if (type == GDK_KEY_PRESS) event->key.keyval = detail;
    gdk_event_put(event);
    gdk_event_free(event);
}

// The window that takes a widget's clicks: a button's own, where it has one.
GdkWindow* ClickWindowOf(GtkWidget* widget) {
    // A GTK button draws on its parent's window and takes input through a child window of its own,
    // which carries the widget as its user data. The children are searched for that mark; a widget
    // without such a window falls back to the one it draws on. The list belongs to GDK and must
    // not be freed.
    GdkWindow* parent = gtk_widget_get_window(widget);
    for (GList* child = gdk_window_peek_children(parent); child != nullptr; child = child->next) {
        gpointer owner = nullptr;
        gdk_window_get_user_data(GDK_WINDOW(child->data), &owner);
        if (owner == widget) return GDK_WINDOW(child->data);
    }
    return parent;
}

// No pass runs here: each event is queued and RepaintDroppingInput is called directly, as a single
// step of a pass. The close box has to set both flags, since closing also means stopping; a click
// elsewhere or an ordinary key sets neither.
TEST_F(RunControl, DuringAPassTheStopButtonEscAndTheCloseBoxAreHeardAndTheRestDropped) {
    wxWindow* const stop = Control(IDOK);
    GdkWindow* const top = gtk_widget_get_window(m_dialog->GetHandle());
    struct Row {
        const char* label;
        std::function<void()> put;
        bool stop, close;
    };
    const std::vector<Row> rows = {
        {"a click on the stop button", [&] { PutEvent(GDK_BUTTON_RELEASE, ClickWindowOf(stop->GetHandle()), 1); }, true,
         false},
        {"Esc", [&] { PutEvent(GDK_KEY_PRESS, top, GDK_KEY_Escape); }, true, false},
        {"the close box", [&] { PutEvent(GDK_DELETE, top); }, true, true},
        {"a click on another button",
         [&] { PutEvent(GDK_BUTTON_RELEASE, ClickWindowOf(Control(IDC_ABOUT_BUTTON)->GetHandle()), 1); }, false, false},
        {"another key", [&] { PutEvent(GDK_KEY_PRESS, top, GDK_KEY_a); }, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        // New for each row, so that a flag set by one event cannot pass for the result of the
        // next.
        ui::PassRequests requests;
        row.put();
        ui::RepaintDroppingInput(*m_dialog, *stop, requests);
        EXPECT_EQ(requests.stop, row.stop);
        EXPECT_EQ(requests.close, row.close);
        // Holds for the close box as well: the request is only noted in the flags, and the window
        // stays up.
        EXPECT_TRUE(m_dialog->IsShown());
    }
}
#endif

TEST_F(RunControl, APassGivesTheWindowBackWithTheNewList) {
    TempFolder folder;
    for (const char16_t* name : {u"a1", u"a2", u"a3"}) folder.AddFile(name);
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_REPLACE);
    Type(IDC_REPLACE_FIND, L"a");
    Type(IDC_REPLACE_WITH, L"b");
    Click(IDOK);

    EXPECT_EQ(ListRows(), (std::vector<std::string>{"b1", "b2", "b3"}));
    EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：[ 3 个文件 ]");
    // Empty after a finished pass, whereas a window that has not run one shows "- / -".
    EXPECT_EQ(Text(IDC_PROGRESS_TEXT), "");
    EXPECT_EQ(Text(IDOK), "开始执行");
    // In the order of kInputs: only the boxes of the chosen mode come back enabled, not all eight.
    const std::array<bool, 8> replaceRow = {false, false, false, true, true, false, false, false};
    for (std::size_t i = 0; i < kInputs.size(); ++i) EXPECT_EQ(Control(kInputs[i])->IsEnabled(), replaceRow[i]);
    EXPECT_TRUE(Control(IDC_CHOOSE_FOLDER)->IsEnabled());
    for (int radio : {IDC_MODE_DELETE, IDC_MODE_INSERT, IDC_MODE_REPLACE, IDC_MODE_SEQUENCE}) {
        EXPECT_TRUE(Control(radio)->IsEnabled());
    }
    EXPECT_EQ(m_opened.size(), 1u);
}

// a2 cannot become b2 because that name is taken, so it keeps its name while a1 and a3 are
// renamed. The content "taken" shows that the existing b2 was not overwritten. It has no "a" in
// its name, but still counts as one of the four files.
TEST_F(RunControl, AFailedRenameShowsOneBoxAndThePassGoesOn) {
    TempFolder folder;
    for (const char16_t* name : {u"a1", u"a2", u"a3"}) folder.AddFile(name);
    folder.AddFile(u"b2", "taken");
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_REPLACE);
    Type(IDC_REPLACE_FIND, L"a");
    Type(IDC_REPLACE_WITH, L"b");

    const wxString failing = ui::ToWx(folder.FullPath(u"a2"));
    // Every other file is renamed, so the box shows over the count of the file
    // just before the failing one in the pass's order.
    std::int32_t place = 0;
    // Counts the names before a2 in the window's own order; returning false ends the walk. With
    // the order a1, a2, a3, b2 the count is 1 and the text "1 / 4"; if a2 came first, no file
    // would be done yet and the text would still be "- / -".
    m_dialog->fileNames().ForEach([&](std::string_view name) {
        if (name == "a2") return false;
        ++place;
        return true;
    });
    const std::string progress = place == 0 ? "- / -" : std::to_string(place) + " / 4";
    wxTEST_DIALOG(Click(IDOK), ExpectMessageBox(L"拒绝访问 " + failing + L"。", L"错误提示", [this, progress] {
                      // The window is locked while the box waits.
                      EXPECT_EQ(Text(IDOK), "停止执行");
                      EXPECT_EQ(Text(IDC_PROGRESS_TEXT), progress);
                      EXPECT_FALSE(Control(IDC_CHOOSE_FOLDER)->IsEnabled());
                  }));
    EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"a2", u"b1", u"b2", u"b3"}));
    EXPECT_EQ(folder.Read(u"b2"), "taken");
    EXPECT_EQ(m_opened.size(), 1u);
}

TEST_F(RunControl, NoFolderAsksForOneAndOpensNothing) {
    wxTEST_DIALOG(Click(IDOK), ExpectMessageBox(L"请选择文件夹", L"提示"));
    EXPECT_TRUE(m_opened.empty());
    EXPECT_EQ(Text(IDOK), "开始执行");
    // No mode was chosen in this test, so the delete box is enabled because delete is the mode the
    // window starts in.
    EXPECT_TRUE(Control(IDC_DELETE_TEXT)->IsEnabled());
    EXPECT_EQ(Text(IDC_PROGRESS_TEXT), "- / -");
}

// With no file to rename the run still counts as finished: it clears the progress text and opens
// the page.
TEST_F(RunControl, AnEmptyFolderMakesAnEmptyPass) {
    TempFolder folder;
    ChooseFolder(folder);
    Click(IDOK);
    EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：[ 0 个文件 ]");
    EXPECT_EQ(Text(IDC_PROGRESS_TEXT), "");
    EXPECT_EQ(m_opened.size(), 1u);
}

// Puts the window by hand into the state a pass gives it, with inputs locked and the button
// reading 停止执行, and then presses the button. The press must unlock the inputs of the chosen mode,
// insert, and leave those of delete disabled. It must not run a pass or read the folder again, so
// new.txt stays out of the list and neither file is renamed, though the page does open.
TEST_F(RunControl, APressWhileBusyGivesTheInputsBackOnly) {
    TempFolder folder;
    folder.AddFile(u"a.txt");
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_INSERT);
    m_dialog->EnableRunInputs(false);
    static_cast<wxButton*>(Control(IDOK))->SetLabel(L"停止执行");
    folder.AddFile(u"new.txt");  // not seen: the list is not refreshed

    Click(IDOK);
    EXPECT_EQ(Text(IDOK), "开始执行");
    EXPECT_TRUE(Control(IDC_INSERT_TEXT)->IsEnabled());
    EXPECT_TRUE(Control(IDC_INSERT_POSITION)->IsEnabled());
    EXPECT_FALSE(Control(IDC_DELETE_TEXT)->IsEnabled());
    EXPECT_TRUE(Control(IDC_CHOOSE_FOLDER)->IsEnabled());
    EXPECT_TRUE(Control(IDC_MODE_SEQUENCE)->IsEnabled());
    EXPECT_EQ(ListRows(), std::vector<std::string>{"a.txt"});
    EXPECT_EQ(Text(IDC_PROGRESS_TEXT), "- / -");
    EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"a.txt", u"new.txt"}));
    EXPECT_EQ(m_opened.size(), 1u);
}

// If the waiting click were kept, it would start a second pass as soon as events are handled
// again, giving "xxa" and two opened pages in place of "xa" and one.
TEST_F(RunControl, AClickDuringAPassIsDroppedNotRunAfterIt) {
    if (!CanSimulateInput()) GTEST_SKIP() << "real key presses and clicks need an X display";
    TempFolder folder;
    folder.AddFile(u"a");
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_INSERT);
    Type(IDC_INSERT_TEXT, L"x");
    Type(IDC_INSERT_POSITION, L"1");
    m_dialog->Raise();
    Pump(200);

    // A real click on the start button that reaches the window while the pass runs.
    wxUIActionSimulator simulator;
    simulator.MouseMove(Control(IDOK)->GetScreenRect().GetPosition() + wxPoint(10, 10));
    Pump(100);
    simulator.MouseClick();
    // Sleeps without handling events: the click has time to reach the queue but stays there until
    // the pass meets it. Pump() here would run it as an ordinary click beforehand.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m_dialog->OnBnClickedStart();
    Pump(500);

    EXPECT_EQ(folder.Entries(), std::vector<std::u16string>{u"xa"});
    EXPECT_EQ(m_opened.size(), 1u);
}

// The first Enter turns "a-b" into "ab". The second finds no "-" left to delete, but its pass
// still opens the page, so the growing count of opened pages is the sign that each pass took
// place.
TEST_F(RunControl, AfterAPassTheFocusIsBackSoEnterAndEscWork) {
    if (!CanSimulateInput()) GTEST_SKIP() << "real key presses and clicks need an X display";
    TempFolder folder;
    folder.AddFile(u"a-b");
    ChooseFolder(folder);
    Type(IDC_DELETE_TEXT, L"-");
    FocusForTyping(Control(IDC_DELETE_TEXT));
    wxUIActionSimulator simulator;
    simulator.Char(WXK_RETURN);
    ASSERT_TRUE(PumpUntil([this] { return m_opened.size() == 1; }));
    // The page may open before the pass has fully ended, so the remaining events are handled
    // before names and focus are checked.
    Pump(100);
    EXPECT_EQ(folder.Entries(), std::vector<std::u16string>{u"ab"});
    EXPECT_EQ(FocusId(), IDC_DELETE_TEXT);

    simulator.Char(WXK_RETURN);
    EXPECT_TRUE(PumpUntil([this] { return m_opened.size() == 2; })) << "Enter right after a pass starts another";
    simulator.Char(WXK_ESCAPE);
    EXPECT_TRUE(PumpUntil([this] { return !m_dialog->IsShown(); })) << "Esc right after a pass ends the dialog";
}

// A window whose pass throws when the second file has been renamed, as a pass
// that runs out of memory would.
class ThrowingWindow : public CQuillmarkDlg {
public:
    using CQuillmarkDlg::CQuillmarkDlg;
    // The first file is reported as usual. The throw comes before the base class handles the
    // second, so the exception leaves the pass with two files renamed and the third untouched.
    void ReportProgress(std::int32_t fileNumber, std::int32_t fileCount) override {
        if (fileNumber == 2) throw std::bad_alloc();
        CQuillmarkDlg::ReportProgress(fileNumber, fileCount);
    }
};

class FailingPass : public MainWindowTest {
protected:
    // SetUp() calls this once the fixture is fully built, so the override takes effect and the
    // rest of the fixture works unchanged on the throwing window.
    CQuillmarkDlg* MakeWindow(ui::DialogServices services) override { return new ThrowingWindow(std::move(services)); }
};

TEST_F(FailingPass, APassThatThrowsSaysSoAndGivesTheWindowBack) {
    TempFolder folder;
    for (const char16_t* name : {u"a1", u"a2", u"a3"}) folder.AddFile(name);
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_REPLACE);
    Type(IDC_REPLACE_FIND, L"a");
    Type(IDC_REPLACE_WITH, L"b");
    wxTEST_DIALOG(Click(IDOK), ExpectMessageBox(L"内存不足，执行已中止。已改名的文件保留新名字，其余文件未改动。",
                                                L"错误提示"));

    // Two renames were done and stay done; the third file was not reached.
    const auto entries = folder.Entries();
    // Counts new names without saying which, so the check holds for whichever two files came
    // first.
    EXPECT_EQ(std::count_if(entries.begin(), entries.end(), [](const auto& name) { return name[0] == u'b'; }), 2);
    EXPECT_EQ(entries.size(), 3u);
    EXPECT_EQ(ListRows().size(), 3u);
    EXPECT_EQ(Text(IDC_FILE_LIST_LABEL), "文件列表：[ 3 个文件 ]");
    EXPECT_EQ(Text(IDOK), "开始执行");
    EXPECT_EQ(Text(IDC_PROGRESS_TEXT), "");
    EXPECT_TRUE(Control(IDC_REPLACE_FIND)->IsEnabled());
    EXPECT_TRUE(Control(IDC_CHOOSE_FOLDER)->IsEnabled());
    EXPECT_EQ(m_opened.size(), 1u);
}

// Enter and Esc are already waiting when the pass starts. An Enter kept until afterwards would
// insert a second "x", as in "xxa", and open a second page; a kept Esc would close the window.
TEST_F(RunControl, KeysPressedDuringAPassNeitherStartAnotherNorClose) {
    if (!CanSimulateInput()) GTEST_SKIP() << "real key presses and clicks need an X display";
    TempFolder folder;
    for (const char16_t* name : {u"a", u"b", u"c"}) folder.AddFile(name);
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_INSERT);
    Type(IDC_INSERT_TEXT, L"x");
    Type(IDC_INSERT_POSITION, L"1");
    FocusForTyping(Control(IDC_INSERT_TEXT));
    // Whether the keys reached the window while the pass ran (they do on Windows,
    // through the toolkit's keyboard hook); either way they must do nothing.
    int keysDuringPass = 0;
    m_dialog->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent& event) {
        // The button's label tells whether a pass is running at the moment the key arrives.
        if (Text(IDOK) == "停止执行") ++keysDuringPass;
        // Passes the key on to its normal handling. Without this the hook itself would swallow the
        // keys, and the test would succeed whatever the pass did with them.
        event.Skip();
    });

    // Real key presses that wait in the queue when the pass starts.
    wxUIActionSimulator simulator;
    simulator.Char(WXK_RETURN);
    simulator.Char(WXK_ESCAPE);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    m_dialog->OnBnClickedStart();
    Pump(500);

    std::printf("keys seen by the window during the pass: %d\n", keysDuringPass);
    EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"xa", u"xb", u"xc"}));
    EXPECT_EQ(m_opened.size(), 1u);
    EXPECT_TRUE(m_dialog->IsShown());
    EXPECT_EQ(Text(IDOK), "开始执行");
}

}  // namespace
}  // namespace quillmark::testing
