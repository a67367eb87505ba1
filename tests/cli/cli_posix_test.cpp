// quillmark-cli as a user runs it: the built program on real temp folders.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "pass/journal.h"
#include "tests/support/read_only_mount.h"
#include "tests/support/temp_folder.h"

extern char** environ;

namespace quillmark::cli {
namespace {

using testing::ReadOnlyMount;
using testing::TempFolder;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

Outcome RunCli(const std::vector<std::string>& args) {
    TempFolder io;
    const std::string outPath = (io.path() / "out").string();
    const std::string errPath = (io.path() / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(QUILLMARK_CLI_PROGRAM)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome outcome;
    if (posix_spawn(&pid, QUILLMARK_CLI_PROGRAM, &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = ReadAll(outPath);
    outcome.err = ReadAll(errPath);
    return outcome;
}

std::vector<std::string> SortedLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

std::string Dir(const TempFolder& folder) { return folder.path().string(); }

// The folder's entries in bytes, sorted.
std::vector<std::string> Entries(const TempFolder& folder) {
    std::vector<std::string> names;
    for (const auto& name : folder.Entries()) names.push_back(platform::EncodeName(name));
    return names;
}

void AddFiles(const TempFolder& folder, const std::vector<std::string>& names) {
    for (const auto& name : names) folder.AddFile(platform::DecodeName(name), name);
}

TEST(QuillmarkCli, EachModeRenamesAndPrintsOneLinePerFile) {
    struct Case {
        const char* label;
        std::vector<std::string> files;
        std::vector<std::string> args;  // the folder follows
        std::vector<std::string> after;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"delete", {"IMG_1.jpg", "IMG_2.jpg"}, {"delete", "IMG_"}, {"1.jpg", "2.jpg"},
         {"IMG_1.jpg -> 1.jpg", "IMG_2.jpg -> 2.jpg"}},
        {"insert", {"report.txt"}, {"insert", "2024_", "7"}, {"report2024_.txt"}, {"report.txt -> report2024_.txt"}},
        {"insert at the end", {"a"}, {"insert", "_z", "-1"}, {"a_z"}, {"a -> a_z"}},
        {"replace", {"old_v1.doc", "keep.doc"}, {"replace", "old", "new"}, {"keep.doc", "new_v1.doc"},
         {"keep.doc -> keep.doc", "old_v1.doc -> new_v1.doc"}},
        {"sequence", {"b.txt"}, {"sequence", "photo", "0010", "jpg"}, {"photo10.jpg"}, {"b.txt -> photo10.jpg"}},
        {"options after the mode", {"a.txt"}, {"replace", "a", "b", "-q"}, {"b.txt"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TempFolder folder;
        AddFiles(folder, c.files);
        std::vector<std::string> args = c.args;
        args.push_back(Dir(folder));
        Outcome outcome = RunCli(args);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(Entries(folder), c.after);
        EXPECT_EQ(SortedLines(outcome.out), c.lines);
    }
}

TEST(QuillmarkCli, AFailedRenameIsReportedOnStandardErrorAndGivesStatusOne) {
    TempFolder folder;
    AddFiles(folder, {"a1", "b1"});
    Outcome outcome = RunCli({"replace", "a", "b", Dir(folder)});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.out, "b1 -> b1\n");
    EXPECT_EQ(outcome.err, "拒绝访问 " + Dir(folder) + "/a1。\n共 2 个文件：已改名 0 个，不变 1 个，失败 1 个。\n");
    EXPECT_EQ(folder.Read(u"b1"), "b1");  // never replaced
    EXPECT_EQ(folder.Read(u"a1"), "a1");
}

TEST(QuillmarkCli, UsageAndFolderErrorsGiveStatusTwoAndRenameNothing) {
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
        {{"delete", dir}, "参数太少"},
        {{"insert", "x", "1.5", dir}, "位置“1.5”不是 32 位范围内的整数"},
        {{"sequence", "p", "2147483648", "jpg", dir}, "起始编号“2147483648”"},
        {{"delete", "a", dir + "/missing"}, "找不到文件夹“" + dir + "/missing”"},
        {{"delete", "a", dir + "/a.txt"}, "“" + dir + "/a.txt”不是文件夹"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorHas);
        Outcome outcome = RunCli(c.args);
        EXPECT_EQ(outcome.status, 2);
        EXPECT_EQ(outcome.out, "");
        EXPECT_NE(outcome.err.find(c.errorHas), std::string::npos) << outcome.err;
        EXPECT_EQ(Entries(folder), std::vector<std::string>{"a.txt"});
    }
}

TEST(QuillmarkCli, TextsAndNamesThatBeginWithADash) {
    TempFolder folder;
    AddFiles(folder, {"-n.txt", "a-x"});
    Outcome replace = RunCli({"replace", "--", "-n", "+n", Dir(folder)});
    EXPECT_EQ(replace.status, 0) << replace.err;
    Outcome del = RunCli({"-q", "--", "delete", "-x", Dir(folder)});
    EXPECT_EQ(del.status, 0) << del.err;
    EXPECT_EQ(del.out, "");
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"+n.txt", "a"}));
}

TEST(QuillmarkCli, JsonGivesAnObjectPerFileThenASummaryAndKeepsBytesThatAreNotUtf8) {
    TempFolder folder;
    AddFiles(folder, {"\xff" "a.txt", "b.txt", "b.md"});
    Outcome outcome = RunCli({"--json", "replace", ".txt", ".md", Dir(folder)});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "");
    std::vector<std::string> lines = SortedLines(outcome.out);
    EXPECT_EQ(lines, (std::vector<std::string>{
                         R"({"old":"\udcffa.txt","new":"\udcffa.md","status":"renamed"})",
                         R"({"old":"b.md","new":"b.md","status":"unchanged"})",
                         R"({"old":"b.txt","new":"b.md","status":"failed","cause":"accessDenied","message":"拒绝访问 )" +
                             Dir(folder) + R"(/b.txt。"})",
                         R"({"summary":true,"dry_run":false,"files":3,"renamed":1,"unchanged":1,"failed":1})",
                     }));
    EXPECT_EQ(outcome.out.substr(outcome.out.rfind("{\"summary\"")).back(), '\n');  // the summary comes last
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"b.md", "b.txt", "\xff" "a.md"}));
}

