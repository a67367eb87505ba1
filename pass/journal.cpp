#include "pass/journal.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <charconv>
#include <random>

#include "engine/folder_listing.h"
#include "platform/file_system.h"

namespace quillmark {
namespace {

constexpr std::string_view kMagic = "quillmark-journal";
constexpr std::string_view kVersion = "1";
constexpr std::size_t kHeaderReadBytes = 1 << 16;
constexpr std::size_t kLongestHeaderBytes = 1 << 24;
constexpr std::size_t kEndReadBytes = 256;

// CRC-32 (the polynomial of zip and PNG), eight bytes a step with eight tables: a
// line of the journal is sealed for a small part of what its rename costs.
using CrcTables = std::array<std::array<std::uint32_t, 256>, 8>;

constexpr CrcTables MakeCrcTables() {
    CrcTables tables{};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t value = i;
        for (int bit = 0; bit < 8; ++bit) value = (value & 1) != 0 ? 0xEDB88320u ^ (value >> 1) : value >> 1;
        tables[0][i] = value;
    }
    for (std::size_t t = 1; t < 8; ++t) {
        for (std::uint32_t i = 0; i < 256; ++i) {
            tables[t][i] = (tables[t - 1][i] >> 8) ^ tables[0][tables[t - 1][i] & 0xFF];
        }
    }
    return tables;
}
constexpr CrcTables kCrc = MakeCrcTables();

std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    const auto* at = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
    for (; left >= 8; left -= 8, at += 8) {
        const std::uint32_t low = crc ^ (std::uint32_t{at[0]} | std::uint32_t{at[1]} << 8 |
                                         std::uint32_t{at[2]} << 16 | std::uint32_t{at[3]} << 24);
        crc = kCrc[7][low & 0xFF] ^ kCrc[6][(low >> 8) & 0xFF] ^ kCrc[5][(low >> 16) & 0xFF] ^ kCrc[4][low >> 24] ^
              kCrc[3][at[4]] ^ kCrc[2][at[5]] ^ kCrc[1][at[6]] ^ kCrc[0][at[7]];
    }
    for (; left > 0; --left, ++at) crc = kCrc[0][(crc ^ *at) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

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

// Ends a line that starts at `from` in out with its checksum and line end.
void Seal(std::string& out, std::size_t from) {
    const std::uint32_t crc = Crc32(std::string_view(out).substr(from));
    out.push_back(' ');
    for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kHex[(crc >> shift) & 0xF]);
    out.push_back('\n');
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

template <typename Number>
std::optional<Number> ParseNumber(std::string_view field) {
    Number value{};
    if (field.empty() || (field.size() > 1 && field[0] == '0')) return std::nullopt;
    auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    if (result.ec != std::errc() || result.ptr != field.data() + field.size()) return std::nullopt;
    return value;
}

// The fields of a sealed line (without its line end), its checksum checked; none
// when the line is not sound.
std::optional<std::vector<std::string_view>> OpenLine(std::string_view line) {
    if (line.size() < 10 || line[line.size() - 9] != ' ') return std::nullopt;
    const std::string_view body = line.substr(0, line.size() - 9);
    std::uint32_t crc = 0;
    for (char c : line.substr(line.size() - 8)) {
        const int value = HexValue(c);
        if (value < 0) return std::nullopt;
        crc = crc << 4 | static_cast<std::uint32_t>(value);
    }
    if (Crc32(body) != crc) return std::nullopt;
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

std::optional<JournalHeader> HeaderFrom(std::string_view line) {
    auto fields = OpenLine(line);
    if (!fields || fields->size() < 5 || (*fields)[0] != kMagic || (*fields)[1] != kVersion) return std::nullopt;
    JournalHeader header;
    auto started = ParseNumber<std::int64_t>((*fields)[2]);
    auto folder = Unescape((*fields)[3]);
    if (!started || !folder || folder->empty()) return std::nullopt;
    header.started = *started;
    header.folder = std::move(*folder);
    for (std::size_t i = 4; i < fields->size(); ++i) {
        auto word = Unescape((*fields)[i]);
        if (!word) return std::nullopt;
        header.command.push_back(std::move(*word));
    }
    return header;
}

std::optional<JournalEnd> EndFrom(const std::vector<std::string_view>& fields) {
    if (fields.size() != 5 || fields[0] != "end" || (fields[1] != "done" && fields[1] != "stopped")) {
        return std::nullopt;
    }
    auto renamed = ParseNumber<std::int32_t>(fields[2]);
    auto unchanged = ParseNumber<std::int32_t>(fields[3]);
    auto failed = ParseNumber<std::int32_t>(fields[4]);
    if (!renamed || !unchanged || !failed) return std::nullopt;
    return JournalEnd{fields[1] == "stopped", *renamed, *unchanged, *failed};
}

std::u16string JoinPath(const std::u16string& folder, std::u16string_view name) {
    std::u16string path = folder;
    path.append(platform::kFolderSeparator);
    path.append(name);
    return path;
}

// A name for a new journal: its start in UTC, readable and in order, and a random
// tail so that two passes started in the same microsecond do not meet.
std::u16string JournalFileName(std::int64_t started) {
    const auto seconds = std::chrono::sys_seconds(std::chrono::seconds(started / 1'000'000));
    const auto day = std::chrono::floor<std::chrono::days>(seconds);
    const std::chrono::year_month_day date(day);
    const std::chrono::hh_mm_ss time(seconds - day);
    std::random_device random;
    const std::uint32_t tail = random();
    char text[64];
    std::snprintf(text, sizeof text, "%04d%02u%02u-%02d%02d%02d.%06d-%08x.journal", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()), static_cast<int>(started % 1'000'000), tail);
    return platform::DecodeName(text);
}

bool IsJournalFileName(std::u16string_view name) {
    constexpr std::u16string_view suffix = u".journal";
    return name.size() > suffix.size() && name.ends_with(suffix) && name.front() != u'.';
}

}  // namespace

std::int64_t MicrosecondsNow() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

std::string JournalHeaderLine(const JournalHeader& header) {
    std::string line(kMagic);
    line.push_back(' ');
    line.append(kVersion);
    AppendNumber(line, header.started);
    AppendField(line, header.folder);
    for (const std::string& word : header.command) AppendField(line, word);
    Seal(line, 0);
    return line;
}

void AppendJournalRecord(std::string& out, std::uint64_t fileId, std::string_view oldName, std::string_view newName) {
    const std::size_t from = out.size();
    out.push_back('r');
    AppendNumber(out, fileId);
    AppendField(out, oldName);
    AppendField(out, newName);
    Seal(out, from);
}

std::string JournalEndLine(const JournalEnd& end) {
    std::string line = end.stopped ? "end stopped" : "end done";
    AppendNumber(line, end.renamed);
    AppendNumber(line, end.unchanged);
    AppendNumber(line, end.failed);
    Seal(line, 0);
    return line;
}

JournalReading ParseJournal(std::string_view text) {
    JournalReading reading;
    std::size_t lineNumber = 0;
    auto damaged = [&reading, &lineNumber]() {
        reading.state = JournalState::damaged;
        reading.damagedLine = lineNumber;
        return reading;
    };
    bool ended = false;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lineEnd = text.find('\n', at);
        ++lineNumber;
        // A last line without its line end is a write that a kill cut off.
        if (lineEnd == std::string_view::npos) break;
        const std::string_view line = text.substr(at, lineEnd - at);
        at = lineEnd + 1;
        if (ended) return damaged();
        if (lineNumber == 1) {
            auto header = HeaderFrom(line);
            if (!header) return damaged();
            reading.journal.header = std::move(*header);
            continue;
        }
        auto fields = OpenLine(line);
        if (!fields) return damaged();
        if ((*fields)[0] == "r" && fields->size() == 4) {
            auto fileId = ParseNumber<std::uint64_t>((*fields)[1]);
            auto oldName = Unescape((*fields)[2]);
            auto newName = Unescape((*fields)[3]);
            if (!fileId || !oldName || !newName || oldName->empty() || newName->empty()) return damaged();
            JournalRecord record;
            record.fileId = *fileId;
            record.oldName = std::move(*oldName);
            record.newName = std::move(*newName);
            reading.journal.records.push_back(std::move(record));
        } else if (auto end = EndFrom(*fields)) {
            reading.journal.end = *end;
            ended = true;
        } else {
            return damaged();
        }
    }
    if (lineNumber == 0 || reading.journal.header.folder.empty()) {
        lineNumber = 1;
        return damaged();
    }
    reading.state = ended ? JournalState::whole : JournalState::cutShort;
    return reading;
}

