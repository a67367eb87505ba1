// The journal reader (pass/journal.h) on text from outside: a damaged disk, another
// program, a planted file. Invariants:
// - a sound reading holds exactly what its text says: a journal of the first version
//   written again from the reading gives back the very bytes read;
// - every number is in its range: a start whose nanoseconds fit in 64 bits (what the
//   undo computes with), counts that are not negative, names that are not empty;
// - the header and end that the shelf reads on their own (ParseJournalHeader,
//   ParseJournalEnd) agree with the whole reading.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "pass/journal_format.h"
#include "fuzz/fuzz_support.h"

using namespace quillmark;

namespace {

bool SameHeader(const JournalHeader& a, const JournalHeader& b) {
    return a.started == b.started && a.folder == b.folder && a.command == b.command;
}

bool SameEnd(const JournalEnd& a, const JournalEnd& b) {
    return a.stopped == b.stopped && a.renamed == b.renamed && a.unchanged == b.unchanged && a.failed == b.failed;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = fuzz::JournalTextFromInput(data, size);
    const JournalReading reading = ParseJournal(text);

    // The shelf's own readers take any bytes as well.
    const auto header = ParseJournalHeader(text);
    const std::string tail = text.substr(text.size() > 256 ? text.size() - 256 : 0);
    const auto end = ParseJournalEnd(tail);

    const std::size_t lastLineEnd = text.rfind('\n');
    const std::size_t lines = std::count(text.begin(), text.end(), '\n');
    if (reading.state == JournalState::damaged) {
        FUZZ_CHECK(reading.damagedLine >= 1 && reading.damagedLine <= lines + 1);
        return 0;
    }
    FUZZ_CHECK(lastLineEnd != std::string::npos);
    const Journal& journal = reading.journal;
    FUZZ_CHECK(reading.state == (journal.end ? JournalState::whole : JournalState::cutShort));

    // Every number in its range, every name there.
    FUZZ_CHECK(journal.header.started >= 0);
    FUZZ_CHECK(journal.header.started <= std::numeric_limits<std::int64_t>::max() / 1000);
    FUZZ_CHECK(!journal.header.folder.empty());
    for (const JournalRecord& record : journal.records) {
        FUZZ_CHECK(!record.oldName.empty());
        FUZZ_CHECK(!record.newName.empty());
    }
    if (journal.end) {
        FUZZ_CHECK(journal.end->renamed >= 0 && journal.end->unchanged >= 0 && journal.end->failed >= 0);
    }

    // Exactly what the text says, no byte more or less.
    if (fuzz::JournalVersion(text) == "1") {
        FUZZ_CHECK(fuzz::JournalTextV1(journal) == std::string_view(text).substr(0, lastLineEnd + 1));
    }

    // The header read alone is the same header.
    FUZZ_CHECK(header.has_value());
    FUZZ_CHECK(SameHeader(*header, journal.header));
    // The end read from the last bytes alone is the same end, where the text ends
    // with a whole line.
    if (text.back() == '\n') {
        FUZZ_CHECK(end.has_value() == journal.end.has_value());
        if (end) FUZZ_CHECK(SameEnd(*end, *journal.end));
    }
    return 0;
}