TEST(QuillmarkCli, DryRunChangesNothingAndForetellsTheRealRun) {
    TempFolder folder;
    AddFiles(folder, {"b.txt", "photo1.jpg", "photo3.jpg", "c", ".hidden"});
    folder.AddFolder(u"photo5.jpg");
    const std::vector<std::string> before = Entries(folder);

    Outcome preview = RunCli({"-n", "--json", "sequence", "photo", "1", "jpg", Dir(folder)});
    EXPECT_EQ(Entries(folder), before);
    Outcome real = RunCli({"--json", "sequence", "photo", "1", "jpg", Dir(folder)});
    EXPECT_EQ(preview.status, real.status);

    // File for file the same lines; only the summaries differ (dry_run, note).
    std::vector<std::string> foreseen = SortedLines(preview.out);
    std::vector<std::string> happened = SortedLines(real.out);
    ASSERT_EQ(foreseen.size(), 6u);
    ASSERT_EQ(happened.size(), 6u);
    EXPECT_EQ(std::vector<std::string>(foreseen.begin(), foreseen.end() - 1),
              std::vector<std::string>(happened.begin(), happened.end() - 1));
    EXPECT_NE(foreseen.back().find(R"("dry_run":true)"), std::string::npos);
    EXPECT_NE(foreseen.back().find(R"("note":"权限不足)"), std::string::npos);
}

TEST(QuillmarkCli, DryRunInTextShowsEachFileAndASummary) {
    TempFolder folder;
    AddFiles(folder, {"abc.txt", "x.txt"});
    folder.AddFile(u"_.txt");
    Outcome outcome = RunCli({"delete", "abc", Dir(folder), "--dry-run"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(SortedLines(outcome.out),
              (std::vector<std::string>{
                  "不变    _.txt",
                  "不变    x.txt",
                  "将失败  abc.txt -> _.txt：拒绝访问 " + Dir(folder) + "/abc.txt。",
                  "权限不足、文件正被占用、磁盘已满、输入输出错误，以及不区分字母大小写或拒收某些字符的文件系统（如 FAT、exFAT）上的冲突，都无法预先知道，真正改名时仍可能出现。",
                  "预览：共 3 个文件，将改名 0 个，不变 2 个，将失败 1 个。",
              }));
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"_.txt", "abc.txt", "x.txt"}));
}

