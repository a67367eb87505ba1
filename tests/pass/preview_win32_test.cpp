// The preview must foresee the real pass file for file on Windows too, where
// MoveFileW reads paths by Windows' rules and finds names in any letter case. Each
// case builds a real folder, previews the pass, runs it for real and compares the
// two. Where Wine is known to differ from Windows, a case checks what Wine does
// instead and names the difference.
#include "pass/preview.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>

#include "tests/support/temp_folder.h"

namespace quillmark {
namespace {

namespace fs = std::filesystem;
using quillmark::testing::RunningUnderWine;

// What a folder holds; files in pass order.
struct Layout {
    Layout(std::vector<std::u16string> files = {}, std::vector<std::u16string> folders = {},
           std::vector<std::u16string> otherFiles = {})
        : files(std::move(files)), folders(std::move(folders)), otherFiles(std::move(otherFiles)) {}
    std::vector<std::u16string> files;
    std::vector<std::u16string> folders;     // relative to the folder, parents first
    std::vector<std::u16string> otherFiles;  // relative to the folder: in subfolders, or "..\x"
};

fs::path Native(std::u16string_view name) { return fs::path(std::wstring(name.begin(), name.end())); }

// A scratch folder in the temp folder, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder() {
        std::random_device seed;
        char name[32];
        do {
            // Always of one length, so that a test can aim at the path limit.
            std::snprintf(name, sizeof name, "quillmark-cli-test-%010u", static_cast<unsigned>(seed()));
            m_path = fs::temp_directory_path() / name;
        } while (!fs::create_directory(m_path));
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

// The folder of a case is two levels down in a scratch folder, so that "..\..\" stays inside it.
struct CaseFolder {
    ScratchFolder root;
    fs::path folder = root.path() / "g" / "f";
    std::u16string folderPath;

