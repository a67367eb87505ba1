#include "pass/journal.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <random>

#include "platform/crc32.h"
#include "platform/file_system.h"

namespace quillmark {
namespace {

constexpr std::size_t kHeaderReadBytes = 1 << 16;
constexpr std::size_t kLongestHeaderBytes = 1 << 24;
constexpr std::size_t kEndReadBytes = 256;
// The records of a large batch go out in writes of this size, so that the lines
// waiting in memory stay few; the sync before the batch's renames comes once.
constexpr std::size_t kWriteBytes = 1 << 16;

std::u16string JoinPath(const std::u16string& folder, std::u16string_view name) {
    std::u16string path = folder;
    path.append(platform::kFolderSeparator);
    path.append(name);
    return path;
}

// What a journal's file name tells: its pass's start, the key of the folder (none in
// the names of version 1), and whether a later pass ran without a journal.
struct JournalName {
    std::int64_t started = 0;
    std::optional<std::uint32_t> folderKey;
    bool laterUnjournalled = false;
};

constexpr std::u16string_view kJournalSuffix = u".journal";
constexpr std::u16string_view kLaterUnjournalledSuffix = u"-later-unjournalled.journal";

// The key of a folder in the names of its journals: the CRC-32 of its full path.
std::uint32_t FolderKey(std::string_view folder) { return platform::Crc32(folder); }

// A name for a new journal: its start in UTC, readable and in order, the folder's
// key, and a random tail so that two passes started in the same microsecond do not meet.
std::u16string JournalFileName(std::int64_t started, std::string_view folder) {
    const auto seconds = std::chrono::sys_seconds(std::chrono::seconds(started / 1'000'000));
    const auto day = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss time(seconds - day);
    std::random_device random;
    const std::uint32_t tail = random();
    char text[80];
    std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d.%06d-%08x-%08x.journal", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(started % 1'000'000),
                  FolderKey(folder), tail);
    return platform::DecodeName(text);
}

bool IsJournalFileName(std::u16string_view name) {
    return name.size() > kJournalSuffix.size() && name.ends_with(kJournalSuffix) && name.front() != u'.';
}

// Reads a journal's file name; none when it is not one this program makes.
std::optional<JournalName> ReadJournalName(std::u16string_view wide) {
    const std::string name = platform::EncodeName(wide);
    std::string_view rest = name;
    JournalName read;
    if (rest.ends_with(platform::EncodeName(kLaterUnjournalledSuffix))) {
        read.laterUnjournalled = true;
        rest.remove_suffix(kLaterUnjournalledSuffix.size());
    } else if (rest.ends_with(".journal")) {
        rest.remove_suffix(kJournalSuffix.size());
    } else {
        return std::nullopt;
    }
    // YYYYMMDD-HHMMSS.uuuuuu-kkkkkkkk-tttttttt, or without the key.
    if (rest.size() != 22 + 9 + 9 && rest.size() != 22 + 9) return std::nullopt;
    auto number = [&rest](std::size_t at, std::size_t digits) -> std::optional<int> {
        int value = 0;
        for (char c : rest.substr(at, digits)) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
        }
        return value;
    };
    const auto year = number(0, 4), month = number(4, 2), day = number(6, 2);
    const auto hours = number(9, 2), minutes = number(11, 2), seconds = number(13, 2), micro = number(16, 6);
    if (!year || !month || !day || !hours || !minutes || !seconds || !micro || rest[8] != '-' || rest[15] != '.' ||
        rest[22] != '-') {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                           std::chrono::day(static_cast<unsigned>(*day))};
    if (!date.ok() || *hours > 23 || *minutes > 59 || *seconds > 59) return std::nullopt;
    const auto since = std::chrono::sys_days(date).time_since_epoch();
    read.started = (std::chrono::duration_cast<std::chrono::seconds>(since).count() + *hours * 3600 + *minutes * 60 +
                    *seconds) * 1'000'000 + *micro;
    if (read.started < 0 || read.started > kLatestJournalStart) return std::nullopt;
    if (rest.size() == 22 + 9 + 9) {
        const auto key = ParseHexWord(rest.substr(23, 8));
        if (!key || rest[31] != '-') return std::nullopt;
        read.folderKey = *key;
    }
    return read;
}

}  // namespace

