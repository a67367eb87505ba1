// A journal from outside on its way to an undo: read, planned against a real folder
// (pass/undo.h), foreseen, listed by `history`, refused by `undo` when damaged, and
// pruned from the shelf. Nothing is renamed: a sound journal is only planned and
// foreseen (its names may lead anywhere the fuzzer likes), and only a journal that
// the reader refuses meets the real `undo`, which must change nothing.
//
// Invariants: planning and foreseeing change nothing in the folder; the plan takes
// back only renames of the journal, in the reverse order, and removes only empty
// files under the journal's new names; the preview reports each planned rename
// once, in order; a refused journal changes neither the folder nor the shelf.
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "cli/cli_main.h"
#include "cli/command_line.h"
#include "pass/journal.h"
#include "pass/pass.h"
#include "pass/undo.h"
#include "cli/undo_command.h"
#include "cli/history_command.h"
#include "fuzz/fuzz_support.h"
#include "platform/file_system.h"
#include "platform/state_files.h"

using namespace quillmark;

namespace {

struct Place {
    std::string root;         // the temporary folder of this run
    std::string folder;       // the folder the journals rename in
    std::u16string folderPath;  // with its separator at the end
    std::string shelf;        // where `history` and `undo` look for journals
    std::FILE* null = nullptr;
};

Place* g_place = nullptr;

void RemoveTree() {
    if (g_place == nullptr) return;
    std::error_code error;
    std::filesystem::remove_all(g_place->root, error);
}

void MakeFile(const std::string& path, std::string_view content = "x") {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    FUZZ_CHECK(fd >= 0);
    FUZZ_CHECK(::write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size()));
    ::close(fd);
}