std::optional<JournalHeader> ParseJournalHeader(std::string_view start) {
    const std::size_t lineEnd = start.find('\n');
    if (lineEnd == std::string_view::npos) return std::nullopt;
    return HeaderFrom(start.substr(0, lineEnd));
}

std::optional<JournalEnd> ParseJournalEnd(std::string_view tail) {
    if (tail.empty() || tail.back() != '\n') return std::nullopt;
    tail.remove_suffix(1);
    const std::size_t lineStart = tail.find_last_of('\n');
    if (lineStart == std::string_view::npos) return std::nullopt;
    auto fields = OpenLine(tail.substr(lineStart + 1));
    if (!fields) return std::nullopt;
    return EndFrom(*fields);
}

bool JournalWriter::Begin(const std::u16string& journalFolder, const JournalHeader& header) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::u16string path = JoinPath(journalFolder, JournalFileName(header.started));
        if (m_file.CreateNew(path)) {
            m_path = std::move(path);
            m_writeFailed = !m_file.Append(JournalHeaderLine(header));
            return true;
        }
        if (platform::ReadFileStamp(path).found == false) break;  // not a clash of names: the folder refuses
    }
    return false;
}

void JournalWriter::Plan(std::uint64_t fileId, std::string_view oldName, std::string_view newName) {
    if (m_file.open() && !m_writeFailed) AppendJournalRecord(m_pending, fileId, oldName, newName);
}