// Lines enough to fill a pipe and the program's buffer many times over.
constexpr int kBlockingFiles = 20000;

// Files f00000 and on, each holding its own name.
void AddNumberedFiles(const TempFolder& folder) {
    for (int i = 0; i < kBlockingFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d", i);
        std::ofstream(folder.path() / name) << name;
    }
}

// Starts replace f g over the folder with its standard output into a pipe that
// nobody reads, and waits until the pipe is full: the program is then blocked in the
// middle of the pass. Gives the program's pid and the pipe's end to read, or a pid
// of 0 when it did not come to that. Standard error goes to errPath when one is given.
pid_t StartBlockedPass(const TempFolder& folder, const std::string& errPath, int& outFd) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return 0;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
    posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
    if (!errPath.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    std::vector<std::string> args = {QUILLMARK_CLI_PROGRAM, "replace", "f", "g", Dir(folder)};
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, QUILLMARK_CLI_PROGRAM, &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    close(pipeEnds[1]);
    outFd = pipeEnds[0];
    if (!started) return 0;
    int waiting = 0;
    for (int queued = 0; queued < 60000 && waiting < 1000; ++waiting) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ioctl(pipeEnds[0], FIONREAD, &queued);
    }
    if (waiting < 1000) return pid;
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return 0;
}

// A signal while the pass runs stops it between two files: each file keeps one name,
// old or new, and the summary says how far it got. The program's output goes to a
// pipe that is read only after the signal, so the pass is surely in its middle then.
TEST(QuillmarkCli, ASignalStopsThePassBetweenTwoFilesAndTheSummarySaysHowFar) {
    for (int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        TempFolder folder;
        AddNumberedFiles(folder);
        TempFolder io;
        const std::string errPath = (io.path() / "err").string();
        int outFd = -1;
        const pid_t pid = StartBlockedPass(folder, errPath, outFd);
        ASSERT_NE(pid, 0) << "the program never filled its pipe";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        kill(pid, signal);

        std::string out;
        char buffer[1 << 16];
        for (ssize_t got; (got = read(outFd, buffer, sizeof buffer)) > 0;) out.append(buffer, got);
        close(outFd);
        int status = 0;
        waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 128 + signal);

        const int renamed = static_cast<int>(std::count(out.begin(), out.end(), '\n'));
        EXPECT_GT(renamed, 0);
        EXPECT_LT(renamed, kBlockingFiles);
        int newNames = 0, oldNames = 0;
        for (const auto& name : folder.Entries()) (name[0] == u'g' ? newNames : oldNames)++;
        EXPECT_EQ(newNames, renamed);
        EXPECT_EQ(oldNames, kBlockingFiles - renamed);  // no file lost, none left half-way
        EXPECT_EQ(ReadAll(errPath), "已中断：共 20000 个文件，已处理 " + std::to_string(renamed) + " 个（已改名 " +
                                        std::to_string(renamed) + " 个，不变 0 个，失败 0 个），其余 " +
                                        std::to_string(kBlockingFiles - renamed) + " 个未动。\n");
    }
}

