// quillmark-cli.exe as a user runs it: the built program on real temp folders,
// its arguments through the wide command line and its output redirected to files.
#include <windows.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "cli/console_output.h"
#include "platform/file_system.h"
#include "tests/support/temp_folder.h"

namespace quillmark::cli {
namespace {

using testing::TempFolder;

struct Outcome {
    DWORD status = 0xFFFFFFFF;
    std::string out;
    std::string err;
};

std::wstring Wide(std::u16string_view text) { return std::wstring(text.begin(), text.end()); }
std::wstring Wide(std::string_view utf8) { return Wide(platform::DecodeName(utf8)); }

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One argument quoted as CommandLineToArgvW reads it back.
void AppendQuoted(std::wstring& line, const std::wstring& arg) {
    line.push_back(L'"');
    std::size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line.push_back(c);
    }
    line.append(backslashes * 2, L'\\');
    line.push_back(L'"');
}

std::filesystem::path ProgramPath() {
    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    return (std::filesystem::path(self).parent_path() / QUILLMARK_CLI_PROGRAM_FROM_TESTS).lexically_normal();
}

HANDLE InheritableFile(const std::filesystem::path& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
}

// Runs the program with UTF-8 arguments, each turned into UTF-16 for the command line.
Outcome RunCli(const std::vector<std::string>& args) {
    TempFolder io;
    HANDLE out = InheritableFile(io.path() / "out");
    HANDLE err = InheritableFile(io.path() / "err");
    const std::wstring program = ProgramPath().wstring();
    std::wstring line;
    AppendQuoted(line, program);
    for (const auto& arg : args) {
        line.push_back(L' ');
        AppendQuoted(line, Wide(arg));
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = err;
    PROCESS_INFORMATION process{};
    Outcome outcome;
    // Detached: no console of its own, whose host would keep the output files open.
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, DETACHED_PROCESS, nullptr, nullptr,
                       &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        GetExitCodeProcess(process.hProcess, &outcome.status);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    CloseHandle(err);
    outcome.out = ReadAll(io.path() / "out");
    outcome.err = ReadAll(io.path() / "err");
    return outcome;
}

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string Dir(const TempFolder& folder) { return platform::EncodeName(testing::EngineName(folder.path())); }

std::vector<std::string> Entries(const TempFolder& folder) {
    std::vector<std::string> names;
    for (const auto& name : folder.Entries()) names.push_back(platform::EncodeName(name));
    return names;
}

void AddFiles(const TempFolder& folder, const std::vector<std::string>& names) {
    for (const auto& name : names) folder.AddFile(platform::DecodeName(name), name);
}

TEST(QuillmarkCliExe, RenamesWithTextsFromTheWideCommandLine) {
    // None of these survive the ANSI code page of a Chinese, or any other, system whole.
    struct Case {
        const char* label;
        std::vector<std::string> files;
        std::vector<std::string> args;  // the folder follows
        std::vector<std::string> after;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"replace", {"IMG_1.jpg", "keep.doc"}, {"replace", "IMG_", "照片_"}, {"keep.doc", "照片_1.jpg"},
         {"IMG_1.jpg -> 照片_1.jpg", "keep.doc -> keep.doc"}},
        {"an emoji and an accent", {"a.txt"}, {"insert", "😀 é_", "1"}, {"😀 é_a.txt"}, {"a.txt -> 😀 é_a.txt"}},
        {"delete", {"报告-draft.docx"}, {"delete", "-draft"}, {"报告.docx"}, {"报告-draft.docx -> 报告.docx"}},
        {"sequence", {"b.txt"}, {"sequence", "照片", "0010", "jpg"}, {"照片10.jpg"}, {"b.txt -> 照片10.jpg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        AddFiles(folder, c.files);
        std::vector<std::string> args = c.args;
        if (c.args[1].front() == '-') args.insert(args.begin() + 1, "--");
        args.push_back(Dir(folder) + "\\");  // a trailing separator as a shell completes it
        Outcome outcome = RunCli(args);
        EXPECT_EQ(outcome.status, 0u) << outcome.err;
        EXPECT_EQ(Entries(folder), c.after);
        EXPECT_EQ(SortedLines(outcome.out), c.lines);
    }
}

TEST(QuillmarkCliExe, FailuresAreReportedAsOnLinuxWithWindowsPaths) {
    TempFolder folder;
    AddFiles(folder, {"a1", "B1"});
    Outcome outcome = RunCli({"replace", "a", "b", Dir(folder)});
    EXPECT_EQ(outcome.status, 1u);
    EXPECT_EQ(outcome.out, "B1 -> B1\n");  // binary output: "\n", never "\r\n"
    EXPECT_EQ(outcome.err, "拒绝访问 " + Dir(folder) + "\\a1。\n共 2 个文件：已改名 0 个，不变 1 个，失败 1 个。\n");
    EXPECT_EQ(folder.Read(u"B1"), "B1");  // never replaced, in any letter case
    EXPECT_EQ(folder.Read(u"a1"), "a1");
}

TEST(QuillmarkCliExe, UsageAndFolderErrorsGiveStatusTwoAndRenameNothing) {
    TempFolder folder;
    AddFiles(folder, {"a.txt"});
    const std::string dir = Dir(folder);
    struct Case {
        std::vector<std::string> args;
        std::string errorHas;
    };
    const Case cases[] = {
        {{}, "缺少模式"},
        {{"rename", "a", "b", dir}, "未知的模式“rename”"},
        {{"--frobnicate", "delete", "a", dir}, "未知的选项“--frobnicate”"},
        {{"insert", "x", "1.5", dir}, "位置“1.5”不是 32 位范围内的整数"},
        {{"delete", "a", dir + "\\missing"}, "找不到文件夹“" + dir + "\\missing”"},
        {{"delete", "a", dir + "\\a.txt"}, "“" + dir + "\\a.txt”不是文件夹"},
        {{"delete", "a", dir + "\\a<b"}, "找不到文件夹“" + dir + "\\a<b”"},
        {{"delete", "a", "\\\\nosuchserver.invalid\\share"}, "找不到文件夹“\\\\nosuchserver.invalid\\share”"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorHas);
        Outcome outcome = RunCli(c.args);
        EXPECT_EQ(outcome.status, 2u);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(c.errorHas), std::string::npos) << outcome.err;
        EXPECT_EQ(Entries(folder), std::vector<std::string>{"a.txt"});
    }
}

TEST(QuillmarkCliExe, ADriveRootIsAFolder) {
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 3u);
    const std::string root = platform::EncodeName(std::u16string(windows, windows + 3));  // "C:\"
    Outcome outcome = RunCli({"-n", "--json", "delete", "quillmark-no-such-text", root});
    EXPECT_EQ(outcome.status, 0u) << outcome.err;
    EXPECT_NE(outcome.out.find(R"({"summary":true,"dry_run":true,)"), std::string::npos) << outcome.out;
}

TEST(QuillmarkCliExe, JsonIsUtf8WithTheSameEscapes) {
    TempFolder folder;
    AddFiles(folder, {"照片.txt", "b.txt"});
    folder.AddFolder(u"sub");
    Outcome outcome = RunCli({"--json", "replace", "b", "sub\\b", Dir(folder)});
    EXPECT_EQ(outcome.status, 0u) << outcome.err;
    EXPECT_EQ(SortedLines(outcome.out), (std::vector<std::string>{
                                            R"({"old":"b.txt","new":"sub\\b.txt","status":"renamed"})",
                                            R"({"old":"照片.txt","new":"照片.txt","status":"unchanged"})",
                                            R"({"summary":true,"dry_run":false,"files":2,"renamed":1,"unchanged":1,"failed":0})",
                                        }));
}

TEST(QuillmarkCliExe, DryRunForetellsTheRealRunWithWindowsRules) {
    // Names held in another letter case, a folder among them, and trailing dots and
    // spaces that the system drops.
    const std::vector<std::string> passes[] = {
        {"sequence", "photo", "1", "jpg"}, {"replace", "x", "PHOTO3.jpg"}, {"insert", ". ", "-1"}};
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass[0]);
        TempFolder folder;
        AddFiles(folder, {"b.txt", "Photo1.JPG", "photo3.jpg", "c", "x"});
        folder.AddFolder(u"PHOTO5.JPG");
        const std::vector<std::string> before = Entries(folder);
        std::vector<std::string> real = pass;
        real.insert(real.begin(), "--json");
        real.push_back(Dir(folder));
        std::vector<std::string> preview = real;
        preview.insert(preview.begin(), "-n");

