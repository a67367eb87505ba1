// The preview must foresee the real pass file for file. Each case builds a real
// folder, previews the pass, runs it for real and compares the two.
#include "pass/preview.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

#include "tests/support/temp_folder.h"

namespace quillmark {
namespace {

namespace fs = std::filesystem;

// What a folder holds, in bytes; files in pass order.
struct Layout {
    using Links = std::vector<std::pair<std::string, std::string>>;
    Layout(std::vector<std::string> files = {}, std::vector<std::string> folders = {},
           std::vector<std::string> otherFiles = {}, Links links = {})
        : files(std::move(files)), folders(std::move(folders)), otherFiles(std::move(otherFiles)),
          links(std::move(links)) {}
    std::vector<std::string> files;
    std::vector<std::string> folders;     // relative to the folder, parents first
    std::vector<std::string> otherFiles;  // relative to the folder: in subfolders, or "../x"
    Links links;                          // name, target
};

// A scratch folder under a chosen base, removed with everything in it.
class ScratchFolder {
public:
    explicit ScratchFolder(const fs::path& base) {
        std::random_device seed;
        char name[32];
        do {
            // Always of one length, so that a test can aim at the path limit.
            std::snprintf(name, sizeof name, "quillmark-cli-test-%010u", static_cast<unsigned>(seed()));
            m_path = base / name;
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

// The folder of a case is two levels down in a scratch folder, so that the "../../"
// that a Replace can make of "..a" stays inside it.
struct CaseFolder {
    ScratchFolder root;
    fs::path folder = root.path() / "g" / "f";
    std::u16string folderPath;

    explicit CaseFolder(const Layout& layout, const fs::path& base = fs::temp_directory_path()) : root(base) {
        fs::create_directories(folder);
        for (const auto& name : layout.folders) fs::create_directory(folder / name);
        for (const auto& name : layout.files) std::ofstream(folder / name) << name;
        for (const auto& name : layout.otherFiles) std::ofstream(folder / name) << name;
        for (const auto& [name, target] : layout.links) fs::create_symlink(target, folder / name);
        folderPath = platform::FolderPathFrom(testing::EngineName(folder));
    }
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

PassNames Names(const std::vector<std::string>& bytes) {
    PassNames names;
    for (const auto& name : bytes) names.Add(name);
    return names;
}

std::vector<std::string> Collect(const PassNames& names) {
    std::vector<std::string> all;
    names.ForEach([&all](std::string_view name) { all.emplace_back(name); });
    return all;
}

// Each name at its place, across the blocks the names are kept in, and each
// file's number beside it.
TEST(PassNames, GivesEachNameAtItsPlace) {
    PassNames names;
    std::vector<std::string> added;
    for (int i = 0; i < 150000; ++i) {
        // Names of many lengths, some long, so that blocks end at odd places.
        std::string name = "file-" + std::to_string(i) + std::string(static_cast<std::size_t>(i % 7 == 0 ? 200 : i % 13), 'x');
        names.Add(name, static_cast<std::uint64_t>(i) * 3);
        added.push_back(std::move(name));
    }
    ASSERT_EQ(names.size(), 150000);
    EXPECT_FALSE(names.empty());
    EXPECT_TRUE(PassNames().empty());
    // Names added after the places are made known are placed too.
    names.IndexPlaces();
    for (int i = 150000; i < 160000; ++i) {
        std::string name = "late-" + std::to_string(i);
        names.Add(name, static_cast<std::uint64_t>(i) * 3);
        added.push_back(std::move(name));
    }
    for (std::int32_t place = 0; place < names.size(); ++place) {
        ASSERT_EQ(names[place], added[static_cast<std::size_t>(place)]) << "place " << place;
        ASSERT_EQ(names.FileId(place), static_cast<std::uint64_t>(place) * 3);
    }
    EXPECT_EQ(Collect(names), added);
}

// Previews, then runs for real, on the files in the layout's order; expects the two
// to agree, and returns the outcome lines.
std::vector<std::string> PreviewAndRun(const Layout& layout, const RenameParams& params) {
    CaseFolder folder(layout);
    FolderListing snapshot;
    EXPECT_TRUE(ListFolder(folder.folderPath, snapshot, platform::Leftovers::foresee));
    snapshot.files = Names(layout.files);  // the case's own pass order

    RecordingSink preview;
    PreviewPass(folder.folderPath, snapshot, params, preview);
    RecordingSink real;
    RunPass(folder.folderPath, snapshot.files, params, real);

    EXPECT_EQ(preview.lines, real.lines);
    return real.lines;
}

RenameParams Replace(const std::string& find, const std::string& put) {
    RenameParams params;
    params.mode = RenameMode::Replace;
    params.findText = platform::DecodeName(find);
    params.replaceText = platform::DecodeName(put);
    return params;
}

RenameParams Insert(const std::string& text, std::int32_t position) {
    RenameParams params;
    params.mode = RenameMode::Insert;
    params.insertText = platform::DecodeName(text);
    params.insertPosition = position;
    return params;
}

RenameParams Sequence(const std::string& base, std::int32_t start, const std::string& extension) {
    RenameParams params;
    params.mode = RenameMode::Sequence;
    params.baseText = platform::DecodeName(base);
    params.startNumber = start;
    params.extension = platform::DecodeName(extension);
    return params;
}

RenameParams Delete(const std::string& text) {
    RenameParams params;
    params.mode = RenameMode::Delete;
    params.deleteText = platform::DecodeName(text);
    return params;
}

TEST(Preview, ForeseesTheCornersOfTheRename) {
    const std::string longName(250, 'L');
    std::string deepDots;
    for (int i = 0; i < 2100; ++i) deepDots += "./";
    struct Case {
        const char* label;
        Layout layout;
        RenameParams params;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a file later in the list holds the name", {{"b.txt", "photo1.jpg"}}, Sequence("photo", 1, "jpg"),
         {"b.txt -> photo1.jpg failed accessDenied", "photo1.jpg -> photo2.jpg renamed"}},
        {"a name freed by an earlier rename is free", {{"xa", "a"}}, Insert("x", 1),
         {"xa -> xxa renamed", "a -> xa renamed"}},
        {"a name taken by an earlier rename is taken", {{"ab", "aa"}}, Replace("a", "b"),
         {"ab -> bb renamed", "aa -> bb failed accessDenied"}},
        {"a swap fails both ways", {{"photo2.jpg", "photo1.jpg"}}, Sequence("photo", 1, "jpg"),
         {"photo2.jpg -> photo1.jpg failed accessDenied", "photo1.jpg -> photo2.jpg failed accessDenied"}},
        {"the same name is a success", {{"a.txt"}}, Replace("q", "y"), {"a.txt -> a.txt unchanged"}},
        {"an empty name is the folder itself", {{"abc"}}, Delete("abc"), {"abc -> (empty) failed accessDenied"}},
        {"a folder holds the name", {{"d.md"}, {"d.txt"}}, Replace("md", "txt"), {"d.md -> d.txt failed accessDenied"}},
        {"into an existing subfolder, and onto a name there",
         {{"a.txt", "c.txt"}, {"sub"}, {"sub/c.txt"}},
         Insert("sub/", 1),
         {"a.txt -> sub/a.txt renamed", "c.txt -> sub/c.txt failed accessDenied"}},
        {"into a missing subfolder", {{"a.txt"}}, Insert("nosuch/", 1), {"a.txt -> nosuch/a.txt failed badPath"}},
        {"through a file as if it were a folder", {{"a.txt", "b"}}, Replace("b", "a.txt/b"),
         {"a.txt -> a.txt unchanged", "b -> a.txt/b failed badPath"}},
        {"up into the parent", {{"a", "x"}, {}, {"../x"}}, Insert("../", 1),
         {"a -> ../a renamed", "x -> ../x failed accessDenied"}},
        {"another spelling of the file's own name", {{"a"}}, Insert("./", 1), {"a -> ./a failed accessDenied"}},
        {"a trailing separator", {{"a.txt", "b"}}, Insert("/", -1),
         {"a.txt -> a.txt/ failed accessDenied", "b -> b/ failed accessDenied"}},
        {"a trailing separator on a free name", {{"a.txt"}}, Insert("x/", -1), {"a.txt -> a.txtx/ failed badPath"}},
        {"the names . and .. lose their dots: no name is left", {{".a", "..a"}}, Replace("a", ""),
         {".a -> (empty) failed accessDenied", "..a -> (empty) failed accessDenied"}},
        {"a name over the limit", {{longName}}, Insert("123456", 1),
         {longName + " -> 123456" + longName + " failed badPath"}},
        {"a path over the limit", {{"a"}}, Insert(deepDots, 1), {"a -> " + deepDots + "a failed badPath"}},
        {"through a link to a folder", {{"a"}, {"sub"}, {"sub/a"}, {{"lnk", "sub"}}}, Insert("lnk/", 1),
         {"a -> lnk/a failed accessDenied"}},
        {"a byte that is not UTF-8", {{"\xff.txt", "a\xe4"}}, Replace("\xff", "b"),
         {"\xff.txt -> b.txt renamed", "a\xe4 -> a\xe4 unchanged"}},
        {"the working names of a letter-case change", {{"a.txt", "b.txt"}, {"sub"}},
         Replace(".txt", "0123456789abcdef.tmp"),
         {"a.txt -> a0123456789abcdef.tmp renamed", "b.txt -> b0123456789abcdef.tmp renamed"}},
        {"a working name, here and in a subfolder", {{"a.txt", "b.txt"}, {"sub"}},
         Sequence(".quillmark-0123456789abcde", 0, "rec"),
         {"a.txt -> .quillmark-0123456789abcde0.rec failed reservedName",
          "b.txt -> .quillmark-0123456789abcde1.rec failed reservedName"}},
        {"a working name in a subfolder", {{"a.tmp"}, {"sub"}}, Replace("a", "sub/.quillmark-0123456789abcdef"),
         {"a.tmp -> sub/.quillmark-0123456789abcdef.tmp failed reservedName"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> expected = c.expected;
        for (auto& line : expected) {
            auto empty = line.find("(empty)");
            if (empty != std::string::npos) line.erase(empty, 7);
        }
        EXPECT_EQ(PreviewAndRun(c.layout, c.params), expected);
    }
}

// The limits, exactly at their edges: a name of 255 bytes and one of 256; a full path
// of 4095 bytes and one of 4096 (slashes in front of the file's own name, so that the
// shorter one reaches the file itself); a new name on another mount.
TEST(Preview, ForeseesTheLimitsAtTheirEdges) {
    const std::size_t folderBytes = CaseFolder(Layout{}).folderPath.size();  // the same temp base every time
    const std::size_t pad = 4095 - folderBytes - 1;
    struct Case {
        const char* label;
        std::string file;
        RenameParams params;
        std::string expectedStatus;
    };
    std::vector<Case> cases = {
        {"255 bytes", std::string(250, 'L'), Insert("12345", 1), "renamed"},
        {"256 bytes", std::string(250, 'L'), Insert("123456", 1), "failed badPath"},
        {"a path of 4095 bytes", "a", Insert(std::string(pad, '/'), 1), "failed accessDenied"},
        {"a path of 4096 bytes", "a", Insert(std::string(pad + 1, '/'), 1), "failed badPath"},
    };
    const platform::FolderIdentity shm = platform::IdentifyFolder(u"/dev/shm");
    const platform::FolderIdentity temp = platform::IdentifyFolder(testing::EngineName(fs::temp_directory_path()));
    if (shm.cause == platform::FileErrorCause::none && shm.mount != temp.mount) {
        std::string up;
        for (int depth = 0; depth < 64; ++depth) up += "../";  // more than enough: ".." stops at the root
        cases.push_back({"another mount", "a", Insert(up + "dev/shm/", 1), "failed badPath"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> lines = PreviewAndRun(Layout({c.file}), c.params);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].substr(lines[0].rfind(c.expectedStatus.substr(0, 6))), c.expectedStatus);
    }
}

// Random small folders and inputs, in all four modes, with names chosen to collide:
// chains, swaps, sequence clashes, folders and links in the way, separators into
// folders that exist or not, names that come out empty, "." or "..", or too long.
TEST(Preview, AgreesWithTheRealPassOnRandomFolders) {
    const std::string longName(250, 'L');
    const std::vector<std::string> filePool = {
        "a", "b", "ab", "ba", "a.txt", "b.txt", "photo1.jpg", "photo2.jpg", "photo3.jpg", ".a", "..a", "a.",
        "x", "0.", "1.", "\xff.txt", "a\xe4", longName, "\xf0\x9f\x92\x80.txt", "a\x80"};
    const std::vector<std::string> textPool = {
        "", "a", "b", ".", "..", "x", "txt", "1", "photo", "/", "sub/", "../", "./", "nosuch/", "lnk/", "dl/",
        "a.txt/", "photo2.jpg/", "sub/../", "//", "LLLLLL", "\xff", "a/", "b.txt"};
    // "\x80" is a stray byte, and also the second half of the pair that spells the emoji.
    const std::vector<std::string> findPool = {"a", "b", ".", "x", "txt", "1", "photo", "a.txt", "", "L", "\xff",
                                               "ab", ".a", "\x80"};
    const std::vector<std::int32_t> numberPool = {-1, 0, 1, 2, 3, 4, 100, INT_MIN, INT_MAX};

    // Many cases on a tmpfs, where they are cheap, and some on the disk's own file system.
    std::vector<std::pair<fs::path, int>> bases{{fs::temp_directory_path(), 150}};
    if (access("/dev/shm", W_OK) == 0) bases.emplace_back("/dev/shm", 2000);
    for (const auto& [base, cases] : bases) {
        for (int seed = 0; seed < cases && !HasFailure(); ++seed) {
            std::mt19937 random(static_cast<unsigned>(seed));
            auto pick = [&random](const auto& pool) { return pool[random() % pool.size()]; };
            auto chance = [&random](int percent) { return static_cast<int>(random() % 100) < percent; };

            Layout layout;
            const int fileCount = static_cast<int>(random() % 8);
            for (int i = 0; i < fileCount; ++i) {
                std::string name = pick(filePool);
                if (std::find(layout.files.begin(), layout.files.end(), name) == layout.files.end()) {
                    layout.files.push_back(name);
                }
            }
            if (chance(60)) {
                layout.folders.push_back("sub");
                if (chance(50)) layout.otherFiles.push_back("sub/" + pick(filePool));
                if (chance(50)) layout.links.emplace_back("lnk", "sub");
            }
            if (chance(30) && std::find(layout.files.begin(), layout.files.end(), "photo2.jpg") == layout.files.end()) {
                layout.folders.push_back("photo2.jpg");  // a folder with a file's name
            }
            if (chance(30)) layout.links.emplace_back("dl", "nothere");  // dangling: listed, moved like a file
            if (chance(30)) layout.otherFiles.push_back("../" + pick(filePool));
            if (chance(20)) layout.folders.push_back("../sub");
            // Pass order: whatever the file system lists, as in a real run.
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
                    params = Sequence(pick(std::vector<std::string>{"photo", "a", "", "sub/", "nosuch/", "../", ".", "lnk/"}),
                                      pick(numberPool), pick(std::vector<std::string>{"jpg", "txt", "", "/", "a", "."}));
            }

            CaseFolder folder(layout, base);
            FolderListing snapshot;
            ASSERT_TRUE(ListFolder(folder.folderPath, snapshot, platform::Leftovers::foresee));
            FolderListing listed;
            ListFolder(folder.folderPath, listed, platform::Leftovers::mend);
            ASSERT_EQ(Collect(snapshot.files), Collect(listed.files));

            RecordingSink preview;
            PreviewPass(folder.folderPath, snapshot, params, preview);
            RecordingSink real;
            RunPass(folder.folderPath, snapshot.files, params, real);
            SCOPED_TRACE(base.string() + ", seed " + std::to_string(seed));
            EXPECT_EQ(preview.lines, real.lines);
        }
    }
}

}  // namespace
}  // namespace quillmark