// After a write that failed, nothing more is written: a line cut off by it would
// leave every line after it out of place, and the journal damaged as a whole. Cut
// off there, the journal stays sound up to the failure, as a killed pass leaves it.
void JournalWriter::Commit() {
    if (m_pending.empty() || m_writeFailed) return;
    if (!m_file.Append(m_pending)) m_writeFailed = true;
    m_pending.clear();
}

void JournalWriter::Finish(const JournalEnd& end) {
    if (!m_file.open()) return;
    Commit();
    if (!m_writeFailed && !m_file.Append(JournalEndLine(end))) m_writeFailed = true;
    m_file.Close();
    if (end.renamed == 0 && !m_writeFailed) platform::RemoveFile(m_path);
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
        pass.path = JoinPath(m_folder, name);
        pass.fileName = std::move(name);
        if (!platform::ReadFileStart(pass.path, kHeaderReadBytes, bytes)) continue;
        auto header = ParseJournalHeader(bytes);
        if (!header && bytes.size() == kHeaderReadBytes) {
            // A pass whose texts are very long has a long first line.
            if (platform::ReadFileStart(pass.path, kLongestHeaderBytes, bytes)) header = ParseJournalHeader(bytes);
        }
        if (!header) continue;
        pass.header = std::move(*header);
        passes.push_back(std::move(pass));
    }
    std::sort(passes.begin(), passes.end(), [](const KeptPass& a, const KeptPass& b) {
        if (a.header.started != b.header.started) return a.header.started > b.header.started;
        return a.fileName > b.fileName;
    });
    return passes;
}

std::vector<KeptPass> JournalShelf::PassesIn(std::string_view folder) const {
    std::vector<KeptPass> passes = AllPasses();
    std::erase_if(passes, [folder](const KeptPass& pass) { return pass.header.folder != folder; });
    std::string tail;
    for (KeptPass& pass : passes) {
        pass.running = platform::HeldByWriter(pass.path);
        if (platform::ReadFileEnd(pass.path, kEndReadBytes, tail)) pass.end = ParseJournalEnd(tail);
    }
    return passes;
}

void JournalShelf::Prune(std::string_view folder, std::size_t keep, std::int64_t now) const {
    std::size_t kept = 0;
    for (const KeptPass& pass : AllPasses()) {
        const bool ours = pass.header.folder == folder;
        const bool old = now - pass.header.started > kKeptForMicroseconds;
        const bool beyond = ours && kept >= keep;
        if (ours && !old) ++kept;
        if ((old || beyond) && !platform::HeldByWriter(pass.path)) platform::RemoveFile(pass.path);
    }
}

bool JournalShelf::Start(JournalWriter& writer, const JournalHeader& header) const {
    if (m_folder.empty() || !platform::MakeFolders(m_folder)) return false;
    return writer.Begin(m_folder, header);
}

void JournalShelf::Finish(JournalWriter& writer, std::string_view folder, const JournalEnd& end) const {
    if (!writer.active()) return;
    writer.Finish(end);
    // Only a pass that leaves a journal takes the place of an older one.
    if (end.renamed > 0) Prune(folder, kPassesPerFolder, MicrosecondsNow());
}

}  // namespace quillmark