        Outcome foreseen = RunCli(preview);
        EXPECT_EQ(Entries(folder), before);
        Outcome happened = RunCli(real);
        EXPECT_EQ(foreseen.status, happened.status);
        // File for file the same lines; only the summaries differ (dry_run, note).
        std::vector<std::string> a = SortedLines(foreseen.out), b = SortedLines(happened.out);
        ASSERT_EQ(a.size(), 6u);
        ASSERT_EQ(b.size(), 6u);
        EXPECT_EQ(std::vector<std::string>(a.begin(), a.end() - 1), std::vector<std::string>(b.begin(), b.end() - 1));
    }
}

// A console of the test's own, which the program shares: what the program writes
// there is read back from the screen. Wine gives a console only with a display.
class OwnConsole {
public:
    OwnConsole() {
        FreeConsole();
        m_ready = AllocConsole() != 0;
        DWORD mode = 0;
        m_screen = GetStdHandle(STD_OUTPUT_HANDLE);
        m_ready = m_ready && GetConsoleMode(m_screen, &mode);
    }
    ~OwnConsole() {
        SetConsoleCtrlHandler(nullptr, FALSE);
        FreeConsole();
    }
    bool ready() const { return m_ready; }

    // Starts the program on the console, with UTF-8 arguments.
    bool Start(const std::vector<std::string>& args, PROCESS_INFORMATION& process) {
        const std::wstring program = ProgramPath().wstring();
        std::wstring line;
        AppendQuoted(line, program);
        for (const auto& arg : args) {
            line.push_back(L' ');
            AppendQuoted(line, Wide(arg));
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        return CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                              &process) != 0;
    }

