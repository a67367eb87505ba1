// What the fuzz targets share: the check that stops a run, and journals of the
// first version of the format (pass/journal.h) made and read here on their own, from
// the format's description rather than from the program's writer, so that the
// targets can seal what the fuzzer makes and hold the reader to the format.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "pass/journal_format.h"

// A broken invariant ends the run as a crash, which libFuzzer saves as its input.
#define FUZZ_CHECK(condition)                                                                            \
    do {                                                                                                 \
        if (!(condition)) {                                                                              \
            std::fprintf(stderr, "%s:%d: invariant broken: %s\n", __FILE__, __LINE__, #condition);      \
            std::abort();                                                                                \
        }                                                                                                \
    } while (false)

namespace quillmark::fuzz {

// CRC-32 as zip and PNG have it, one bit at a time: slow and plainly right.
inline std::uint32_t Crc32(std::string_view bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
    }
    return crc ^ 0xFFFFFFFFu;
}

// A line of the first version: its body, a space, the body's CRC-32 in eight lower-case
// hex digits, the line end.
inline void AppendSealedLine(std::string& out, std::string_view body) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.append(body);
    out.push_back(' ');
    const std::uint32_t crc = Crc32(body);
    for (int shift = 28; shift >= 0; shift -= 4) out.push_back(kHex[(crc >> shift) & 0xF]);
    out.push_back('\n');
}

// The journal text that an input stands for. An input that starts with "s" gives the
// lines that follow it, each complete line sealed here, so that the fuzzer works on
// what the lines say rather than on their checksums; a last line without its line end
// stays as it is (the write a kill cut off). Any other input is the text itself.
inline std::string JournalTextFromInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.empty() || input[0] != 's') return std::string(input);
    std::string text;
    std::size_t at = 1;
    while (at < input.size()) {
        const std::size_t end = input.find('\n', at);
        if (end == std::string_view::npos) {
            text.append(input.substr(at));
            break;
        }
        AppendSealedLine(text, input.substr(at, end - at));
        at = end + 1;
    }
    return text;
}

// A field as the first version writes it: a space, then the bytes with those up to
// the space, "%" and DEL as %XX.
inline void AppendField(std::string& line, std::string_view bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    line.push_back(' ');
    for (unsigned char byte : bytes) {
        if (byte <= 0x20 || byte == '%' || byte == 0x7F) {
            line.push_back('%');
            line.push_back(kHex[byte >> 4]);
            line.push_back(kHex[byte & 0xF]);
        } else {
            line.push_back(static_cast<char>(byte));
        }
    }
}

inline std::string JournalHeaderLineV1(std::int64_t started, std::string_view folder,
                                       const std::vector<std::string>& command) {
    std::string body = "quillmark-journal 1 " + std::to_string(started);
    AppendField(body, folder);
    for (const std::string& word : command) AppendField(body, word);
    std::string line;
    AppendSealedLine(line, body);
    return line;
}

// The text of the first version that holds exactly what a reading found.
inline std::string JournalTextV1(const Journal& journal) {
    std::string text = JournalHeaderLineV1(journal.header.started, journal.header.folder, journal.header.command);
    for (const JournalRecord& record : journal.records) {
        std::string body = "r " + std::to_string(record.fileId);
        AppendField(body, record.oldName);
        AppendField(body, record.newName);
        AppendSealedLine(text, body);
    }
    if (journal.end) {
        const JournalEnd& end = *journal.end;
        AppendSealedLine(text, std::string(end.stopped ? "end stopped " : "end done ") + std::to_string(end.renamed) +
                                   " " + std::to_string(end.unchanged) + " " + std::to_string(end.failed));
    }
    return text;
}

// The version field of a journal's first line, or an empty view.
inline std::string_view JournalVersion(std::string_view text) {
    constexpr std::string_view kMagic = "quillmark-journal ";
    if (!text.starts_with(kMagic)) return {};
    text.remove_prefix(kMagic.size());
    return text.substr(0, text.find_first_of(" \n"));
}

}  // namespace quillmark::fuzz