TEST(QuillmarkCli, AReadOnlyFolderStopsThePassAtItsFirstFailureWithStatusOne) {
    TempFolder folder;
    for (int i = 0; i < 40; ++i) folder.AddFile(u"a" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                                     std::u16string(1, static_cast<char16_t>(u'0' + i / 26)) + u".txt");
    const std::vector<std::string> before = Entries(folder);
    ReadOnlyMount card(folder.path());
    if (!card.why().empty()) GTEST_SKIP() << card.why();
    const Outcome plain = RunCli({"replace", "a", "b", card.path().string()});
    EXPECT_EQ(plain.status, 1);
    // One failure, then the stop: not a line for each of the forty files.
    EXPECT_EQ(std::count(plain.err.begin(), plain.err.end(), '\n'), 2) << plain.err;
    const Outcome json = RunCli({"--json", "replace", "a", "b", card.path().string()});
    EXPECT_EQ(json.status, 1);
    EXPECT_NE(json.out.find("\"failed\":1,\"stopped\":\"folderFailed\",\"untouched\":39}"), std::string::npos)
        << json.out;
    EXPECT_EQ(Entries(folder), before);
}

TEST(QuillmarkCli, HelpAndVersion) {
    Outcome help = RunCli({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_EQ(help.out.rfind("用法：quillmark-cli [选项] 模式 参数... 文件夹\n", 0), 0u);
    Outcome version = RunCli({"delete", "--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "quillmark-cli 1.0.0.2\n");
}

// The journal goes to a state folder of the test's own, so that tests neither see
// each other's passes nor leave any in the user's.
class QuillmarkCliJournal : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_STATE_HOME", state.path().c_str(), 1); }
    void TearDown() override { unsetenv("XDG_STATE_HOME"); }

    // The folder's files and their contents, sorted by name.
    static std::vector<std::pair<std::string, std::string>> Contents(const TempFolder& folder) {
        std::vector<std::pair<std::string, std::string>> contents;
        for (const auto& name : folder.Entries()) contents.emplace_back(platform::EncodeName(name), folder.Read(name));
        return contents;
    }
    std::vector<std::filesystem::path> Journals() const {
        std::vector<std::filesystem::path> journals;
        for (const auto& entry : std::filesystem::directory_iterator(state.path() / "quillmark")) {
            journals.push_back(entry.path());
        }
        std::sort(journals.begin(), journals.end());
        return journals;
    }

    TempFolder state;
};

TEST_F(QuillmarkCliJournal, AnUndoPutsEveryNameBackAndCanItselfBeUndone) {
    TempFolder folder;
    for (const char* name : {"IMG_1.jpg", "IMG_2.jpg", "IMG 3 %.jpg", "notes.txt", "IMG_4.jpg", "PIC_4.jpg"}) {
        folder.AddFile(platform::DecodeName(name), std::string("content of ") + name);
    }
    const auto before = Contents(folder);
    Outcome pass = RunCli({"replace", "IMG", "PIC", Dir(folder)});
    ASSERT_EQ(pass.status, 1);  // IMG_4.jpg meets PIC_4.jpg
    const auto renamed = Contents(folder);

    Outcome undo = RunCli({"undo", Dir(folder)});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Contents(folder), before);
    EXPECT_EQ(SortedLines(undo.out), (std::vector<std::string>{"PIC 3 %.jpg -> IMG 3 %.jpg", "PIC_1.jpg -> IMG_1.jpg",
                                                               "PIC_2.jpg -> IMG_2.jpg"}));

    Outcome redo = RunCli({"undo", Dir(folder)});
    EXPECT_EQ(redo.status, 0) << redo.err;
    EXPECT_EQ(Contents(folder), renamed);

    Outcome history = RunCli({"history", "--json", Dir(folder)});
    EXPECT_EQ(history.status, 0);
    std::vector<std::string> lines = SortedLines(history.out);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(history.out.find("{\"number\":1,"), std::string::npos);
    EXPECT_NE(history.out.find("\"command\":[\"replace\",\"IMG\",\"PIC\"],\"state\":\"done\",\"renamed\":3,"
                               "\"unchanged\":2,\"failed\":1"),
              std::string::npos)
        << history.out;
    EXPECT_EQ(std::count(history.out.begin(), history.out.end(), '\n'), 3);
}

TEST_F(QuillmarkCliJournal, AFileChangedSinceThePassIsReportedAndLeftAlone) {
    TempFolder folder;
    for (const char* name : {"a1", "a2", "a3", "a4"}) folder.AddFile(platform::DecodeName(name), name);
    ASSERT_EQ(RunCli({"replace", "a", "b", Dir(folder)}).status, 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // the file system's clock may lag
    std::ofstream(folder.path() / "b2", std::ios::app) << " and more";      // changed
    std::filesystem::remove(folder.path() / "b3");                           // removed
    std::filesystem::rename(folder.path() / "b4", folder.path() / "moved");  // renamed

    Outcome preview = RunCli({"undo", "-n", "--json", Dir(folder)});
    EXPECT_EQ(preview.status, 1);
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"b1", "b2", "moved"}));  // a preview changes nothing

    Outcome undo = RunCli({"undo", Dir(folder)});
    EXPECT_EQ(undo.status, 1);
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"a1", "b2", "moved"}));
    EXPECT_EQ(folder.Read(u"b2"), "a2 and more");
    EXPECT_EQ(undo.out, "b1 -> a1\n");
    for (const char* name : {"b2", "b3", "b4"}) EXPECT_NE(undo.err.find(name), std::string::npos) << undo.err;
    for (const std::string& line : SortedLines(preview.out)) {
        if (line.find("\"summary\"") != std::string::npos) continue;
        const bool restorable = line.find("\"old\":\"b1\"") != std::string::npos;
        EXPECT_NE(line.find(restorable ? "\"status\":\"renamed\"" : "\"cause\":\"changedSince\""), std::string::npos)
            << line;
    }
}

