#include "cli/undo_command.h"

#include <cstdint>
#include <ctime>
#include <limits>

#include "cli/cli_main.h"
#include "pass/interruption.h"
#include "cli/language.h"
#include "cli/text_stream.h"
#include "pass/journalled_pass.h"
#include "pass/undo.h"
#include "pass/listing.h"
#include "platform/file_system.h"
#include "platform/state_files.h"

namespace quillmark::cli {
namespace {

std::string Shown(std::string_view bytes) {
    std::string shown;
    AppendShownName(shown, bytes);
    return shown;
}

void Warn(std::FILE* err, const char* pattern, const std::u16string& path) {
    WriteText(err, ErrorLine(FormatText(pattern, {Shown(platform::EncodeName(path))})));
}

// The journal's shelf and the folder's key on it, or the status of the error said.
struct ShelfPlace : JournalPlace {
    int error = kExitSuccess;
};

// Says why the state folder is not to be trusted with journals; false when it is
// (or is missing, which holds no journal to trust).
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
    Warn(err, pattern, shelfFolder);
    return true;
}

ShelfPlace FindShelf(const std::u16string& folder, std::FILE* err) {
    ShelfPlace place;
    static_cast<JournalPlace&>(place) = FindJournalPlace(folder);
    if (place.folder.empty()) {
        place.error = FolderError(err, Tr("Cannot read the folder \"{1}\"."), folder);
    } else if (!place.shelf.known()) {
        WriteText(err, ErrorLine(Tr("No folder for the journal of passes: HOME is not set.")));
        place.error = kExitUsage;
    } else if (StateFolderRefused(place.shelf.Check(false), place.shelf.folder(), err)) {
        place.error = kExitUsage;
    }
    return place;
}

// A journal's time for scripts: UTC, in ISO 8601.
std::string UtcTime(std::int64_t microseconds) {
    const auto seconds = static_cast<std::time_t>(microseconds / 1'000'000);
    char text[48] = "?";
    if (const std::tm* utc = std::gmtime(&seconds)) {
        char whole[32];
        std::strftime(whole, sizeof whole, "%Y-%m-%dT%H:%M:%S", utc);
        std::snprintf(text, sizeof text, "%s.%06dZ", whole, static_cast<int>(microseconds % 1'000'000));
    }
    return text;
}

// An undo's header names the pass it undid: its start and its journal's file name.
std::string UndoneStart(const JournalHeader& header) {
    if (header.command.size() < 2) return {};
    std::int64_t started = 0;
    for (char c : header.command[1]) {
        if (c < '0' || c > '9' || started > std::numeric_limits<std::int64_t>::max() / 10 - 10) return {};
        started = started * 10 + (c - '0');
    }
    return LocalTime(started);
}

std::string ShownCommand(const JournalHeader& header) {
    if (!header.command.empty() && header.command[0] == "undo") {
        return FormatText(Tr("undo of the pass of {1}"), {UndoneStart(header)});
    }
    std::string shown;
    for (const std::string& word : header.command) {
        if (!shown.empty()) shown.push_back(' ');
        const bool quoted = word.empty() || word.find_first_of(" \"'") != std::string::npos;
        if (quoted) shown.push_back('"');
        AppendShownName(shown, word);
        if (quoted) shown.push_back('"');
    }
    return shown;
}

std::string ShownOutcome(const KeptPass& pass) {
    if (pass.running) return Tr("still running");
    if (pass.damaged) return Tr("damaged: it cannot be undone");
    if (!pass.end) return Tr("cut short: the pass was killed before its end");
    const std::string renamed = std::to_string(pass.end->renamed);
    const std::string failed = std::to_string(pass.end->failed);
    if (pass.end->stopped) return FormatText(Tr("stopped early: {1} renamed, {2} failed"), {renamed, failed});
    return FormatText(Tr("{1} renamed, {2} failed"), {renamed, failed});
}

// What quillmark-cli says of a journal that cannot be started or written whole.
JournalNotices Notices(std::FILE* err) {
    return {[err](platform::StateFolderCheck check, const std::u16string& shelfFolder) {
                StateFolderRefused(check, shelfFolder, err);
            },
            [err](const std::u16string& shelfFolder) {
                Warn(err, Tr("Cannot write the journal of this pass in \"{1}\": it cannot be undone."), shelfFolder);
            },
            [err](const std::u16string& journalPath) {
                Warn(err, Tr("The journal \"{1}\" could not be written whole: part of this pass cannot be undone."),
                     journalPath);
            }};
}

}  // namespace

