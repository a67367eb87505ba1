// The history of a folder's passes: the journals kept for it, each as a line for
// people or a JSON object for scripts.
#include "cli/history_command.h"

#include <cstdint>
#include <ctime>
#include <limits>
#include <string>

#include "cli/language.h"
#include "cli/text_stream.h"
#include "pass/journal.h"

namespace quillmark::cli {
namespace {

// A journal's time for scripts: UTC, in ISO 8601.
std::string UtcTime(std::int64_t microseconds) {
    const auto seconds = static_cast<std::time_t>(microseconds / 1'000'000);
    // Stays as it is when gmtime cannot express the time and returns null, so the pass is still
    // listed.
    char text[48] = "?";
    if (const std::tm* utc = std::gmtime(&seconds)) {
        char whole[32];
        std::strftime(whole, sizeof whole, "%Y-%m-%dT%H:%M:%S", utc);
        // The fraction is padded to six digits, so that 42 microseconds read .000042 and not .42:
        // a start of 1'000'042 gives 1970-01-01T00:00:01.000042Z.
        std::snprintf(text, sizeof text, "%s.%06dZ", whole, static_cast<int>(microseconds % 1'000'000));
    }
    return text;
}

// An undo's header names the pass it undid: its start and its journal's file name.
std::string UndoneStart(const JournalHeader& header) {
    if (header.command.size() < 2) return {};
    std::int64_t started = 0;
    for (char c : header.command[1]) {
        // The word has to be all digits. The limit is checked before the multiplication: at most a
        // tenth of the largest value less 10, so ten times it plus 9 still fits and cannot
        // overflow. A word that breaks either rule gives an empty text instead of a time.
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
        // Quotes keep a word with spaces together and make an empty one visible. They are for
        // reading: quotes inside the word are not escaped.
        const bool quoted = word.empty() || word.find_first_of(" \"'") != std::string::npos;
        if (quoted) shown.push_back('"');
        AppendShownName(shown, word);
        if (quoted) shown.push_back('"');
    }
    return shown;
}

std::string ShownOutcome(const KeptPass& pass) {
    // The order matters. A running pass may have no end yet and would otherwise be called cut
    // short, and the test for a missing end has to come before the counts are read from it. The
    // JSON state below asks in the same order.
    if (pass.running) return Tr("still running");
    if (pass.damaged) return Tr("damaged: it cannot be undone");
    if (!pass.end) return Tr("cut short: the pass was killed before its end");
    const std::string renamed = std::to_string(pass.end->renamed);
    const std::string failed = std::to_string(pass.end->failed);
    if (pass.end->stopped) return FormatText(Tr("stopped early: {1} renamed, {2} failed"), {renamed, failed});
    return FormatText(Tr("{1} renamed, {2} failed"), {renamed, failed});
}

}  // namespace

// Gathers the whole list in one text and writes it at the end. Passes are numbered from 1 in the
// order the shelf gives them, and the number counts on for damaged ones too.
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
            // The counts come from the journal's end, so the object of a pass without one lacks
            // these three keys instead of showing zeros.
            if (pass.end) {
                text.append(",\"renamed\":").append(std::to_string(pass.end->renamed));
                text.append(",\"unchanged\":").append(std::to_string(pass.end->unchanged));
                text.append(",\"failed\":").append(std::to_string(pass.end->failed));
            }
            text.append(",\"journal\":");
            // The path is UTF-16 already, unlike the words of the command, which are bytes and go
            // through AppendJsonName.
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
    // An empty history is no error. The note goes to err so that out holds nothing but passes, and
    // with --json a script simply gets no objects.
    if (number == 0 && !invocation.json && !invocation.quiet) {
        WriteText(streams.err, FormatText(Tr("No pass in \"{1}\" is kept. quillmark-cli keeps the last {2} passes "
                                             "of a folder for {3} days.\n"),
                                          {ShownPath(invocation.folder), PassesKeptPerFolder(), DaysPassesAreKept()}));
    }
    WriteText(streams.out, text);
    // Flushed before the check below, since a full disk may show only when the buffer is really
    // written.
    std::fflush(streams.out);
    return StandardOutputFailed(streams) ? kExitSomeFailed : kExitSuccess;
}

}  // namespace quillmark::cli