// A file dated past what 64 bits of nanoseconds count (2262; ext4, xfs and btrfs
// keep 2300) is read without overflow, as later than any moment of ours: no write
// since the pass to refuse its undo for.
TEST_F(QuillmarkCliJournal, AFileDatedPastTheNanosecondsRangeIsTakenBack) {
    TempFolder folder;
    folder.AddFile(u"a1", "one");
    ASSERT_EQ(RunCli({"replace", "a", "b", Dir(folder)}).status, 0);
    const timespec year2300[2] = {{10'413'792'000, 0}, {10'413'792'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (folder.path() / "b1").c_str(), year2300, 0), 0);
    struct stat info {};
    ASSERT_EQ(stat((folder.path() / "b1").c_str(), &info), 0);
    if (info.st_mtim.tv_sec != year2300[0].tv_sec) GTEST_SKIP() << "this file system cannot keep the year 2300";

    Outcome undo = RunCli({"undo", Dir(folder)});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"a1"}));
}

TEST_F(QuillmarkCliJournal, APassKilledOnTheWayIsUndoneUpToWhereItGot) {
    TempFolder folder;
    AddNumberedFiles(folder);
    int outFd = -1;
    const pid_t pid = StartBlockedPass(folder, {}, outFd);
    ASSERT_NE(pid, 0) << "the program never filled its pipe";
    kill(pid, SIGKILL);  // no chance to finish its journal
    int status = 0;
    waitpid(pid, &status, 0);
    close(outFd);
    ASSERT_TRUE(WIFSIGNALED(status));

    int renamed = 0;
    for (const auto& name : folder.Entries()) renamed += name[0] == u'g';
    ASSERT_GT(renamed, 0);
    ASSERT_LT(renamed, kBlockingFiles);
    EXPECT_NE(RunCli({"history", "--json", Dir(folder)}).out.find("\"state\":\"cut_short\""), std::string::npos);

    Outcome undo = RunCli({"undo", Dir(folder)});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(std::count(undo.out.begin(), undo.out.end(), '\n'), renamed);
    std::vector<std::u16string> names = folder.Entries();
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kBlockingFiles));
    for (int i = 0; i < kBlockingFiles; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d", i);
        ASSERT_EQ(platform::EncodeName(names[i]), name);
        ASSERT_EQ(folder.Read(names[i]), name);
    }
}