std::string ErrorLine(std::string_view message) { return FormatText(Tr("quillmark-cli: {1}\n"), {message}); }

int FolderError(std::FILE* err, const char* pattern, const std::u16string& folder) {
    WriteText(err, ErrorLine(FormatText(pattern, {Shown(platform::EncodeName(folder))})));
    return kExitUsage;
}

PassCounts RunJournalledPass(const Invocation& invocation, const std::u16string& folderPath, const PassNames& names,
                             ConsoleOutput& output, std::FILE* err) {
    return quillmark::RunJournalledPass(FindJournalPlace(invocation.folder), folderPath, names, invocation.params,
                                        PassProgram::commandLine, output, Notices(err));
}

OutputOptions OutputOptionsFor(const Invocation& invocation, const CommandStreams& streams) {
    OutputOptions options;
    options.dryRun = invocation.dryRun;
    options.json = invocation.json;
    options.quiet = invocation.quiet;
    options.progress = streams.errIsTerminal && !invocation.quiet;
    options.outIsTerminal = streams.outIsTerminal;
    return options;
}

int FinishOutput(ConsoleOutput& output, bool completed, const CommandStreams& streams) {
    output.Finish();
    if (std::ferror(streams.out)) {
        WriteText(streams.err, ErrorLine(Tr("Cannot write to standard output.")));
        if (completed) return kExitSomeFailed;
    }
    // A pass that a failure stopped has failed; one stopped on request ends as asked.
    if (!completed && StopRequested()) return StopExitStatus();
    return output.failed() > 0 ? kExitSomeFailed : kExitSuccess;
}

int RunUndoCommand(const Invocation& invocation, const CommandStreams& streams) {
    std::FILE* err = streams.err;
    ShelfPlace place = FindShelf(invocation.folder, err);
    if (place.error != kExitSuccess) return place.error;
    const std::u16string folderPath = platform::FolderPathFrom(invocation.folder);
    LastPass last;
    OpenLastPass(place, folderPath, !invocation.dryRun, last);
    switch (last.refusal) {
        case UndoRefusal::none: break;
        case UndoRefusal::noPass:
            return FolderError(err, Tr("No pass in \"{1}\" to undo: quillmark-cli keeps the last 20 passes of a "
                                       "folder for 90 days."),
                               invocation.folder);
        case UndoRefusal::running:
            return FolderError(err, Tr("The last pass in \"{1}\" is still running: wait for its end, then undo it."),
                               invocation.folder);
        case UndoRefusal::busy:
            return FolderError(err, Tr("Another undo of the last pass in \"{1}\" is running."), invocation.folder);
        case UndoRefusal::unreadable:
            Warn(err, Tr("Cannot read the journal \"{1}\"; nothing was renamed."), last.kept.path);
            return kExitUsage;
        case UndoRefusal::damaged:
            WriteText(err, ErrorLine(FormatText(Tr("The journal \"{1}\" is damaged at line {2}; nothing was renamed."),
                                                {Shown(platform::EncodeName(last.kept.path)),
                                                 std::to_string(last.damagedLine)})));
            return kExitUsage;
        case UndoRefusal::stateFolder:
            StateFolderRefused(last.stateCheck, place.shelf.folder(), err);
            return kExitUsage;
        case UndoRefusal::laterUnjournalled:
            return FolderError(err, Tr("A later pass in \"{1}\" could not be journalled, so the pass before it is not "
                                       "undone: its files may have been renamed again since."),
                               invocation.folder);
        case UndoRefusal::otherFolder:
            return FolderError(err, Tr("The folder \"{1}\" is not the one the pass renamed in: it was moved or "
                                       "replaced since. Nothing was renamed."),
                               invocation.folder);
    }
    if (last.reading.state == JournalState::cutShort && !invocation.quiet && !invocation.json) {
        WriteText(err, FormatText(Tr("The pass of {1} was killed before its end: undoing the renames it had "
                                     "journalled.\n"),
                                  {LocalTime(last.reading.journal.header.started)}));
    }

    ConsoleOutput output(OutputOptionsFor(invocation, streams), folderPath, streams.out, err);
    PassCounts counts;
    if (invocation.dryRun) {
        FolderListing listing;
        if (!ListFolder(folderPath, listing, platform::Leftovers::foresee)) {
            return FolderError(err, Tr("Cannot read the folder \"{1}\"."), invocation.folder);
        }
        counts = PreviewUndo(folderPath, listing, last.plan, output);
    } else {
        counts = RunJournalledUndo(place, folderPath, last, PassProgram::commandLine, output, Notices(err));
    }
    return FinishOutput(output, !counts.stopped, streams);
}