    explicit CaseFolder(const Layout& layout) {
        fs::create_directories(folder);
        for (const auto& name : layout.folders) fs::create_directory(folder / Native(name));
        for (const auto& name : layout.files) std::ofstream(folder / Native(name)) << "x";
        for (const auto& name : layout.otherFiles) std::ofstream(folder / Native(name)) << "x";
        folderPath = platform::FolderPathFrom(testing::EngineName(folder));
    }
    // The name "x:y" that Wine lets a rename make is taken back first: the removal
    // of the scratch folder cannot remove it and would never end.
    ~CaseFolder() { MoveFileW((folder.wstring() + L"\\x:y").c_str(), (folder.wstring() + L"\\x-colon-y").c_str()); }
};

// A name as the lines show it: its bytes as they are.
void AppendName(std::string& line, std::string_view name) { line.append(name); }

std::string OutcomeLine(std::string_view oldName, std::string_view newName, FileStatus status,
                        platform::FileErrorCause cause) {
    std::string line;
    AppendName(line, oldName);
    line += " -> ";
    AppendName(line, newName);
    line += status == FileStatus::renamed ? " renamed" : status == FileStatus::unchanged ? " unchanged" : " failed ";
    if (status == FileStatus::failed) line += platform::FileErrorCauseName(cause);
    return line;
}

class RecordingSink : public PassSink {
public:
    void File(std::int32_t, std::int32_t, std::string_view oldName, std::string_view newName, FileStatus status,
              platform::FileErrorCause cause) override {
        lines.push_back(OutcomeLine(oldName, newName, status, cause));
    }
    std::vector<std::string> lines;
};

PassNames Names(const std::vector<std::u16string>& names) {
    PassNames list;
    for (const auto& name : names) list.Add(platform::EncodeName(name));
    return list;
}

struct Outcomes {
    RecordingSink preview;
    RecordingSink real;
};

// Previews, then runs for real, on the files in the given order.
Outcomes PreviewAndRun(const CaseFolder& folder, const PassNames& files, const RenameParams& params) {
    FolderListing snapshot;
    EXPECT_TRUE(ListFolder(folder.folderPath, snapshot, platform::Leftovers::foresee));
    snapshot.files = Names({});
    files.ForEach([&snapshot](std::string_view name) { snapshot.files.Add(name); });
    Outcomes outcomes;
    PreviewPass(folder.folderPath, snapshot, params, outcomes.preview);
    RunPass(folder.folderPath, snapshot.files, params, outcomes.real);
    return outcomes;
}

// What Wine does differently from Windows with a rename to this full path; empty
// when nothing known. Each difference was checked against what Wine does.
std::string WineDifference(const std::u16string& fullPath) {
    std::wstring wide(fullPath.begin(), fullPath.end());
    std::wstring full(32768, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr));
    if (full.rfind(L"\\\\.\\", 0) == 0) {
        return "Wine answers a reserved device name with ERROR_BAD_DEV_TYPE or ERROR_ALREADY_EXISTS; "
               "Windows cannot move a file onto a device (a bad path)";
    }
    if (full.size() >= MAX_PATH) return "Wine has no 260-unit path limit; Windows refuses the longer path";
    while (!full.empty() && full.back() == L'\\') full.pop_back();
    const std::wstring name = full.substr(full.find_last_of(L'\\') + 1);
    if (name.size() > 255) return "Wine reports a name of more than 255 units as not found; Windows calls it a bad path";
    if (name.find(L':') != std::wstring::npos) return "Wine accepts ':' in file names; Windows refuses the rename";
    return {};
}

RenameParams Replace(std::u16string find, std::u16string put) {
    RenameParams params;
    params.mode = RenameMode::Replace;
    params.findText = std::move(find);
    params.replaceText = std::move(put);
    return params;
}

RenameParams Insert(std::u16string text, std::int32_t position) {
    RenameParams params;
    params.mode = RenameMode::Insert;
    params.insertText = std::move(text);
    params.insertPosition = position;
    return params;
}

RenameParams Sequence(std::u16string base, std::int32_t start, std::u16string extension) {
    RenameParams params;
    params.mode = RenameMode::Sequence;
    params.baseText = std::move(base);
    params.startNumber = start;
    params.extension = std::move(extension);
    return params;
}

RenameParams Delete(std::u16string text) {
    RenameParams params;
    params.mode = RenameMode::Delete;
    params.deleteText = std::move(text);
    return params;
}

struct MoveFileCase {
    MoveFileCase(std::string label, Layout layout, RenameParams params, std::vector<std::string> expected,
                 std::vector<std::string> underWine = {})
        : label(std::move(label)), layout(std::move(layout)), params(std::move(params)), expected(std::move(expected)),
          underWine(std::move(underWine)) {}
    std::string label;
    Layout layout;
    RenameParams params;
    std::vector<std::string> expected;
    std::vector<std::string> underWine;  // what Wine does instead, where it differs
};

// The corners of MoveFileW's rules, each with the outcome that Windows gives and,
// where Wine is known to differ, the one that Wine gives.
std::vector<MoveFileCase> MoveFileCases() {
    const std::size_t folderUnits = CaseFolder(Layout{}).folderPath.size();  // the same temp base every time
    const std::string pathPad(MAX_PATH - folderUnits - 1, 'n');              // with "a": a path of MAX_PATH units
    std::vector<MoveFileCase> cases = {
        {"a file later in the list holds the name", {{u"b.txt", u"photo1.jpg"}}, Sequence(u"photo", 1, u"jpg"),
         {"b.txt -> photo1.jpg failed accessDenied", "photo1.jpg -> photo2.jpg renamed"}},
        {"a name held in another letter case", {{u"a.txt", u"B.TXT"}}, Replace(u"a", u"b"),
         {"a.txt -> b.txt failed accessDenied", "B.TXT -> B.TXT unchanged"}},
        {"a name taken earlier in the pass, in another letter case", {{u"ab", u"aa"}}, Replace(u"a", u"B"),
         {"ab -> Bb renamed", "aa -> BB failed accessDenied"}},
        {"a case-only rename is done in place", {{u"photo.JPG"}}, Replace(u"JPG", u"jpg"),
         {"photo.JPG -> photo.jpg renamed"}},
        {"letters outside ASCII fold too", {{u"x", u"\u00e9t\u00e9"}}, Replace(u"x", u"\u00c9T\u00c9"),
         {"x -> \u00c9T\u00c9 failed accessDenied", "\u00e9t\u00e9 -> \u00e9t\u00e9 unchanged"}},
        // The rules drop the trailing dots and spaces of a name they change, as
        // Windows does, so the name shown is the one the file gets.
        {"trailing dots and spaces are dropped", {{u"x", u"a"}}, Replace(u"x", u"a. ."),
         {"x -> a failed accessDenied", "a -> a unchanged"}},
        {"a trailing dot on the file's own name", {{u"a"}}, Insert(u".", -1), {"a -> a unchanged"}},
        {"dots alone leave no name", {{u".a", u"..a", u"...a", u"a"}}, Replace(u"a", u""),
         {".a ->  failed accessDenied", "..a ->  failed accessDenied", "...a ->  failed accessDenied",
          "a ->  failed accessDenied"}},
        {"into a subfolder named in another letter case, and onto a name there",
         {{u"a.txt", u"c.txt"}, {u"sub"}, {u"sub\\C.TXT"}},
         Insert(u"SUB\\", 1),
         {"a.txt -> SUB\\a.txt renamed", "c.txt -> SUB\\c.txt failed accessDenied"}},
        {"either separator, and runs of them", {{u"a", u"b"}, {u"sub"}}, Insert(u"sub//", 1),
         {"a -> sub//a renamed", "b -> sub//b renamed"}},
        {"into a missing subfolder", {{u"a.txt"}}, Insert(u"nosuch\\", 1), {"a.txt -> nosuch\\a.txt failed badPath"}},
        {"through a file as if it were a folder", {{u"a.txt", u"b"}}, Replace(u"b", u"a.txt\\b"),
         {"a.txt -> a.txt unchanged", "b -> a.txt\\b failed badPath"}},
        {"up into the parent", {{u"a", u"x"}, {}, {u"..\\X"}}, Insert(u"../", 1),
         {"a -> ../a renamed", "x -> ../x failed accessDenied"}},
        {"another spelling of the file's own name", {{u"a", u"b"}}, Insert(u".\\", 1),
         {"a -> .\\a renamed", "b -> .\\b renamed"}},
        {"a trailing separator after a folder", {{u"a.txt", u"sub1"}, {u"sub"}}, Replace(u"1", u"\\"),
         {"a.txt -> a.txt unchanged", "sub1 -> sub\\ failed accessDenied"}},
        {"a trailing separator after a file or a free name", {{u"a.txt", u"b"}}, Insert(u"\\", -1),
         {"a.txt -> a.txt\\ failed badPath", "b -> b\\ failed badPath"}},
        {"a name over 255 units", {{std::u16string(200, u'L')}}, Insert(std::u16string(56, u'x'), 1),
         {std::string(200, 'L') + " -> " + std::string(56, 'x') + std::string(200, 'L') + " failed badPath"},
         {std::string(200, 'L') + " -> " + std::string(56, 'x') + std::string(200, 'L') + " failed fileNotFound"}},
        {"a path of MAX_PATH units", {{u"a"}}, Insert(std::u16string(pathPad.begin(), pathPad.end()), 1),
         {"a -> " + pathPad + "a failed badPath"}, {"a -> " + pathPad + "a renamed"}},
        {"a path one unit shorter", {{u"a"}}, Insert(std::u16string(pathPad.size() - 1, u'n'), 1),
         {"a -> " + pathPad.substr(1) + "a renamed"}},
    };
    // Characters that no name holds, and a colon, which Wine lets through.
    for (char16_t refused : std::u16string_view(u"<>\"|?*\u0001\u001f:")) {
        std::string shown;
        AppendName(shown, platform::EncodeName(std::u16string(1, refused)));
        const std::string line = "a -> x" + shown + "y failed badPath";
        cases.push_back({"the character " + shown, {{u"a"}}, Replace(u"a", u"x" + std::u16string(1, refused) + u"y"),
                         {line}, refused == u':' ? std::vector<std::string>{"a -> x:y renamed"} : std::vector<std::string>{}});
    }
    // Reserved device names, with or without an extension; COM0 is none.
    const std::pair<std::u16string, std::string> devices[] = {
        {u"CON", "genericException"}, {u"nul.txt", "genericException"}, {u"LPT9.x.y", "genericException"},
        {u"com1", "accessDenied"}, {u"Aux", "accessDenied"}};
    for (const auto& [device, wineCause] : devices) {
        const std::string name = platform::EncodeName(device);
        cases.push_back({"the device " + name, {{u"a"}}, Replace(u"a", device), {"a -> " + name + " failed badPath"},
                         {"a -> " + name + " failed " + wineCause}});
    }
    cases.push_back({"COM0, no device", {{u"a"}}, Replace(u"a", u"COM0"), {"a -> COM0 renamed"}});
    return cases;
}

// Previews and runs each case that Wine takes as Windows does (wineDiffers false),
// or each one where it differs, and then checks Wine's own outcome.
void CheckMoveFileCases(bool wineDiffers) {
    for (const MoveFileCase& c : MoveFileCases()) {
        if (c.underWine.empty() == wineDiffers) continue;
        SCOPED_TRACE(c.label);
        CaseFolder folder(c.layout);
        Outcomes outcomes = PreviewAndRun(folder, Names(c.layout.files), c.params);
        EXPECT_EQ(outcomes.preview.lines, c.expected);
        if (wineDiffers && RunningUnderWine()) {
            EXPECT_EQ(outcomes.real.lines, c.underWine);
        } else {
            EXPECT_EQ(outcomes.real.lines, outcomes.preview.lines);
        }
    }
}

TEST(PassPreviewOnWindows, ForeseesTheRulesOfMoveFile) { CheckMoveFileCases(false); }

TEST(PassPreviewOnWindows, ForeseesTheLimitsTheColonAndDeviceNames) {
    CheckMoveFileCases(true);
    if (RunningUnderWine()) {
        GTEST_SKIP() << "Wine differs from Windows here, as checked: it accepts ':' in file names, has no "
                        "260-unit path limit, reports a name over 255 units as not found, and answers a reserved "
                        "device name with ERROR_BAD_DEV_TYPE or ERROR_ALREADY_EXISTS";
    }
}

// Random small folders and inputs in all four modes, with names chosen to collide in
// letter case, through separators of both kinds, dots and spaces at the end, and
// characters that names cannot hold.
TEST(PassPreviewOnWindows, AgreesWithTheRealPassOnRandomFolders) {
    const std::u16string longName(150, u'L');
    const std::vector<std::u16string> filePool = {
        u"a", u"b", u"ab", u"BA", u"a.txt", u"B.TXT", u"photo1.jpg", u"Photo2.JPG", u"photo3.jpg", u".a", u"..a",
        u"x", u"0", u"\u00e9.txt", u"\u00c9", u"\u7167\u7247.txt", u"\U0001F600.txt", longName, u"a b", u"com0"};
    const std::vector<std::u16string> textPool = {
        u"", u"a", u"A", u"b", u".", u"..", u"x", u"txt", u"TXT", u"1", u"photo", u"\\", u"/", u"sub\\", u"SUB/",
        u"..\\", u".\\", u"nosuch\\", u"a.txt\\", u"photo2.jpg\\", u"sub\\..\\", u"\\\\", u" ", u"...", u"a ",
        u"\u00e9", u"\u00c9", u"?", u"<", u"LLLLLL", u"b.txt", u"B", u"PHOTO", u"A.TXT"};
    const std::vector<std::u16string> findPool = {u"a", u"A", u"b", u".", u"x", u"txt", u"1", u"photo", u"a.txt",
                                                  u"", u"L", u"ab", u".a", u"\u00e9", u"\xD83D", u" "};
    const std::vector<std::int32_t> numberPool = {-1, 0, 1, 2, 3, 4, 100, INT_MIN, INT_MAX};
    const bool wine = RunningUnderWine();

    std::map<std::string, int> skipped;
    constexpr int kCases = 300;
    for (int seed = 0; seed < kCases && !HasFailure(); ++seed) {
        std::mt19937 random(static_cast<unsigned>(seed));
        auto pick = [&random](const auto& pool) { return pool[random() % pool.size()]; };
        auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };

        Layout layout;
        std::set<std::u16string> taken;  // folded: one entry per name in any case
        auto add = [&taken](std::vector<std::u16string>& list, const std::u16string& name, const std::u16string& key) {
            if (taken.insert(platform::FoldLetterCase(key)).second) list.push_back(name);
        };
        const int fileCount = static_cast<int>(random() % 8);
        for (int i = 0; i < fileCount; ++i) {
            const std::u16string name = pick(filePool);
            add(layout.files, name, name);
        }
        if (chance(60)) {
            add(layout.folders, u"sub", u"sub");
            if (chance(50)) layout.otherFiles.push_back(u"sub\\" + pick(filePool));
        }
        if (chance(30)) add(layout.folders, u"Photo2.jpg", u"Photo2.jpg");  // a folder with a file's name
        if (chance(30)) layout.otherFiles.push_back(u"..\\" + pick(filePool));
        if (chance(20)) layout.folders.push_back(u"..\\sub");
        RenameParams params;
        switch (random() % 4) {
            case 0:
                params = Delete(pick(findPool));
                break;
            case 1:
                params = Insert(pick(textPool), pick(numberPool));
                break;
            case 2:
                params = Replace(pick(findPool), pick(textPool));
                break;
            default:
                params = Sequence(pick(std::vector<std::u16string>{u"photo", u"PHOTO", u"Photo", u"a", u"", u"sub\\",
                                                                   u"nosuch\\", u"..\\", u".", u"SUB/", u"A"}),
                                  pick(numberPool),
                                  pick(std::vector<std::u16string>{u"jpg", u"JPG", u"txt", u"TXT", u"", u"\\", u"a", u".",
                                                                   u" "}));
        }

        CaseFolder folder(layout);
        FolderListing snapshot;
        ASSERT_TRUE(ListFolder(folder.folderPath, snapshot, platform::Leftovers::foresee));
        if (wine) {
            std::string difference;
            std::int32_t place = 0;
            snapshot.files.ForEach([&](std::string_view name) {
                const std::u16string oldName = platform::DecodeName(name);
                if (difference.empty()) difference = WineDifference(folder.folderPath + oldName);
                if (difference.empty()) difference = WineDifference(folder.folderPath + MakeNewName(params, oldName, place));
                ++place;
            });
            if (!difference.empty()) {
                ++skipped[difference];
                continue;
            }
        }
        RecordingSink preview;
        PreviewPass(folder.folderPath, snapshot, params, preview);
        RecordingSink real;
        RunPass(folder.folderPath, snapshot.files, params, real);
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_EQ(preview.lines, real.lines);
    }
    for (const auto& [difference, count] : skipped) {
        std::printf("[  SKIPPED ] %d of %d cases under Wine: %s\n", count, kCases, difference.c_str());
    }
}

}  // namespace
}  // namespace quillmark