TEST_F(QuillmarkCliJournal, WithoutASoundJournalNothingIsRenamed) {
    TempFolder folder;
    folder.AddFile(u"a1", "1");
    Outcome none = RunCli({"undo", Dir(folder)});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find(Dir(folder)), std::string::npos) << none.err;

    ASSERT_EQ(RunCli({"replace", "a", "b", Dir(folder)}).status, 0);
    const std::filesystem::path journal = Journals().back();
    std::string text = ReadAll(journal);
    text[text.find("b1") + 1] = '2';  // the record now names another file
    std::ofstream(journal, std::ios::binary | std::ios::trunc) << text;
    Outcome damaged = RunCli({"undo", Dir(folder)});
    EXPECT_EQ(damaged.status, 2);
    EXPECT_NE(damaged.err.find(journal.filename().string()), std::string::npos) << damaged.err;
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"b1"});
}

// What the journals keep is said with the shelf's own figures, in help, undo and history alike.
TEST_F(QuillmarkCliJournal, TheKeptPassesAreSaidWithTheShelfsFigures) {
    TempFolder folder;
    const std::string passes = std::to_string(JournalShelf::kPassesPerFolder);
    const std::string days = std::to_string(JournalShelf::kKeptForMicroseconds / (std::int64_t{24} * 3600 * 1'000'000));
    const std::string kept = "quillmark-cli 为每个文件夹保留最近 " + passes + " 次改名，保留 " + days + " 天。";
    struct Case {
        const char* label;
        std::vector<std::string> args;
        int status;
        std::string text;  // found in what the program writes, out then err
    };
    const Case cases[] = {
        {"help", {"--help"}, 0, "每个文件夹保留最近 " + passes + " 次改名，\n保留 " + days + " 天。\n"},
        {"undo", {"undo", Dir(folder)}, 2, "quillmark-cli：“" + Dir(folder) + "”中没有可撤销的改名：" + kept + "\n"},
        {"history", {"history", Dir(folder)}, 0, "没有为“" + Dir(folder) + "”保留的改名。" + kept + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Outcome outcome = RunCli(c.args);
        EXPECT_EQ(outcome.status, c.status);
        EXPECT_NE((outcome.out + outcome.err).find(c.text), std::string::npos) << outcome.out << outcome.err;
    }
}

TEST_F(QuillmarkCliJournal, TwoUndosAtOnceNeverBothTakeThePassBack) {
    TempFolder folder;
    constexpr int kFiles = 2000;
    for (int i = 0; i < kFiles; ++i) std::ofstream(folder.path() / ("a" + std::to_string(i))) << i;
    ASSERT_EQ(RunCli({"replace", "a", "b", Dir(folder), "-q"}).status, 0);
    Outcome first, second;
    std::thread other([&] { second = RunCli({"undo", "-q", Dir(folder)}); });
    first = RunCli({"undo", "-q", Dir(folder)});
    other.join();
    // At once, one undoes and the other is refused; one after the other, the second
    // undoes the first. Either way each file moved as a whole, none failed.
    EXPECT_TRUE(first.status == 0 || first.status == 2) << first.err;
    EXPECT_TRUE(second.status == 0 || second.status == 2) << second.err;
    std::vector<std::u16string> names = folder.Entries();
    ASSERT_EQ(names.size(), static_cast<std::size_t>(kFiles));
    const char16_t letter = first.status == 2 || second.status == 2 ? u'a' : u'b';
    for (const auto& name : names) ASSERT_EQ(name[0], letter);
    for (const auto& journal : Journals()) EXPECT_EQ(ParseJournal(ReadAll(journal)).state, JournalState::whole);
}

// The journal tells which renames the pass made: one that failed is never taken
// back, whatever its names hold by the undo, and a line taken out of the journal
// is known.
TEST_F(QuillmarkCliJournal, OnlyTheRenamesThePassMadeAreTakenBackAndALineTakenOutIsKnown) {
    TempFolder folder;
    AddFiles(folder, {"a1", "b1", "b2"});
    ASSERT_EQ(RunCli({"replace", "1", "2", Dir(folder)}).status, 1);  // b1 meets b2
    std::filesystem::remove(folder.path() / "b1");                    // moved away since
    Outcome undo = RunCli({"undo", Dir(folder)});
    EXPECT_EQ(undo.status, 0) << undo.err;
    EXPECT_EQ(undo.out, "a2 -> a1\n");
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"a1", "b2"}));
    EXPECT_EQ(folder.Read(u"b2"), "b2");

    // The redo's journal, with the record of its one rename taken out.
    ASSERT_EQ(RunCli({"undo", Dir(folder)}).status, 0);
    ASSERT_EQ(RunCli({"undo", Dir(folder)}).status, 0);  // the redo undone: a1 again
    const std::filesystem::path redo = Journals().back();
    std::string text = ReadAll(redo);
    const std::size_t record = text.find("\nr ") + 1;
    text.erase(record, text.find('\n', record) + 1 - record);
    std::ofstream(redo, std::ios::binary | std::ios::trunc) << text;
    Outcome damaged = RunCli({"undo", Dir(folder)});
    EXPECT_EQ(damaged.status, 2);
    EXPECT_NE(damaged.err.find("第 2 行"), std::string::npos) << damaged.err;
    EXPECT_EQ(Entries(folder), (std::vector<std::string>{"a1", "b2"}));

    // A rename to an empty name is none that can be undone, and the journal keeps
    // no record of it: the rest of the pass is undone all the same.
    TempFolder other;
    AddFiles(other, {"x", "ax"});
    ASSERT_EQ(RunCli({"delete", "x", Dir(other)}).status, 1);
    Outcome undoOther = RunCli({"undo", Dir(other)});
    EXPECT_EQ(undoOther.status, 0) << undoOther.err;
    EXPECT_EQ(Entries(other), (std::vector<std::string>{"ax", "x"}));
}