    // The whole screen buffer as UTF-8.
    std::string Screen() const {
        CONSOLE_SCREEN_BUFFER_INFO info{};
        GetConsoleScreenBufferInfo(m_screen, &info);
        std::wstring text(static_cast<std::size_t>(info.dwSize.X) * info.dwSize.Y, L' ');
        DWORD read = 0;
        ReadConsoleOutputCharacterW(m_screen, text.data(), static_cast<DWORD>(text.size()), COORD{0, 0}, &read);
        text.resize(read);
        return platform::EncodeName(std::u16string(text.begin(), text.end()));
    }

private:
    bool m_ready = false;
    HANDLE m_screen = nullptr;
};

TEST(QuillmarkCliExe, WritesUtf16ToAConsole) {
    OwnConsole console;
    if (!console.ready()) GTEST_SKIP() << "no console to read back: Wine gives one only with a display";
    TempFolder folder;
    AddFiles(folder, {"IMG_1.jpg"});
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(console.Start({"replace", "IMG_", "照片_", Dir(folder)}, process));
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(status, 0u);
    // Bytes written to a console in its code page would show as other characters.
    const std::string screen = console.Screen();
    EXPECT_NE(screen.find("IMG_1.jpg -> 照片_1.jpg"), std::string::npos) << screen;
    EXPECT_NE(screen.find("共 1 个文件：已改名 1 个，不变 0 个，失败 0 个。"), std::string::npos) << screen;
}