std::int64_t MicrosecondsNow() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::string LocalTime(std::int64_t microseconds) {
    const auto seconds = static_cast<std::time_t>(microseconds / 1'000'000 - (microseconds % 1'000'000 < 0 ? 1 : 0));
    char text[32] = "?";
    if (const std::tm* local = std::localtime(&seconds)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
    return text;
}

bool JournalWriter::Begin(const std::u16string& journalFolder, const JournalHeader& header) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::u16string path = JoinPath(journalFolder, JournalFileName(header.started, header.folder));
        if (m_file.CreateNew(path)) {
            m_path = std::move(path);
            m_folder = journalFolder;
            m_pending = JournalLines();
            m_outcomes.clear();
            m_outcomesWritten = 0;
            m_planned = false;
            m_entrySynced = false;
            m_pending.Header(header);
            // A journal whose header could not be written stays, empty or cut off: its
            // name gives the folder, so that an undo there is refused rather than taking
            // back the pass before this one.
            m_writeFailed = !m_file.Append(m_pending.Take());
            return true;
        }
        if (platform::ReadFileStamp(path).found == false) break;  // not a clash of names: the folder refuses
    }
    return false;
}

void JournalWriter::Plan(std::uint64_t fileId, std::string_view oldName, std::string_view newName) {
    if (!m_file.open() || m_writeFailed) return;
    m_pending.Record(fileId, oldName, newName);
    m_planned = true;
    if (m_pending.text().size() < kWriteBytes) return;
    if (!m_file.Append(m_pending.text())) m_writeFailed = true;
    m_pending.Clear();
}

void JournalWriter::Outcome(RecordOutcome outcome) {
    if (m_file.open() && !m_writeFailed) m_outcomes.push_back(static_cast<char>(outcome));
}

// After a write that failed, nothing more is written: a line cut off by it would
// leave every line after it out of place, and the journal damaged as a whole. Cut
// off there, the journal stays sound up to the failure, as a killed pass leaves it.
// A sync of the journal that failed counts as a failed write: what it was to put on
// the disk may not be there.
void JournalWriter::Commit() {
    if (m_writeFailed) return;
    if (!m_outcomes.empty()) {
        m_pending.Outcomes(m_outcomesWritten, m_outcomes);
        m_outcomesWritten += m_outcomes.size();
        m_outcomes.clear();
    }
    if (!m_pending.empty()) {
        if (!m_file.Append(m_pending.text())) m_writeFailed = true;
        m_pending.Clear();
    }
    // Outcomes alone cover no rename: where a cut takes them back, the undo asks the
    // disk instead. Records go to the disk before their renames are made, and so does
    // the journal's own entry in its folder, once, without which a cut could take the
    // whole journal back.
    if (m_writeFailed || !m_planned) return;
    m_planned = false;
    if (!m_file.Sync()) {
        m_writeFailed = true;
        return;
    }
    // A folder whose sync fails is asked again with the next batch. The journal goes
    // on all the same, its records on the disk: given up, it would leave the renames
    // that follow with no journal at all.
    if (!m_entrySynced) m_entrySynced = platform::SyncFolder(m_folder);
}

void JournalWriter::Finish(const JournalEnd& end) {
    if (!m_file.open()) return;
    if (!m_writeFailed) {
        if (!m_outcomes.empty()) {
            m_pending.Outcomes(m_outcomesWritten, m_outcomes);
            m_outcomesWritten += m_outcomes.size();
            m_outcomes.clear();
        }
        m_pending.End(end);
        // The pass's end is on the disk before the pass reports it.
        if (!m_file.Append(m_pending.Take()) || (end.renamed > 0 && !m_file.Sync())) m_writeFailed = true;
    }
    m_file.Close();
    // A pass that renamed nothing leaves nothing to undo, and the pass before it can
    // still be undone, also after a power cut: the journal's removal is put on the
    // disk too.
    if (end.renamed == 0 && platform::RemoveFile(m_path)) platform::SyncFolder(m_folder);
}

JournalShelf JournalShelf::ForUser() { return JournalShelf(platform::ProgramStateFolder()); }