// The newest journal decides: one that cannot be read, or that says a later pass ran
// without a journal, stops the undo; an older pass is never taken back in its place.
TEST_F(QuillmarkCliJournal, ADamagedNewestJournalStopsTheUndo) {
    TempFolder folder;
    AddFiles(folder, {"a1"});
    ASSERT_EQ(RunCli({"replace", "a", "b", Dir(folder)}).status, 0);
    ASSERT_EQ(RunCli({"replace", "b", "c", Dir(folder)}).status, 0);
    const std::filesystem::path newest = Journals().back();
    const std::string whole = ReadAll(newest);
    struct Case {
        const char* label;
        std::string text;  // of the newest journal
    };
    const Case cases[] = {
        {"a damaged first line", "x" + whole.substr(1)},
        {"no header: the disk was full", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::ofstream(newest, std::ios::binary | std::ios::trunc) << c.text;
        Outcome undo = RunCli({"undo", Dir(folder)});
        EXPECT_EQ(undo.status, 2);
        EXPECT_NE(undo.err.find(newest.filename().string()), std::string::npos) << undo.err;
        EXPECT_EQ(Entries(folder), std::vector<std::string>{"c1"});
        EXPECT_NE(RunCli({"history", "--json", Dir(folder)}).out.find("\"state\":\"damaged\""), std::string::npos);
    }
    // A pass that could not start its journal marks the newest one of the folder.
    std::ofstream(newest, std::ios::binary | std::ios::trunc) << whole;
    std::filesystem::path marked = newest;
    marked.replace_filename(newest.stem().string() + "-later-unjournalled.journal");
    std::filesystem::rename(newest, marked);
    Outcome undo = RunCli({"undo", Dir(folder)});
    EXPECT_EQ(undo.status, 2);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"c1"});
}