void DateFile(const std::string& path, std::int64_t seconds) {
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    FUZZ_CHECK(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

// The folder's entries and their stamps, and those of the subfolder.
std::map<std::string, platform::FileStamp> FolderState(const std::string& folder) {
    std::map<std::string, platform::FileStamp> state;
    for (const std::string& path : {folder, folder + "/sub"}) {
        const std::u16string folderPath = platform::DecodeName(path + "/");
        platform::SearchDirectory(folderPath, [&](std::string_view name, bool, std::uint64_t) {
            state[path + "/" + std::string(name)] = platform::ReadFileStamp(folderPath + platform::DecodeName(name));
        });
    }
    return state;
}

std::map<std::string, std::string> ShelfState(const std::string& shelf) {
    std::map<std::string, std::string> state;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(shelf, error)) {
        std::string bytes;
        platform::ReadFileStart(platform::DecodeName(entry.path().string()), 1 << 20, bytes);
        state[entry.path().filename().string()] = bytes;
    }
    return state;
}

// Holds the preview to one outcome per planned rename, in order.
class CheckingSink : public PassSink {
public:
    explicit CheckingSink(const UndoPlan& plan) : m_plan(plan) {}
    void File(std::int32_t place, std::int32_t count, std::string_view oldName, std::string_view newName,
              FileStatus status, platform::FileErrorCause) override {
        FUZZ_CHECK(place == m_next);
        FUZZ_CHECK(count == static_cast<std::int32_t>(m_plan.renames.size()));
        FUZZ_CHECK(static_cast<std::size_t>(place) < m_plan.renames.size());
        const PlannedRename& rename = m_plan.renames[static_cast<std::size_t>(place)];
        FUZZ_CHECK(oldName == rename.oldName && newName == rename.newName);
        FUZZ_CHECK((status == FileStatus::changed) == rename.changed);
        ++m_next;
    }
    void Stopped(std::int32_t, std::int32_t, StopReason) override { FUZZ_CHECK(false); }
    std::int32_t seen() const { return m_next; }

private:
    const UndoPlan& m_plan;
    std::int32_t m_next = 0;
};

void CheckPlan(const Journal& journal, const UndoPlan& plan) {
    FUZZ_CHECK(plan.renames.size() <= journal.records.size());
    // Each planned rename takes back a record, the later records first.
    auto record = journal.records.rbegin();
    for (const PlannedRename& rename : plan.renames) {
        while (record != journal.records.rend() &&
               !(record->newName == rename.oldName && record->oldName == rename.newName)) {
            ++record;
        }
        FUZZ_CHECK(record != journal.records.rend());
        ++record;
    }
    // A reservation to remove is an empty file under a new name of the journal's.
    for (const UndoPlan::LeftReservation& reservation : plan.reservations) {
        FUZZ_CHECK(reservation.stamp.emptyPlainFile);
        FUZZ_CHECK(std::any_of(journal.records.begin(), journal.records.end(),
                               [&](const JournalRecord& r) { return r.newName == reservation.name; }));
    }
}

// The journal as it would lie on the shelf for the folder: its header naming the
// folder, every other line as it was. None when the header cannot be read.
std::optional<std::string> JournalForFolder(const std::string& text, const std::string& folder) {
    const auto header = ParseJournalHeader(text);
    if (!header) return std::nullopt;
    return fuzz::JournalHeaderLineV1(header->started, folder, header->command) + text.substr(text.find('\n') + 1);
}

int Run(cli::Command command, bool dryRun, bool json) {
    cli::Invocation invocation;
    invocation.command = command;
    invocation.dryRun = dryRun;
    invocation.json = json;
    invocation.folder = platform::DecodeName(g_place->folder);
    cli::CommandStreams streams;
    streams.out = g_place->null;
    streams.err = g_place->null;
    return command == cli::Command::undo ? cli::RunUndoCommand(invocation, streams)
                                         : cli::RunHistoryCommand(invocation, streams);
}

// The folders that runs of this target left behind when they crashed (their process
// is gone): a crash ends the run before its exit handlers.
void RemoveLeftovers() {
    constexpr std::string_view kPrefix = "quillmark-fuzz-undo-";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/tmp", error)) {
        const std::string name = entry.path().filename().string();
        if (!name.starts_with(kPrefix)) continue;
        const long pid = std::strtol(name.c_str() + kPrefix.size(), nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    static Place place;
    RemoveLeftovers();
    std::string pattern = "/tmp/quillmark-fuzz-undo-" + std::to_string(::getpid()) + "-XXXXXX";
    FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
    place.root = pattern;
    g_place = &place;
    std::atexit(RemoveTree);
    // The canonical path, as the journals name the folder.
    place.folder = std::filesystem::canonical(place.root).string() + "/folder";
    FUZZ_CHECK(::mkdir(place.folder.c_str(), 0700) == 0);
    FUZZ_CHECK(::mkdir((place.folder + "/sub").c_str(), 0700) == 0);
    // Plain names, names that differ in letter case alone (Cherokee too), a name that
    // is not UTF-8, and one in a subfolder.
    for (const char* name : {"a", "b", "c.txt", "B.TXT", "b.txt", "\xE1\x8F\x9C", "\xEA\xAE\xAC", "caf\xE9",
                             "sub/x", "2300", "y2000"}) {
        MakeFile(place.folder + "/" + name);
    }
    // Times far from ours: one past what 64 bits of nanoseconds count, one long
    // before any journal's start; and an empty file, as a pass's reservation of a
    // name stands, made after such a start.
    DateFile(place.folder + "/2300", 10'413'792'000);
    DateFile(place.folder + "/y2000", 946'684'800);
    MakeFile(place.folder + "/empty", "");
    place.folderPath = platform::DecodeName(place.folder + "/");
    const std::string state = place.root + "/state";
    FUZZ_CHECK(::mkdir(state.c_str(), 0700) == 0);
    FUZZ_CHECK(setenv("XDG_STATE_HOME", state.c_str(), 1) == 0);
    place.shelf = platform::EncodeName(platform::ProgramStateFolder());
    FUZZ_CHECK(::mkdir(place.shelf.c_str(), 0700) == 0);
    place.null = std::fopen("/dev/null", "w");
    FUZZ_CHECK(place.null != nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::JournalTextFromInput(data, size);
    const auto folderBefore = FolderState(g_place->folder);

    const JournalReading reading = ParseJournal(text);
    if (reading.state != JournalState::damaged) {
        const UndoPlan plan = PlanUndo(g_place->folderPath, reading.journal);
        CheckPlan(reading.journal, plan);
        FolderListing listing;
        FUZZ_CHECK(ListFolder(g_place->folderPath, listing, platform::Leftovers::foresee));
        CheckingSink sink(plan);
        FUZZ_CHECK(!PreviewUndo(g_place->folderPath, listing, plan, sink).stopped);
        FUZZ_CHECK(sink.seen() == static_cast<std::int32_t>(plan.renames.size()));
    }
    FUZZ_CHECK(FolderState(g_place->folder) == folderBefore);

    // The same journal on the shelf, for the folder.
    const std::string journalPath = g_place->shelf + "/20250101-000000.000000-00000000.journal";
    const std::string onShelf = JournalForFolder(text, g_place->folder).value_or(text);
    {
        platform::HeldFile file;
        FUZZ_CHECK(file.CreateNew(platform::DecodeName(journalPath)));
        FUZZ_CHECK(file.Append(onShelf));
    }
    Run(cli::Command::history, false, false);
    Run(cli::Command::history, false, true);
    Run(cli::Command::undo, true, false);
    FUZZ_CHECK(FolderState(g_place->folder) == folderBefore);
    if (ParseJournal(onShelf).state == JournalState::damaged) {
        // Refused: nothing renamed, nothing written.
        const auto shelfBefore = ShelfState(g_place->shelf);
        FUZZ_CHECK(Run(cli::Command::undo, false, false) != cli::kExitSuccess);
        FUZZ_CHECK(FolderState(g_place->folder) == folderBefore);
        FUZZ_CHECK(ShelfState(g_place->shelf) == shelfBefore);
    }
    JournalShelf(platform::DecodeName(g_place->shelf))
        .Prune(g_place->folder, JournalShelf::kPassesPerFolder, MicrosecondsNow());

    // An empty shelf for the next input.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(g_place->shelf, error)) {
        std::filesystem::remove_all(entry.path(), error);
    }
    return 0;
}
