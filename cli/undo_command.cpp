#include "cli/undo_command.h"

#include <cstdint>
#include <ctime>
#include <limits>

#include "cli/cli_main.h"
#include "pass/interruption.h"
#include "cli/language.h"
#include "cli/text_stream.h"
#include "pass/undo.h"
#include "engine/folder_listing.h"
#include "platform/file_system.h"
#include "platform/state_files.h"

namespace quillmark::cli {
namespace {

// Passes the outcomes on, counting them for the journal's end line.
class CountingSink : public PassSink {
public:
    explicit CountingSink(PassSink& next) : m_next(next) {}
    void File(std::int32_t place, std::int32_t count, std::string_view oldName, std::string_view newName,
              FileStatus status, platform::FileErrorCause cause, const std::u16string& description) override {
        if (status == FileStatus::renamed) ++end.renamed;
        else if (status == FileStatus::unchanged) ++end.unchanged;
        else ++end.failed;
        m_next.File(place, count, oldName, newName, status, cause, description);
    }
    void Stopped(std::int32_t place, std::int32_t count) override {
        end.stopped = true;
        m_next.Stopped(place, count);
    }
    std::u16string DescribeFailure(platform::FileErrorCause cause, std::u16string_view path) const override {
        return m_next.DescribeFailure(cause, path);
    }
    JournalEnd end;

private:
    PassSink& m_next;
};

std::vector<std::string> CommandWords(const RenameParams& params) {
    auto text = [](const std::u16string& value) { return platform::EncodeName(value); };
    switch (params.mode) {
        case RenameMode::Delete: return {"delete", text(params.deleteText)};
        case RenameMode::Insert: return {"insert", text(params.insertText), std::to_string(params.insertPosition)};
        case RenameMode::Replace: return {"replace", text(params.findText), text(params.replaceText)};
        case RenameMode::Sequence:
            return {"sequence", text(params.baseText), std::to_string(params.startNumber), text(params.extension)};
    }
    return {};
}

std::string Shown(std::string_view bytes) {
    std::string shown;
    AppendShownName(shown, bytes);
    return shown;
}

void Warn(std::FILE* err, const char* pattern, const std::u16string& path) {
    WriteText(err, ErrorLine(FormatText(pattern, {Shown(platform::EncodeName(path))})));
}

// The journal's shelf and the folder's key on it, or the status of the error said.
struct ShelfPlace {
    JournalShelf shelf{std::u16string()};
    std::string folder;  // the folder's full path, as the journals name it
    int error = kExitSuccess;
};

ShelfPlace FindShelf(const std::u16string& folder, std::FILE* err) {
    ShelfPlace place;
    place.shelf = JournalShelf::ForUser();
    const std::u16string canonical = platform::CanonicalFolderPath(folder);
    if (canonical.empty()) {
        place.error = FolderError(err, Tr("Cannot read the folder \"{1}\"."), folder);
    } else if (!place.shelf.known()) {
        WriteText(err, ErrorLine(Tr("No folder for the journal of passes: HOME is not set.")));
        place.error = kExitUsage;
    }
    place.folder = platform::EncodeName(canonical);
    return place;
}

// The time of a journal, as people read it: local, to the second.
std::string LocalTime(std::int64_t microseconds) {
    const auto seconds = static_cast<std::time_t>(microseconds / 1'000'000 - (microseconds % 1'000'000 < 0 ? 1 : 0));
    char text[32] = "?";
    if (const std::tm* local = std::localtime(&seconds)) std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", local);
    return text;
}

// The same time for scripts: UTC, in ISO 8601.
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
    if (!pass.end) return Tr("cut short: the pass was killed before its end");
    const std::string renamed = std::to_string(pass.end->renamed);
    const std::string failed = std::to_string(pass.end->failed);
    if (pass.end->stopped) return FormatText(Tr("stopped early: {1} renamed, {2} failed"), {renamed, failed});
    return FormatText(Tr("{1} renamed, {2} failed"), {renamed, failed});
}

// Runs renames with their journal on the shelf, counting their outcomes for its
// end line; says so when the journal cannot be started or written whole.
template <typename Renames>
bool RunJournalled(const ShelfPlace& place, const JournalHeader& header, ConsoleOutput& output, std::FILE* err,
                   Renames renames) {
    JournalWriter journal;
    if (place.folder.empty() || !place.shelf.Start(journal, header)) {
        Warn(err, Tr("Cannot write the journal of this pass in \"{1}\": it cannot be undone."), place.shelf.folder());
    }
    CountingSink counting(output);
    const bool completed = renames(counting, journal);
    place.shelf.Finish(journal, place.folder, counting.end);
    if (journal.writeFailed()) {
        Warn(err, Tr("The journal \"{1}\" could not be written whole: part of this pass cannot be undone."),
             journal.path());
    }
    return completed;
}

}  // namespace

std::string ErrorLine(std::string_view message) { return FormatText(Tr("quillmark-cli: {1}\n"), {message}); }

int FolderError(std::FILE* err, const char* pattern, const std::u16string& folder) {
    WriteText(err, ErrorLine(FormatText(pattern, {Shown(platform::EncodeName(folder))})));
    return kExitUsage;
}

