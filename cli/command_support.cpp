// The pieces of quillmark-cli's commands that every command uses alike.
#include "cli/command_support.h"

#include <cstdint>

#include "cli/language.h"
#include "cli/text_stream.h"
#include "pass/interruption.h"
#include "pass/journal.h"
#include "platform/file_system.h"

namespace quillmark::cli {

// Adds the program's name and the line end, so messages passed in should carry neither.
std::string ErrorLine(std::string_view message) { return FormatText(Tr("quillmark-cli: {1}\n"), {message}); }

std::string ShownPath(const std::u16string& path) {
    std::string shown;
    AppendShownName(shown, platform::EncodeName(path));
    return shown;
}

// The pattern is expected already translated, with {1} where the path goes.
void WritePathError(std::FILE* err, const char* pattern, const std::u16string& path) {
    WriteText(err, ErrorLine(FormatText(pattern, {ShownPath(path)})));
}

// Returns the status for callers that pass it on, as FindShelf does; FolderUsable ignores it.
int FolderError(std::FILE* err, const char* pattern, const std::u16string& folder) {
    WritePathError(err, pattern, folder);
    return kExitUsage;
}

// On false the message has been written, and the caller only has to return its status. EntryExists
// is asked just to choose between the two messages.
bool FolderUsable(const std::u16string& folder, std::FILE* err) {
    if (platform::IsDirectory(folder)) return true;
    if (!platform::EntryExists(folder)) {
        FolderError(err, Tr("Cannot find the folder \"{1}\"."), folder);
    } else {
        FolderError(err, Tr("\"{1}\" is not a folder."), folder);
    }
    return false;
}

// Reads folderPath but names folder in the message.
bool ListCommandFolder(const std::u16string& folder, const std::u16string& folderPath, platform::Leftovers leftovers,
                       FolderListing& listing, std::FILE* err) {
    if (ListFolder(folderPath, listing, leftovers)) return true;
    FolderError(err, Tr("Cannot read the folder \"{1}\"."), folder);
    return false;
}

OutputOptions OutputOptionsFor(const Invocation& invocation, const CommandStreams& streams) {
    OutputOptions options;
    options.dryRun = invocation.dryRun;
    options.json = invocation.json;
    options.quiet = invocation.quiet;
    // Depends on err alone, not on where out goes; quiet turns it off, json does not.
    options.progress = streams.errIsTerminal && !invocation.quiet;
    options.outIsTerminal = streams.outIsTerminal;
    return options;
}

bool StandardOutputFailed(const CommandStreams& streams) {
    // The stream's error flag stays set after a failed write, so one check at the end also finds
    // earlier failures.
    if (!std::ferror(streams.out)) return false;
    WriteText(streams.err, ErrorLine(Tr("Cannot write to standard output.")));
    return true;
}

// Finish comes first, so that a failure while it writes is seen by the check that follows.
int FinishOutput(ConsoleOutput& output, const PassCounts& counts, const CommandStreams& streams) {
    output.Finish(counts);
    const bool completed = !counts.stopped;
    // StandardOutputFailed stands first in the condition so that its message is written even for a
    // stopped pass; the other way round, the short circuit would skip it. For a completed pass,
    // lost output gives status 1 although every rename may have succeeded.
    if (StandardOutputFailed(streams) && completed) return kExitSomeFailed;
    // A pass that a failure stopped has failed; one stopped on request ends as asked.
    if (!completed && StopRequested()) return StopExitStatus();
    return counts.failed > 0 ? kExitSomeFailed : kExitSuccess;
}

std::string PassesKeptPerFolder() { return std::to_string(JournalShelf::kPassesPerFolder); }

std::string DaysPassesAreKept() {
    // A day is 86,400,000,000 microseconds, too many for 32 bits, hence the 64-bit first factor.
    // The division below drops any part of a day.
    constexpr std::int64_t kMicrosecondsPerDay = std::int64_t{24} * 3600 * 1'000'000;
    return std::to_string(JournalShelf::kKeptForMicroseconds / kMicrosecondsPerDay);
}

// True means refused, with the reason written to err. A missing folder is not refused.
bool StateFolderRefused(platform::StateFolderCheck check, const std::u16string& shelfFolder, std::FILE* err) {
    const char* pattern = nullptr;
    switch (check) {
        case platform::StateFolderCheck::ready:
        case platform::StateFolderCheck::missing: return false;
        case platform::StateFolderCheck::link:
            pattern = Tr("The folder for the journal of passes \"{1}\" is a link: only a folder of the user's own "
                         "is used.");
            break;
        case platform::StateFolderCheck::othersOwnIt:
            pattern = Tr("The folder for the journal of passes \"{1}\" belongs to another user: it is not used.");
            break;
        case platform::StateFolderCheck::othersCanChangeIt:
            pattern = Tr("The folder for the journal of passes \"{1}\", or the folder that holds it, can be changed "
                         "by other users: it is not used.");
            break;
        case platform::StateFolderCheck::notFolder:
        case platform::StateFolderCheck::unusable:
            pattern = Tr("Cannot use the folder for the journal of passes \"{1}\".");
            break;
    }
    // Each case that does not return has set pattern, so a new StateFolderCheck value needs a case
    // of its own above.
    WritePathError(err, pattern, shelfFolder);
    return true;
}

// The callbacks are matched by position, and the last two take the same argument type, so swapping
// them would compile and give the wrong message. Each holds a copy of the err pointer: the stream
// has to stay open as long as the notices are in use.
JournalNotices JournalNoticesTo(std::FILE* err) {
    return {[err](platform::StateFolderCheck check, const std::u16string& shelfFolder) {
                // The result is dropped, as a notice only reports.
                StateFolderRefused(check, shelfFolder, err);
            },
            [err](const std::u16string& shelfFolder) {
                WritePathError(err, Tr("Cannot write the journal of this pass in \"{1}\": it cannot be undone."),
                               shelfFolder);
            },
            [err](const std::u16string& journalPath) {
                WritePathError(
                    err, Tr("The journal \"{1}\" could not be written whole: part of this pass cannot be undone."),
                    journalPath);
            }};
}

// The checks build on each other: the folder must be readable and the shelf's place known before
// the state of the shelf is asked. A failing check writes its message and sets error to
// kExitUsage; if all pass, error keeps its initial value.
ShelfPlace FindShelf(const std::u16string& folder, std::FILE* err) {
    ShelfPlace place;
    // Assigns only the JournalPlace part and leaves error untouched.
    static_cast<JournalPlace&>(place) = FindJournalPlace(folder);
    if (place.folder.empty()) {
        place.error = FolderError(err, Tr("Cannot read the folder \"{1}\"."), folder);
    } else if (!place.shelf.known()) {
        WriteText(err, ErrorLine(Tr("No folder for the journal of passes: HOME is not set.")));
        // Set directly, as there is no path to name and so no use for FolderError.
        place.error = kExitUsage;
    } else if (StateFolderRefused(place.shelf.Check(false), place.shelf.folder(), err)) {
        place.error = kExitUsage;
    }
    return place;
}

}  // namespace quillmark::cli