// A folder that took the pass's folder's path is not the pass's folder, even where it
// holds the very files the pass renamed.
TEST_F(QuillmarkCliJournal, AnotherFolderAtThePathIsNotUndone) {
    TempFolder parent;
    const std::filesystem::path dir = parent.path() / "photos";
    std::filesystem::create_directory(dir);
    std::ofstream(dir / "a1") << "1";
    ASSERT_EQ(RunCli({"replace", "a", "b", dir.string()}).status, 0);
    std::filesystem::create_directory(parent.path() / "other");
    std::filesystem::rename(dir / "b1", parent.path() / "other" / "b1");
    std::filesystem::rename(dir, parent.path() / "photos.old");
    std::filesystem::rename(parent.path() / "other", dir);
    Outcome undo = RunCli({"undo", dir.string()});
    EXPECT_EQ(undo.status, 2);
    EXPECT_NE(undo.err.find(dir.string()), std::string::npos) << undo.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "b1"));
}

// The state folder must be the user's own: else journals are neither written nor
// read there, and a journal's names never lead out of the folder renamed in.
TEST_F(QuillmarkCliJournal, AStateFolderThatIsNotTheUsersOwnIsRefused) {
    TempFolder folder;
    AddFiles(folder, {"a1"});
    const std::filesystem::path shelf = state.path() / "quillmark";
    TempFolder elsewhere;
    struct Case {
        const char* label;
        std::function<void()> make;
        std::string errorHas;
    };
    const Case cases[] = {
        {"a link", [&] { std::filesystem::create_directory_symlink(elsewhere.path(), shelf); }, "链接"},
        {"another user's",
         [&] {
             std::filesystem::create_directory(shelf);
             ASSERT_EQ(chown(shelf.c_str(), 65534, 65534), 0);
         },
         "属于其他用户"},
        {"in a folder that others can change",
         [&] {
             std::filesystem::create_directory(shelf);
             chmod(shelf.c_str(), 0700);
             chmod(state.path().c_str(), 0777);
         },
         "可被其他用户改动"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (geteuid() != 0 && std::string(c.label) == "another user's") continue;  // only root can give a folder away
        c.make();
        Outcome pass = RunCli({"replace", "a", "b", Dir(folder)});
        EXPECT_EQ(pass.status, 0);
        EXPECT_NE(pass.err.find(c.errorHas), std::string::npos) << pass.err;
        EXPECT_TRUE(std::filesystem::is_empty(elsewhere.path()));
        Outcome undo = RunCli({"undo", Dir(folder)});
        EXPECT_EQ(undo.status, 2);
        EXPECT_NE(undo.err.find(c.errorHas), std::string::npos) << undo.err;
        EXPECT_EQ(Entries(folder), std::vector<std::string>{"b1"});
        chmod(state.path().c_str(), 0700);
        std::filesystem::remove_all(shelf);
        std::filesystem::rename(folder.path() / "b1", folder.path() / "a1");
    }

    // A folder of the user's own that others could read is made theirs alone.
    std::filesystem::create_directory(shelf);
    chmod(shelf.c_str(), 0777);
    ASSERT_EQ(RunCli({"replace", "a", "b", Dir(folder)}).status, 0);
    EXPECT_EQ(std::filesystem::status(shelf).permissions(), std::filesystem::perms::owner_all);

    // A journal planted there (before the folder was checked, say) whose names lead
    // out of the folder is damaged: nothing moves.
    TempFolder victim;
    victim.AddFile(u"keep", "mine");
    JournalLines lines;
    JournalReading own = ParseJournal(ReadAll(Journals().back()));
    lines.Header(own.journal.header);
    lines.Record(0, "../" + victim.path().filename().string() + "/keep", "b1");
    lines.Outcomes(0, "r");
    lines.End({false, 1, 0, 0});
    std::ofstream(Journals().back(), std::ios::binary | std::ios::trunc) << lines.Take();
    Outcome undo = RunCli({"undo", Dir(folder)});
    EXPECT_EQ(undo.status, 2);
    EXPECT_EQ(Entries(folder), std::vector<std::string>{"b1"});
    EXPECT_EQ(victim.Read(u"keep"), "mine");
}

}  // namespace
}  // namespace quillmark::cli
