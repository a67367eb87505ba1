// Names between bytes and UTF-16, and their letter case (platform/file_system.h).
// An input that starts with "u" gives UTF-16 units (two bytes each, low byte first);
// any other input is the bytes of a name. Invariants:
// - bytes to UTF-16 and back give the very bytes, whatever they are; UTF-16 without
//   lone surrogates to bytes and back gives the very units;
// - the lengths are bounded: never more units than bytes, never more than three bytes
//   a unit, and folding grows a name by half at most;
// - folding is a folding: folding twice gives what folding once gave, each character
//   is folded on its own (the bytes that are not UTF-8 stay as they are), ASCII
//   letters go to lower case and nothing else of ASCII changes;
// - the keys that ignore letter case are the folded names.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/file_system.h"

using namespace quillmark;

namespace {

bool HasLoneSurrogate(std::u16string_view units) {
    for (std::size_t i = 0; i < units.size(); ++i) {
        if (units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            ++i;
        } else if (units[i] >= 0xD800 && units[i] <= 0xDFFF) {
            return true;
        }
    }
    return false;
}

void CheckBytes(const std::string& bytes) {
    const std::u16string units = platform::DecodeName(bytes);
    FUZZ_CHECK(platform::EncodeName(units) == bytes);
    FUZZ_CHECK(units.size() <= bytes.size());

    const std::string folded = platform::FoldLetterCase(bytes);
    FUZZ_CHECK(platform::FoldLetterCase(folded) == folded);
    FUZZ_CHECK(folded.size() <= bytes.size() + bytes.size() / 2);
    FUZZ_CHECK(platform::SameNameButForLetterCase(bytes, folded) == (bytes != folded));

    // Each character folded on its own: a pair of units, or one unit (a byte that is
    // not UTF-8 stands as one unit of its own).
    std::string pieces;
    for (std::size_t i = 0; i < units.size(); ++i) {
        const bool pair = units[i] >= 0xD800 && units[i] <= 0xDBFF && i + 1 < units.size();
        const std::string piece = platform::EncodeName(std::u16string_view(units).substr(i, pair ? 2 : 1));
        const std::string foldedPiece = platform::FoldLetterCase(piece);
        FUZZ_CHECK(foldedPiece.size() <= 4);
        if (piece.size() == 1) {
            const char c = piece[0];
            FUZZ_CHECK(foldedPiece.size() == 1 && foldedPiece[0] == (c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c));
        } else {
            // A character stays one character of its plane, and a byte that is not
            // UTF-8 stays that byte.
            FUZZ_CHECK(platform::DecodeName(foldedPiece).size() == (pair ? 2u : 1u));
            if (units[i] >= 0xDC80 && units[i] <= 0xDCFF) FUZZ_CHECK(foldedPiece == piece);
        }
        pieces += foldedPiece;
        if (pair) ++i;
    }
    FUZZ_CHECK(pieces == folded);
}

void CheckUnits(const std::u16string& units) {
    const std::string bytes = platform::EncodeName(units);
    FUZZ_CHECK(bytes.size() <= units.size() * 3);
    if (!HasLoneSurrogate(units)) FUZZ_CHECK(platform::DecodeName(bytes) == units);
    CheckBytes(bytes);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0 && data[0] == 'u') {
        std::u16string units;
        for (std::size_t at = 1; at + 1 < size; at += 2) {
            units.push_back(static_cast<char16_t>(data[at] | data[at + 1] << 8));
        }
        CheckUnits(units);
    } else {
        CheckBytes(std::string(reinterpret_cast<const char*>(data), size));
    }
    return 0;
}