std::vector<KeptPass> JournalShelf::AllPasses() const {
    std::vector<KeptPass> passes;
    if (m_folder.empty()) return passes;
    std::vector<std::u16string> names;
    // A search takes a folder path, which ends in a separator.
    platform::SearchDirectory(platform::FolderPathFrom(m_folder),
                              [&names](std::string_view bytes, bool isDirectory, std::uint64_t) {
                                  std::u16string name = platform::DecodeName(bytes);
                                  if (!isDirectory && IsJournalFileName(name)) names.push_back(std::move(name));
                              });
    std::string bytes;
    for (std::u16string& name : names) {
        KeptPass pass;
        const std::optional<JournalName> named = ReadJournalName(name);
        pass.path = JoinPath(m_folder, name);
        pass.fileName = std::move(name);
        if (named) pass.laterUnjournalled = named->laterUnjournalled;
        std::optional<JournalHeader> header;
        if (platform::ReadFileStart(pass.path, kHeaderReadBytes, bytes)) {
            header = ParseJournalHeader(bytes);
            if (!header && bytes.size() == kHeaderReadBytes) {
                // A pass whose texts are very long has a long first line.
                if (platform::ReadFileStart(pass.path, kLongestHeaderBytes, bytes)) header = ParseJournalHeader(bytes);
            }
        }
        if (header) {
            pass.header = std::move(*header);
        } else if (named && named->folderKey) {
            // A journal whose header is damaged, or was never written whole (a full
            // disk), still belongs to the folder its name gives.
            pass.damaged = true;
            pass.folderKey = *named->folderKey;
            pass.header.started = named->started;
        } else {
            continue;
        }
        passes.push_back(std::move(pass));
    }
    std::sort(passes.begin(), passes.end(), [](const KeptPass& a, const KeptPass& b) {
        if (a.header.started != b.header.started) return a.header.started > b.header.started;
        return a.fileName > b.fileName;
    });
    return passes;
}

namespace {

bool PassOfFolder(const KeptPass& pass, std::string_view folder) {
    return pass.damaged ? pass.folderKey == FolderKey(folder) : pass.header.folder == folder;
}

}  // namespace

std::vector<KeptPass> JournalShelf::PassesIn(std::string_view folder) const {
    std::vector<KeptPass> passes = AllPasses();
    std::erase_if(passes, [folder](const KeptPass& pass) { return !PassOfFolder(pass, folder); });
    std::string tail;
    for (KeptPass& pass : passes) {
        pass.running = platform::HeldByWriter(pass.path);
        if (!pass.damaged && platform::ReadFileEnd(pass.path, kEndReadBytes, tail)) pass.end = ParseJournalEnd(tail);
    }
    return passes;
}

void JournalShelf::Prune(std::string_view folder, std::size_t keep, std::int64_t now) const {
    std::size_t kept = 0;
    for (const KeptPass& pass : AllPasses()) {
        const bool ours = PassOfFolder(pass, folder);
        const bool old = now - pass.header.started > kKeptForMicroseconds;
        const bool beyond = ours && kept >= keep;
        if (ours && !old) ++kept;
        if ((old || beyond) && !platform::HeldByWriter(pass.path)) platform::RemoveFile(pass.path);
    }
}

platform::StateFolderCheck JournalShelf::Check(bool create) const {
    if (m_folder.empty()) return platform::StateFolderCheck::unusable;
    return platform::CheckStateFolder(m_folder, create);
}

bool JournalShelf::Start(JournalWriter& writer, const JournalHeader& header) const {
    if (Check(true) != platform::StateFolderCheck::ready) return false;
    if (writer.Begin(m_folder, header)) return true;
    // No journal at all (no room for one more file, say): the newest journal of the
    // folder is marked, so that an undo does not take back that older pass over the
    // renames of this one.
    std::vector<KeptPass> passes = PassesIn(header.folder);
    if (!passes.empty() && !passes.front().laterUnjournalled) {
        const KeptPass& newest = passes.front();
        std::u16string marked = newest.fileName;
        marked.resize(marked.size() - kJournalSuffix.size());
        marked.append(kLaterUnjournalledSuffix);
        platform::FileRenamer renamer;
        // On the disk before the pass's first rename, as a journal would be.
        if (renamer.Rename(newest.path, JoinPath(m_folder, marked)).ok()) platform::SyncFolder(m_folder);
    }
    return false;
}

void JournalShelf::Finish(JournalWriter& writer, std::string_view folder, const JournalEnd& end) const {
    if (!writer.active()) return;
    writer.Finish(end);
    // Only a pass that leaves a journal takes the place of an older one.
    if (end.renamed > 0) Prune(folder, kPassesPerFolder, MicrosecondsNow());
}

}  // namespace quillmark
