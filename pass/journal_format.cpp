/*
 * Turns the journal of a pass into lines of text and back. Each line that is written is sealed
 * with a checksum, and in version 2 the checksums of records and outcomes are carried on from the
 * line before, so that a line lost or moved shows at once. The header must come first, because its
 * checksum starts that chain, and outcomes may only follow the records they belong to. Header and
 * end line are checksummed on their own, which lets either be read without the rest of the file.
 * Reading is strict: ParseJournal gives up the whole journal at the first complete line that is
 * not sound, and accepts only a cut-off last line.
 */
#include "pass/journal_format.h"

#include <charconv>
#include <limits>

#include "platform/crc32.h"
#include "platform/file_system.h"

namespace quillmark {
namespace {

// New journals are written as version 2 alone; version 1 is still read, and every branch on
// firstVersion below serves it.
constexpr std::string_view kMagic = "quillmark-journal";
constexpr std::string_view kVersion = "2";
constexpr std::string_view kFirstVersion = "1";
// Holds the place of the folder id where there is none. HeaderFrom refuses an empty field there,
// so the writer must not leave it blank.
constexpr std::string_view kNoFolderId = "-";

constexpr char kHex[] = "0123456789abcdef";

// Spaces part fields and line feeds part lines, so neither may appear raw in a name. Bytes from
// 0x80 up pass unchanged, which keeps UTF-8 names readable. Writer and reader both use this test
// and must agree on it.
bool Escaped(unsigned char byte) { return byte <= 0x20 || byte == '%' || byte == 0x7F; }

// Writes the separating space, then the bytes in runs, breaking off only where one needs an
// escape: "a b" becomes " a%20b". Empty bytes leave just the space, which OpenLine reads back as
// an empty field.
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
    // Enough for the longest 64-bit value, 20 characters with its sign, so to_chars cannot run out
    // of room here.
    char digits[24];
    auto result = std::to_chars(digits, digits + sizeof digits, value);
    line.push_back(' ');
    line.append(digits, result.ptr);
}

// Always eight digits, highest first and zero-filled: 0x1F gives 0000001f. OpenLine counts on this
// width to find the checksum from the end of the line.
void AppendHex(std::string& line, std::uint32_t value) {
    for (int shift = 28; shift >= 0; shift -= 4) line.push_back(kHex[(value >> shift) & 0xF]);
}

// Lower case only, as kHex writes it; -1 for anything else.
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Undoes AppendField, and takes nothing that AppendField would not have written.
std::optional<std::string> Unescape(std::string_view field) {
    std::string bytes;
    bytes.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        const auto byte = static_cast<unsigned char>(field[i]);
        if (byte == '%') {
            // Two digits must follow the sign: "%20" at the start of a three-byte field passes (2
            // < 3), while a field ending in "%2" is refused.
            if (i + 2 >= field.size()) return std::nullopt;
            const int high = HexValue(field[i + 1]);
            const int low = HexValue(field[i + 2]);
            if (high < 0 || low < 0) return std::nullopt;
            const auto value = static_cast<unsigned char>(high * 16 + low);
            // An escape of a byte that needs none, such as "%41", is refused, so that each string
            // of bytes has just one spelling.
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
    // The first character is checked here because from_chars would take a minus sign for signed
    // types. "0" passes, "007" and "-1" do not.
    if (field.empty() || (field.size() > 1 && field[0] == '0') || field[0] < '0' || field[0] > '9') return std::nullopt;
    auto result = std::from_chars(field.data(), field.data() + field.size(), value);
    // Catches a value too large for Number, and digits followed by something else, such as "12x".
    if (result.ec != std::errc() || result.ptr != field.data() + field.size()) return std::nullopt;
    if (value < least || value > most) return std::nullopt;
    return value;
}

}  // namespace

std::optional<std::uint32_t> ParseHexWord(std::string_view field) {
    if (field.size() != 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : field) {
        const int digit = HexValue(c);
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
}

namespace {

// The fields of a sealed line (without its line end), its checksum checked against
// the checksum taken on from `chain`; none when the line is not sound. `crc` gets the
// line's checksum.
std::optional<std::vector<std::string_view>> OpenLine(std::string_view line, std::uint32_t chain,
                                                      std::uint32_t* crcOut = nullptr) {
    // The shortest line is one byte of body, a space and eight digits, which makes ten. The size
    // test comes first so that the subtractions cannot wrap.
    if (line.size() < 10 || line[line.size() - 9] != ' ') return std::nullopt;
    const std::string_view body = line.substr(0, line.size() - 9);
    const auto crc = ParseHexWord(line.substr(line.size() - 8));
    if (!crc || platform::Crc32(body, chain) != *crc) return std::nullopt;
    if (crcOut != nullptr) *crcOut = *crc;
    // The fields are views into the text the caller passed in, which must outlive them. Two spaces
    // in a row give an empty field.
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

// A header with what the lines after it need: the version decides how they are read, and the
// checksum is where their chain begins.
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
    // The command is the last part and takes all remaining fields, at least one. A version 2
    // header therefore has seven fields or more, a version 1 header five.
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
    // Added up in 64 bits, since three counts that each fit in 32 bits may not fit together; later
    // sums of them then cannot overflow.
    if (std::int64_t{*renamed} + *unchanged + *failed > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    if (!firstVersion) {
        auto chain = ParseHexWord(fields[5]);
        if (!chain) return std::nullopt;
        if (chainOut != nullptr) *chainOut = *chain;
    }
    return JournalEnd{fields[1] == "stopped", *renamed, *unchanged, *failed};
}

}  // namespace

// Ends the line that starts at `from`; earlier lines may still wait in m_text. The checksum covers
// the body without the space before it, and becomes the link for the next line whether or not this
// one was chained.
void JournalLines::Seal(std::size_t from, bool chained) {
    const std::uint32_t crc = platform::Crc32(std::string_view(m_text).substr(from), chained ? m_chain : 0);
    m_text.push_back(' ');
    AppendHex(m_text, crc);
    m_text.push_back('\n');
    m_chain = crc;
}

// The program's name goes out unescaped, so it must be 1 to 32 letters from a to z, and the
// command needs a word, or HeaderFrom refuses the line.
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

// `first` is the index of the first record these outcomes belong to, one character for each. With
// three written before, the next line starts "o 3".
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
    // The link to the line before is written as a field, not worked into the checksum.
    // ParseJournalEnd can so check this line from the file's tail, and ParseJournal still sees
    // whether lines before it are gone.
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
        // What was read up to the damage is dropped, so that no caller acts on part of a damaged
        // journal.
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
        // Version 1 lines are each checksummed from zero, so their order is not covered.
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
            // A gap, a repeat or more outcomes than undecided records is damage. With five records
            // and three decided, only a line starting at 3 with one or two outcomes passes.
            // `decided` never exceeds the number of records, so the subtraction cannot wrap.
            if (!first || *first != decided || outcomes.empty() || outcomes.size() > journal.records.size() - decided) {
                return damaged();
            }
            for (char c : outcomes) {
                const auto outcome = static_cast<RecordOutcome>(c);
                // `unknown` is not accepted from the text: it is what a record keeps when the
                // journal ends before its outcome.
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
            // Version 1 has no outcomes, so only the number of renames can be held against its
            // records. In version 2, records not tried are allowed only in a stopped pass.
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
    // Reached with no header when the text is empty or its first line is cut off; HeaderFrom never
    // gives an empty folder, so an empty one means none was read.
    if (lineNumber == 0 || journal.header.folder.empty()) {
        lineNumber = 1;
        return damaged();
    }
    reading.state = ended ? JournalState::whole : JournalState::cutShort;
    return reading;
}

// None also when `start` stops before the first line ends, which is why a caller may try again
// with more bytes.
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
    // The line feed before the last line must be in the tail too, as proof that the line is there
    // from its start. The longest end line takes 63 bytes, so a tail of 256 has room.
    const std::size_t lineStart = tail.find_last_of('\n');
    if (lineStart == std::string_view::npos) return std::nullopt;
    auto fields = OpenLine(tail.substr(lineStart + 1), 0);
    if (!fields) return std::nullopt;
    // The number of fields, six or five, tells the versions apart, so at most one of the two
    // readings fits. The link to the line before is not compared here, as that line is not read.
    if (auto end = EndFrom(*fields, false)) return end;
    return EndFrom(*fields, true);
}

}  // namespace quillmark
