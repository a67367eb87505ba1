#include "pass/listing.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quillmark {

// A record is the name, a zero byte (names never hold one), and the file's number in
// seven bits a byte, low bits first, the high bit of each byte but the last set.
void PassNames::Add(std::string_view name, std::uint64_t fileId) {
    char number[10];
    std::size_t numberBytes = 0;
    do {
        number[numberBytes++] = static_cast<char>((fileId & 0x7F) | (fileId > 0x7F ? 0x80 : 0));
        fileId >>= 7;
    } while (fileId != 0);
    const std::size_t needed = name.size() + 1 + numberBytes;
    if (needed > kBlockBytes) throw std::length_error("a name longer than a block of names");
    if (m_blocks.empty() || kBlockBytes - m_blocks.back().used < needed) {
        if (m_blocks.size() >= (std::size_t{1} << (32 - kBlockShift))) throw std::length_error("too many names");
        m_blocks.push_back({std::make_unique_for_overwrite<char[]>(kBlockBytes), 0});
    }
    Block& block = m_blocks.back();
    const auto at = static_cast<std::uint32_t>((m_blocks.size() - 1) << kBlockShift) + block.used;
    // A name added after a sort or an index is the last of the list.
    if (m_sorted || !m_places.empty()) m_places.push_back(at);
    char* out = block.bytes.get() + block.used;
    std::memcpy(out, name.data(), name.size());
    out[name.size()] = '\0';
    std::memcpy(out + name.size() + 1, number, numberBytes);
    block.used += static_cast<std::uint32_t>(needed);
    ++m_count;
}

std::uint64_t PassNames::FileIdAfter(std::string_view name) {
    const auto* number = reinterpret_cast<const unsigned char*>(name.data() + name.size() + 1);
    std::uint64_t fileId = 0;
    for (unsigned shift = 0;; shift += 7) {
        fileId |= std::uint64_t{*number & 0x7Fu} << shift;
        if ((*number++ & 0x80) == 0) return fileId;
    }
}

std::uint32_t PassNames::RecordSize(std::string_view name) {
    const char* number = name.data() + name.size() + 1;
    const char* end = number;
    while (static_cast<unsigned char>(*end) & 0x80) ++end;
    return static_cast<std::uint32_t>(name.size() + 1 + static_cast<std::size_t>(end + 1 - number));
}

void PassNames::IndexPlaces() {
    if (m_sorted || m_places.size() == static_cast<std::size_t>(m_count)) return;
    m_places.clear();
    m_places.reserve(static_cast<std::size_t>(m_count));
    for (std::size_t block = 0; block < m_blocks.size(); ++block) {
        const auto first = static_cast<std::uint32_t>(block << kBlockShift);
        for (std::uint32_t at = first; at < first + m_blocks[block].used; at += RecordSize(NameAt(at))) {
            m_places.push_back(at);
        }
    }
}

namespace {

bool IsContinuationByte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Whether name a comes before name b (each ending in its zero byte) in the listing's
// order. The bytes the two share in front are the same units in both, so only what
// follows is compared: from the start of the character in which they part, which
// every byte but a UTF-8 continuation byte begins, however the name decodes. Names
// of a folder often share long fronts ("IMG_00001"), and so nothing is measured or
// decoded twice.
bool ComesBefore(const char* a, const char* b) {
    std::size_t at = 0;
    while (a[at] == b[at] && a[at] != '\0') ++at;
    if (a[at] == b[at]) return false;  // the same name
    // Two ASCII characters (or the end of one name) that differ in upper case decide
    // at once; letters alike but for case, and the rest, need the whole rule.
    const auto upperA = static_cast<unsigned char>(a[at] >= 'a' && a[at] <= 'z' ? a[at] - 'a' + 'A' : a[at]);
    const auto upperB = static_cast<unsigned char>(b[at] >= 'a' && b[at] <= 'z' ? b[at] - 'a' + 'A' : b[at]);
    if (upperA < 0x80 && upperB < 0x80 && upperA != upperB) return upperA < upperB;
    while (at > 0 && (IsContinuationByte(a[at]) || IsContinuationByte(b[at]))) --at;
    return platform::CompareInListingOrder(std::string_view(a + at), std::string_view(b + at)) < 0;
}

}  // namespace

void PassNames::SortInListingOrder() {
    IndexPlaces();
    std::sort(m_places.begin(), m_places.end(),
              [this](std::uint32_t a, std::uint32_t b) { return ComesBefore(RecordAt(a), RecordAt(b)); });
    m_sorted = true;
}

bool ListFolder(const std::u16string& folderPath, FolderListing& listing, platform::Leftovers leftovers) {
    listing.files = PassNames();
    listing.others.clear();
    listing.readable = platform::SearchDirectory(
        folderPath,
        [&listing](std::string_view name, bool isDirectory, std::uint64_t fileId) {
            if (isDirectory) {
                listing.others.emplace_back(name);
            } else {
                listing.files.Add(name, fileId);
            }
        },
        leftovers);
    if (platform::kListingInNameOrder) listing.files.SortInListingOrder();
    return listing.readable;
}

}  // namespace quillmark
