#include "pass/journal.h"

#include <algorithm>
#include <chrono>
#include <charconv>
#include <limits>
#include <random>

#include "engine/folder_listing.h"
#include "platform/crc32.h"
#include "platform/file_system.h"

namespace quillmark {
namespace {

constexpr std::string_view kMagic = "quillmark-journal";
constexpr std::string_view kVersion = "2";
constexpr std::string_view kFirstVersion = "1";
constexpr std::string_view kNoFolderId = "-";
constexpr std::size_t kHeaderReadBytes = 1 << 16;
constexpr std::size_t kLongestHeaderBytes = 1 << 24;
constexpr std::size_t kEndReadBytes = 256;
// The records of a large batch go out in writes of this size, so that the lines
// waiting in memory stay few; the sync before the batch's renames comes once.
constexpr std::size_t kWriteBytes = 1 << 16;

constexpr char kHex[] = "0123456789abcdef";

bool Escaped(unsigned char byte) { return byte <= 0x20 || byte == '%' || byte == 0x7F; }

void AppendField(std::string& line, std::string_view bytes) {
    line.push_back(' ');
    std::size_t plain = 0;  // the start of the bytes not written yet, which need no escape
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (!Escaped(byte)) continue;
        line.append(bytes.data() + plain, i - plain);
        line.push_back('%');
        line.push_back(kHex[byte >> 4]);
        line.push_back(kHex[byte & 0xF]);
        plain = i + 1;
    }
    line.append(bytes.data() + plain, bytes.size() - plain);
}

template <typename Number>
void AppendNumber(std::string& line, Number value) {
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    line.push_back(' ');
    line.append(digits, result.ptr);
}

void AppendHex(std::string& line, std::uint32_t value) {
    for (int shift = 28; shift >= 0; shift -= 4) line.push_back(kHex[(value >> shift) & 0xF]);
}

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::string> Unescape(std::string_view field) {
    std::string bytes;
    bytes.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte == '%') {
            if (i + 2 >= field.size()) return std::nullopt;
            const int high = HexValue(field[i + 1]);
            const int low = HexValue(field[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            const auto value = static_cast<unsigned char>(high * 16 + low);
            if (!Escaped(value)) return std::nullopt;
            bytes.push_back(static_cast<char>(value));
            i += 2;
        } else if (Escaped(byte)) {
            return std::nullopt;
        } else {
            bytes.push_back(static_cast<char>(byte));
        }
    }
    return bytes;
}

// A number in its range: digits alone (no sign), without leading zeros.
template <typename Number>
std::optional<Number> ParseNumber(std::string_view field, Number least = 0,
                                  Number most = std::numeric_limits<Number>::max()) {
    Number value{};
    if (field.empty() || (field.size() > 1 && field[0] == '0') || field[0] < '0' || field[0] > '9') return std::nullopt;
    auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    if (result.ec != std::errc() || result.ptr != field.data() + field.size()) return std::nullopt;
    if (value < least || value > most) return std::nullopt;
    return value;
}

std::optional<std::uint32_t> ParseHex(std::string_view field) {
    if (field.size() != 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : field) {
        const int digit = HexValue(c);
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// The fields of a sealed line (without its line end), its checksum checked against
// the checksum taken on from `chain`; none when the line is not sound. `crc` gets the
// line's checksum.
std::optional<std::vector<std::string_view>> OpenLine(std::string_view line, std::uint32_t chain,
                                                      std::uint32_t* crcOut = nullptr) {
    if (line.size() < 10 || line[line.size() - 9] != ' ') return std::nullopt;
    const std::string_view body = line.substr(0, line.size() - 9);
    const auto crc = ParseHex(line.substr(line.size() - 8));
    if (!crc || platform::Crc32(body, chain) != *crc) return std::nullopt;
    if (crcOut != nullptr) *crcOut = *crc;
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    while (true) {
        const std::size_t space = body.find(' ', at);
        fields.push_back(body.substr(at, space == std::string_view::npos ? std::string_view::npos : space - at));
        if (space == std::string_view::npos) break;
        at = space + 1;
    }
    return fields;
}

struct ParsedHeader {
    JournalHeader header;
    bool firstVersion = false;
    std::uint32_t crc = 0;
};

std::optional<ParsedHeader> HeaderFrom(std::string_view line) {
    ParsedHeader parsed;
    auto fields = OpenLine(line, 0, &parsed.crc);
    if (!fields || fields->size() < 5 || (*fields)[0] != kMagic) return std::nullopt;
    parsed.firstVersion = (*fields)[1] == kFirstVersion;
    if (!parsed.firstVersion && (*fields)[1] != kVersion) return std::nullopt;
    // Version 1: start, folder, command; version 2: start, program, folder, folder id, command.
    const std::size_t folderAt = parsed.firstVersion ? 3 : 4;
    const std::size_t commandAt = parsed.firstVersion ? 4 : 6;
    if (fields->size() < commandAt + 1) return std::nullopt;
    JournalHeader& header = parsed.header;
    auto started = ParseNumber<std::int64_t>((*fields)[2], 0, kLatestJournalStart);
    auto folder = Unescape((*fields)[folderAt]);
    if (!started || !folder || folder->empty()) return std::nullopt;
    header.started = *started;
    header.folder = std::move(*folder);
    if (!parsed.firstVersion) {
        const std::string_view program = (*fields)[3];
        if (program.empty() || program.size() > 32 ||
            !std::all_of(program.begin(), program.end(), [](char c) { return c >= 'a' && c <= 'z'; })) {
            return std::nullopt;
        }
        header.program = program;
        if ((*fields)[5] != kNoFolderId) {
            auto folderId = Unescape((*fields)[5]);
            if (!folderId || folderId->empty()) return std::nullopt;
            header.folderId = std::move(*folderId);
        }
    }
    for (std::size_t i = commandAt; i < fields->size(); ++i) {
        auto word = Unescape((*fields)[i]);
        if (!word) return std::nullopt;
        header.command.push_back(std::move(*word));
    }
    return parsed;
}

// The end line's fields; in version 2 also the checksum of the line before it.
std::optional<JournalEnd> EndFrom(const std::vector<std::string_view>& fields, bool firstVersion,
                                  std::uint32_t* chainOut = nullptr) {
    if (fields.size() != (firstVersion ? 5u : 6u) || fields[0] != "end" ||
        (fields[1] != "done" && fields[1] != "stopped")) {
        return std::nullopt;
    }
    auto renamed = ParseNumber<std::int32_t>(fields[2]);
    auto unchanged = ParseNumber<std::int32_t>(fields[3]);
    auto failed = ParseNumber<std::int32_t>(fields[4]);
    if (!renamed || !unchanged || !failed) return std::nullopt;
    if (std::int64_t{*renamed} + *unchanged + *failed > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    if (!firstVersion) {
        auto chain = ParseHex(fields[5]);
        if (!chain) return std::nullopt;
        if (chainOut != nullptr) *chainOut = *chain;
    }
    return JournalEnd{fields[1] == "stopped", *renamed, *unchanged, *failed};
}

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
        const auto key = ParseHex(rest.substr(23, 8));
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

void JournalLines::Seal(std::size_t from, bool chained) {
    const std::uint32_t crc = platform::Crc32(std::string_view(m_text).substr(from), chained ? m_chain : 0);
    m_text.push_back(' ');
    AppendHex(m_text, crc);
    m_text.push_back('\n');
    m_chain = crc;
}

void JournalLines::Header(const JournalHeader& header) {
    const std::size_t from = m_text.size();
    m_text.append(kMagic);
    m_text.push_back(' ');
    m_text.append(kVersion);
    AppendNumber(m_text, header.started);
    m_text.push_back(' ');
    m_text.append(header.program);
    AppendField(m_text, header.folder);
    if (header.folderId.empty()) {
        m_text.push_back(' ');
        m_text.append(kNoFolderId);
    } else {
        AppendField(m_text, header.folderId);
    }
    for (const std::string& word : header.command) AppendField(m_text, word);
    Seal(from, false);
}

void JournalLines::Record(std::uint64_t fileId, std::string_view oldName, std::string_view newName) {
    const std::size_t from = m_text.size();
    m_text.push_back('r');
    AppendNumber(m_text, fileId);
    AppendField(m_text, oldName);
    AppendField(m_text, newName);
    Seal(from, true);
}

void JournalLines::Outcomes(std::size_t first, std::string_view outcomes) {
    const std::size_t from = m_text.size();
    m_text.push_back('o');
    AppendNumber(m_text, first);
    m_text.push_back(' ');
    m_text.append(outcomes);
    Seal(from, true);
}

void JournalLines::End(const JournalEnd& end) {
    const std::size_t from = m_text.size();
    m_text.append(end.stopped ? "end stopped" : "end done");
    AppendNumber(m_text, end.renamed);
    AppendNumber(m_text, end.unchanged);
    AppendNumber(m_text, end.failed);
    m_text.push_back(' ');
    AppendHex(m_text, m_chain);
    Seal(from, false);
}

JournalReading ParseJournal(std::string_view text) {
    JournalReading reading;
    Journal& journal = reading.journal;
    std::size_t lineNumber = 0;
    auto damaged = [&reading, &lineNumber]() {
        reading.state = JournalState::damaged;
        reading.damagedLine = std::max<std::size_t>(lineNumber, 1);
        reading.journal = Journal();
        return reading;
    };
    bool firstVersion = false;
    bool ended = false;
    std::uint32_t chain = 0;
    std::size_t decided = 0;  // the records whose outcome the journal gives
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lineEnd = text.find('\n', at);
        ++lineNumber;
        // A last line without its line end is a write that a kill cut off; after the
        // end line nothing is ever written.
        if (lineEnd == std::string_view::npos) {
            if (ended) return damaged();
            break;
        }
        const std::string_view line = text.substr(at, lineEnd - at);
        at = lineEnd + 1;
        if (ended) return damaged();
        if (lineNumber == 1) {
            auto header = HeaderFrom(line);
            if (!header) return damaged();
            journal.header = std::move(header->header);
            firstVersion = header->firstVersion;
            chain = header->crc;
            continue;
        }
        std::uint32_t crc = 0;
        auto fields = OpenLine(line, firstVersion ? 0 : chain, &crc);
        if (!fields) {
            // The end line's checksum is its own; it names the one before it.
            fields = OpenLine(line, 0, &crc);
            std::uint32_t before = 0;
            if (!fields || firstVersion || !EndFrom(*fields, false, &before) || before != chain) return damaged();
        }
        const std::vector<std::string_view>& f = *fields;
        if (f[0] == "r" && f.size() == 4) {
            auto fileId = ParseNumber<std::uint64_t>(f[1]);
            auto oldName = Unescape(f[2]);
            auto newName = Unescape(f[3]);
            // A name that is not one of the folder's own could lead a rename anywhere.
            if (!fileId || !oldName || !newName || !platform::IsSingleName(*oldName) ||
                !platform::IsSingleName(*newName) || *oldName == *newName) {
                return damaged();
            }
            if (journal.records.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
                return damaged();
            }
            journal.records.push_back({*fileId, std::move(*oldName), std::move(*newName), RecordOutcome::unknown});
        } else if (f[0] == "o" && f.size() == 3 && !firstVersion) {
            // The outcomes of records already read, from the first not yet decided on.
            auto first = ParseNumber<std::size_t>(f[1]);
            const std::string_view outcomes = f[2];
            if (!first || *first != decided || outcomes.empty() || outcomes.size() > journal.records.size() - decided) {
                return damaged();
            }
            for (char c : outcomes) {
                const auto outcome = static_cast<RecordOutcome>(c);
                if (outcome != RecordOutcome::renamed && outcome != RecordOutcome::failed &&
                    outcome != RecordOutcome::notTried) {
                    return damaged();
                }
                journal.records[decided++].outcome = outcome;
            }
        } else if (auto end = EndFrom(f, firstVersion)) {
            // The counts of the end line agree with the records' outcomes: every record
            // has one, and there are no more renames or failures than the pass counted
            // (it counts also what it could not journal: a new name that is no single
            // name, and an undo's files found changed).
            std::int64_t renamed = 0, failed = 0, notTried = 0;
            for (const JournalRecord& record : journal.records) {
                renamed += record.outcome == RecordOutcome::renamed;
                failed += record.outcome == RecordOutcome::failed;
                notTried += record.outcome == RecordOutcome::notTried;
            }
            const bool agree =
                firstVersion ? end->renamed <= static_cast<std::int64_t>(journal.records.size())
                             : decided == journal.records.size() && renamed <= end->renamed && failed <= end->failed &&
                                   (end->stopped || notTried == 0);
            if (!agree) return damaged();
            journal.end = *end;
            ended = true;
        } else {
            return damaged();
        }
        chain = crc;
    }
    if (lineNumber == 0 || journal.header.folder.empty()) {
        lineNumber = 1;
        return damaged();
    }
    reading.state = ended ? JournalState::whole : JournalState::cutShort;
    return reading;
}

std::optional<JournalHeader> ParseJournalHeader(std::string_view start) {
    const std::size_t lineEnd = start.find('\n');
    if (lineEnd == std::string_view::npos) return std::nullopt;
    auto parsed = HeaderFrom(start.substr(0, lineEnd));
    if (!parsed) return std::nullopt;
    return std::move(parsed->header);
}

std::optional<JournalEnd> ParseJournalEnd(std::string_view tail) {
    if (tail.empty() || tail.back() != '\n') return std::nullopt;
    tail.remove_suffix(1);
    const std::size_t lineStart = tail.find_last_of('\n');
    if (lineStart == std::string_view::npos) return std::nullopt;
    auto fields = OpenLine(tail.substr(lineStart + 1), 0);
    if (!fields) return std::nullopt;
    if (auto end = EndFrom(*fields, false)) return end;
    return EndFrom(*fields, true);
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
    platform::SearchDirectory(FolderPathFrom(m_folder), [&names](std::u16string&& name, bool isDirectory) {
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
