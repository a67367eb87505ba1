// The reader of compiled gettext catalogs (cli/message_catalog.h) on any bytes.
// Invariants:
// - a refused catalog leaves the reader empty, even one that held a sound catalog
//   before: it finds nothing;
// - a catalog taken finds each of its keys, at the translation the tables give;
// - every translation handed out lies in the bytes and ends with a zero byte there.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "cli/message_catalog.h"
#include "fuzz/fuzz_support.h"

using namespace quillmark;

namespace {

// A sound catalog of two messages, one with a plural, made here word by word.
std::string SoundCatalog() {
    const std::string strings[][2] = {
        {"", "Content-Type: text/plain; charset=UTF-8\nPlural-Forms: nplurals=2; plural=(n != 1);\n"},
        {std::string("file\0files", 10), std::string("Datei\0Dateien", 13)},
        {"hello", "hallo"},
    };
    constexpr std::uint32_t count = 3;
    std::string bytes(28 + 16 * count, '\0');
    auto put = [&bytes](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<char>(value >> (8 * i));
    };
    put(0, 0x950412de);
    put(8, count);
    put(12, 28);
    put(16, 28 + 8 * count);
    for (std::uint32_t i = 0; i < count; ++i) {
        for (std::uint32_t part = 0; part < 2; ++part) {
            const std::string& text = strings[i][part];
            put(28 + part * 8 * count + i * 8, static_cast<std::uint32_t>(text.size()));
            put(28 + part * 8 * count + i * 8 + 4, static_cast<std::uint32_t>(bytes.size()));
            bytes.append(text);
            bytes.push_back('\0');
        }
    }
    return bytes;
}

void CheckHandedOut(const char* text, std::string_view bytes) {
    if (text == nullptr) return;
    const char* begin = bytes.data();
    const char* end = begin + bytes.size();
    FUZZ_CHECK(text >= begin && text < end);
    FUZZ_CHECK(std::memchr(text, '\0', static_cast<std::size_t>(end - text)) != nullptr);
}

std::uint32_t Word(std::string_view bytes, std::size_t at, bool bigEndian) {
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const auto byte = static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(bigEndian ? i : 3 - i)]);
        value = value << 8 | byte;
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string sound = SoundCatalog();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    cli::MessageCatalog catalog;
    FUZZ_CHECK(catalog.Load(sound));
    FUZZ_CHECK(catalog.Find("hello") != nullptr);
    const bool taken = catalog.Load(bytes);

    // Keys to look up: those of the sound catalog, and the input's own strings.
    std::vector<std::string_view> keys = {"hello", "file", "", "x"};
    for (std::size_t at = 0; at < bytes.size() && keys.size() < 16;) {
        const std::size_t end = std::min(bytes.find('\0', at), bytes.size());
        keys.push_back(bytes.substr(at, end - at));
        at = end + 1;
    }
    for (std::string_view key : keys) {
        const char* found = catalog.Find(key);
        CheckHandedOut(found, bytes);
        if (!taken) FUZZ_CHECK(found == nullptr);
        for (unsigned long count : {0ul, 1ul, 2ul, 1000000ul}) {
            const char* plural = catalog.FindPlural(key, count);
            CheckHandedOut(plural, bytes);
            if (!taken) FUZZ_CHECK(plural == nullptr);
        }
    }
    if (!taken) return 0;

    // A catalog taken finds each of its keys (the first few) at the translation its
    // tables give, when that is not empty.
    const bool bigEndian = Word(bytes, 0, false) != 0x950412de;
    const std::uint32_t count = Word(bytes, 8, bigEndian);
    const std::uint32_t originals = Word(bytes, 12, bigEndian);
    const std::uint32_t translations = Word(bytes, 16, bigEndian);
    for (std::uint32_t i = 0; i < count && i < 32; ++i) {
        const std::size_t entry = std::size_t{i} * 8;
        const std::string_view original =
            bytes.substr(Word(bytes, originals + entry + 4, bigEndian), Word(bytes, originals + entry, bigEndian));
        const std::string_view key = original.substr(0, original.find('\0'));
        const std::uint32_t length = Word(bytes, translations + entry, bigEndian);
        const std::uint32_t offset = Word(bytes, translations + entry + 4, bigEndian);
        const char* found = catalog.Find(key);
        if (key.empty() || length == 0) {
            FUZZ_CHECK(found == nullptr);
        } else {
            FUZZ_CHECK(found == bytes.data() + offset);
        }
    }
    return 0;
}