int RunHistoryCommand(const Invocation& invocation, const CommandStreams& streams) {
    ShelfPlace place = FindShelf(invocation.folder, streams.err);
    if (place.error != kExitSuccess) return place.error;
    std::string text;
    std::int32_t number = 0;
    for (const KeptPass& pass : place.shelf.PassesIn(place.folder)) {
        ++number;
        if (invocation.json) {
            text.append("{\"number\":").append(std::to_string(number));
            text.append(",\"started\":\"").append(UtcTime(pass.header.started)).append("\",");
            if (!pass.damaged) text.append("\"program\":\"").append(pass.header.program).append("\",");
            text.append("\"command\":[");
            for (std::size_t i = 0; i < pass.header.command.size(); ++i) {
                if (i > 0) text.push_back(',');
                AppendJsonName(text, pass.header.command[i]);
            }
            text.append("],\"state\":\"");
            text.append(pass.running   ? "running"
                        : pass.damaged ? "damaged"
                        : !pass.end    ? "cut_short"
                        : pass.end->stopped ? "stopped"
                                            : "done");
            text.push_back('"');
            if (pass.end) {
                text.append(",\"renamed\":").append(std::to_string(pass.end->renamed));
                text.append(",\"unchanged\":").append(std::to_string(pass.end->unchanged));
                text.append(",\"failed\":").append(std::to_string(pass.end->failed));
            }
            text.append(",\"journal\":");
            AppendJsonString(text, pass.path);
            text.append("}\n");
        } else if (pass.damaged) {
            // Its header, and with it the program that made it, cannot be read.
            text.append(FormatText(Tr("{1}. {2}  {3}  ({4})\n"), {std::to_string(number), LocalTime(pass.header.started),
                                                                   ShownCommand(pass.header), ShownOutcome(pass)}));
        } else {
            const char* program = pass.header.program == "window" ? Tr("made in the window") : Tr("made by quillmark-cli");
            text.append(FormatText(Tr("{1}. {2}  {3}  ({4}; {5})\n"),
                                   {std::to_string(number), LocalTime(pass.header.started), ShownCommand(pass.header),
                                    ShownOutcome(pass), program}));
        }
    }
    if (number == 0 && !invocation.json && !invocation.quiet) {
        std::string shown = Shown(platform::EncodeName(invocation.folder));
        WriteText(streams.err, FormatText(Tr("No pass in \"{1}\" is kept. quillmark-cli keeps the last 20 passes of "
                                             "a folder for 90 days.\n"),
                                          {shown}));
    }
    WriteText(streams.out, text);
    std::fflush(streams.out);
    if (std::ferror(streams.out)) {
        WriteText(streams.err, ErrorLine(Tr("Cannot write to standard output.")));
        return kExitSomeFailed;
    }
    return kExitSuccess;
}

}  // namespace quillmark::cli