bool RunJournalledPass(const Invocation& invocation, const std::u16string& folderPath, const PassNames& names,
                       ConsoleOutput& output, std::FILE* err) {
    ShelfPlace place;
    place.shelf = JournalShelf::ForUser();
    place.folder = platform::EncodeName(platform::CanonicalFolderPath(invocation.folder));
    const JournalHeader header{MicrosecondsNow(), place.folder, CommandWords(invocation.params)};
    return RunJournalled(place, header, output, err, [&](PassSink& sink, JournalWriter& journal) {
        return RunPass(folderPath, names, invocation.params, sink, &journal);
    });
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
    if (!completed) return StopExitStatus();
    return output.failed() > 0 ? kExitSomeFailed : kExitSuccess;
}

int RunUndoCommand(const Invocation& invocation, const CommandStreams& streams) {
    std::FILE* err = streams.err;
    ShelfPlace place = FindShelf(invocation.folder, err);
    if (place.error != kExitSuccess) return place.error;
    std::vector<KeptPass> passes = place.shelf.PassesIn(place.folder);
    if (passes.empty()) {
        return FolderError(err, Tr("No pass in \"{1}\" to undo: quillmark-cli keeps the last 20 passes of a folder "
                                   "for 90 days."),
                           invocation.folder);
    }
    const KeptPass& last = passes.front();
    if (last.running) {
        return FolderError(err, Tr("The last pass in \"{1}\" is still running: wait for its end, then undo it."),
                           invocation.folder);
    }
    // Held until the undo ends, so that two undos of one pass never run at once.
    platform::HeldFile undone;
    if (!invocation.dryRun && !undone.HoldExisting(last.path)) {
        return FolderError(err, Tr("Another undo of the last pass in \"{1}\" is running."), invocation.folder);
    }
    std::string text;
    if (!platform::ReadFileStart(last.path, std::numeric_limits<std::size_t>::max(), text)) {
        Warn(err, Tr("Cannot read the journal \"{1}\"; nothing was renamed."), last.path);
        return kExitUsage;
    }
    JournalReading reading = ParseJournal(text);
    if (reading.state != JournalState::damaged && reading.journal.header.folder != place.folder) {
        reading.state = JournalState::damaged;  // its header no longer names the folder it was found for
        reading.damagedLine = 1;
    }
    if (reading.state == JournalState::damaged) {
        WriteText(err, ErrorLine(FormatText(Tr("The journal \"{1}\" is damaged at line {2}; nothing was renamed."),
                                            {Shown(platform::EncodeName(last.path)),
                                             std::to_string(reading.damagedLine)})));
        return kExitUsage;
    }
    if (reading.state == JournalState::cutShort && !invocation.quiet && !invocation.json) {
        WriteText(err, FormatText(Tr("The pass of {1} was killed before its end: undoing the renames it had "
                                     "journalled.\n"),
                                  {LocalTime(reading.journal.header.started)}));
    }

    const std::u16string folderPath = FolderPathFrom(invocation.folder);
    UndoPlan plan = PlanUndo(folderPath, reading.journal);

    ConsoleOutput output(OutputOptionsFor(invocation, streams), streams.out, err);
    bool completed = true;
    if (invocation.dryRun) {
        FolderSnapshot snapshot;
        if (!TakeSnapshot(folderPath, snapshot)) {
            return FolderError(err, Tr("Cannot read the folder \"{1}\"."), invocation.folder);
        }
        completed = PreviewUndo(folderPath, snapshot, plan, output);
    } else {
        const JournalHeader header{MicrosecondsNow(), place.folder,
                                   {"undo", std::to_string(reading.journal.header.started),
                                    platform::EncodeName(last.fileName)}};
        completed = RunJournalled(place, header, output, err, [&](PassSink& sink, JournalWriter& journal) {
            return RunUndo(folderPath, std::move(plan), sink, &journal);
        });
    }
    return FinishOutput(output, completed, streams);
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
            text.append(",\"started\":\"").append(UtcTime(pass.header.started)).append("\",\"command\":[");
            for (std::size_t i = 0; i < pass.header.command.size(); ++i) {
                if (i > 0) text.push_back(',');
                AppendJsonName(text, pass.header.command[i]);
            }
            text.append("],\"state\":\"");
            text.append(pass.running ? "running" : !pass.end ? "cut_short" : pass.end->stopped ? "stopped" : "done");
            text.push_back('"');
            if (pass.end) {
                text.append(",\"renamed\":").append(std::to_string(pass.end->renamed));
                text.append(",\"unchanged\":").append(std::to_string(pass.end->unchanged));
                text.append(",\"failed\":").append(std::to_string(pass.end->failed));
            }
            text.append(",\"journal\":");
            AppendJsonString(text, pass.path);
            text.append("}\n");
        } else {
            text.append(FormatText(Tr("{1}. {2}  {3}  ({4})\n"), {std::to_string(number), LocalTime(pass.header.started),
                                                                   ShownCommand(pass.header), ShownOutcome(pass)}));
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