// Ctrl+C while the pass runs stops it between two files: each file keeps one name,
// old or new, the summary says how far it got, and the status is 130.
TEST(QuillmarkCliExe, CtrlCStopsThePassBetweenTwoFiles) {
    OwnConsole console;
    if (!console.ready()) GTEST_SKIP() << "no console to send Ctrl+C to: Wine gives one only with a display";
    constexpr int kFiles = 1500;  // a line each on the console: the pass takes seconds
    TempFolder folder;
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d", i);
        folder.AddFile(platform::DecodeName(name));
    }
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(console.Start({"replace", "f", "g", Dir(folder)}, process));
    // Wait until the pass is under way, then press Ctrl+C. It goes to every program
    // of the console; the test itself ignores it (set only now: a program inherits it).
    for (int i = 0; i < 100 && console.Screen().find(" -> g") == std::string::npos; ++i) Sleep(100);
    SetConsoleCtrlHandler(nullptr, TRUE);
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(status, 130u);
    int newNames = 0, oldNames = 0;
    for (const auto& name : folder.Entries()) (name[0] == u'g' ? newNames : oldNames)++;
    EXPECT_GT(newNames, 0);
    EXPECT_GT(oldNames, 0);
    EXPECT_EQ(newNames + oldNames, kFiles);  // no file lost
    EXPECT_NE(console.Screen().find("已中断：共 1500 个文件，已处理 " + std::to_string(newNames) + " 个"),
              std::string::npos);
}

// NTFS keeps a unit that is half of no pair as it is; the bytes of such a name must
// come back whole, and --json names the unit itself.
TEST(NamesAsBytesOnWindows, KeepEveryUnitAndJsonEscapesHalfPairs) {
    const std::u16string names[] = {u"照片\U0001F600.txt", u"a\xD800" u"b", u"\xDC00", u"x\xDBFF\xDBFF\xDFFF" u"y",
                                    u"\xDFFF\xD800"};
    for (const auto& name : names) EXPECT_EQ(platform::DecodeName(platform::EncodeName(name)), name);
    std::string json;
    AppendJsonString(json, u"a\xD800" u"b\U0001F600\xDC80\"\\\n");
    EXPECT_EQ(json, "\"a\\ud800b\xF0\x9F\x98\x80\\udc80\\\"\\\\\\n\"");
}

TEST(QuillmarkCliExe, HelpAndVersionAreTheSameBytesAsOnLinux) {
    Outcome help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0u);
    EXPECT_EQ(help.out.rfind("用法：quillmark-cli [选项] 模式 参数... 文件夹\n", 0), 0u);
    EXPECT_EQ(help.out.find('\r'), std::string::npos);
    Outcome version = RunCli({"delete", "--version"});
    EXPECT_EQ(version.status, 0u);
    EXPECT_EQ(version.out, "quillmark-cli 1.0.0.2\n");
}

TEST(QuillmarkCliExe, AnUndoPutsNamesBackAndLeavesAFileWrittenToSince) {
    TempFolder folder;
    AddFiles(folder, {"报告.txt", "note.txt", "edited.txt"});
    ASSERT_EQ(RunCli({"replace", ".txt", ".md", Dir(folder)}).status, 0u);
    ASSERT_EQ(Entries(folder), (std::vector<std::string>{"edited.md", "note.md", "报告.md"}));
    Sleep(50);  // the file system's clock may lag the program's
    std::ofstream(folder.path() / "edited.md", std::ios::app) << "more";

    Outcome undo = RunCli({"undo", Dir(folder)});
    EXPECT_EQ(undo.status, 1u);  // the edited file is reported and left alone
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"edited.md", "note.txt", "报告.txt"}));
    EXPECT_NE(undo.err.find("edited.md"), std::string::npos) << undo.err;

    // The journals are in the user's local application data, and the undo is one of them.
    Outcome history = RunCli({"history", "--json", Dir(folder)});
    EXPECT_EQ(history.status, 0u);
    EXPECT_EQ(std::count(history.out.begin(), history.out.end(), '\n'), 2);
    EXPECT_NE(history.out.find("\"command\":[\"undo\","), std::string::npos) << history.out;
    EXPECT_NE(history.out.find("\\\\Quillmark\\\\"), std::string::npos) << history.out;
}

// Only the renames that the pass made are undone, and the newest journal decides: a
// damaged one stops the undo, and no older pass is taken back in its place.
TEST(QuillmarkCliExe, OnlyTheRenamesMadeAreUndoneAndADamagedNewestJournalStopsTheUndo) {
    TempFolder folder;
    AddFiles(folder, {"a1", "b1", "b2"});
    ASSERT_EQ(RunCli({"replace", "1", "2", Dir(folder)}).status, 1u);  // b1 meets b2
    std::filesystem::remove(folder.path() / "b1");                     // moved away since
    Outcome undo = RunCli({"undo", Dir(folder)});
    EXPECT_EQ(undo.status, 0u) << undo.err;
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"a1", "b2"}));

    // The newest journal (the undo's), with its first line damaged.
    Outcome history = RunCli({"history", "--json", Dir(folder)});
    const std::size_t at = history.out.find("\"journal\":\"");
    ASSERT_NE(at, std::string::npos) << history.out;
    std::string escaped = history.out.substr(at + 11, history.out.find('"', at + 11) - at - 11);
    std::string path;
    for (std::size_t i = 0; i < escaped.size(); ++i) path.push_back(escaped[i] == '\\' ? escaped[++i] : escaped[i]);
    const std::filesystem::path journal = testing::NativePath(platform::DecodeName(path));
    std::string text;
    {
        std::ifstream in(journal, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), {});
    }
    ASSERT_FALSE(text.empty()) << path;
    text[0] = 'x';
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;
    Outcome refused = RunCli({"undo", Dir(folder)});
    EXPECT_EQ(refused.status, 2u);
    EXPECT_NE(refused.err.find("第 1 行"), std::string::npos) << refused.err;
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"a1", "b2"}));
}

// The journals' folder must not lead elsewhere: a link (a reparse point) planted in
// its place is refused, by the pass (which renames without a journal and says why)
// and by the undo, and nothing is written where it leads.
TEST(QuillmarkCliExe, AStateFolderThatIsALinkIsRefused) {
    PWSTR local = nullptr;
    ASSERT_EQ(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local), S_OK);
    const std::filesystem::path shelf = std::filesystem::path(local) / L"Quillmark";
    CoTaskMemFree(local);
    const std::filesystem::path kept = shelf.wstring() + L".kept";
    std::error_code error;
    std::filesystem::rename(shelf, kept, error);  // the journals of the tests before, if any
    TempFolder elsewhere;
    if (!CreateSymbolicLinkW(shelf.c_str(), elsewhere.path().c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        const DWORD cause = GetLastError();
        std::filesystem::rename(kept, shelf, error);
        GTEST_SKIP() << "this system makes no folder link here (CreateSymbolicLinkW: error " << cause << ")";
    }
    const DWORD attributes = GetFileAttributesW(shelf.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        // Wine 8 makes the link but does not follow it, nor show it as a reparse point.
        RemoveDirectoryW(shelf.c_str());
        DeleteFileW(shelf.c_str());
        std::filesystem::rename(kept, shelf, error);
        GTEST_SKIP() << "this system's folder link is not seen as a reparse point (attributes " << std::hex
                     << attributes << ")";
    }
    TempFolder folder;
    AddFiles(folder, {"a1"});
    Outcome pass = RunCli({"replace", "a", "b", Dir(folder)});
    Outcome undo = RunCli({"undo", Dir(folder)});
    RemoveDirectoryW(shelf.c_str());  // the link alone, not what it leads to
    std::filesystem::rename(kept, shelf, error);
    EXPECT_FALSE(error && std::filesystem::exists(kept)) << "the journals stay at " << kept.string();

    EXPECT_EQ(pass.status, 0u) << pass.err;
    EXPECT_NE(pass.err.find("链接"), std::string::npos) << pass.err;
    EXPECT_EQ(undo.status, 2u) << undo.err;
    EXPECT_NE(undo.err.find("链接"), std::string::npos) << undo.err;
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"b1"});
    EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
}

}  // namespace
}  // namespace quillmark::cli
