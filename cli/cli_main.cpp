/*
 * Carries one run from its arguments to its exit status. The arguments are parsed first; help or
 * version is answered next, since neither needs a folder; then the folder is checked, and only
 * after that does one of the three commands run. A bad command line and an unusable folder both
 * end with kExitUsage before a command has started. The commands get the parsed invocation
 * together with the two output streams and their terminal flags, bundled as CommandStreams.
 */
#include "cli/cli_main.h"

#include "cli/command_line.h"
#include "cli/command_support.h"
#include "cli/history_command.h"
#include "cli/language.h"
#include "cli/pass_command.h"
#include "cli/text_stream.h"
#include "cli/undo_command.h"
#include "platform/file_system.h"
#include "platform/state_files.h"
#include "quillmark_version.h"

namespace quillmark::cli {
namespace {

// Joins three separately translated pieces. Only the middle one passes through FormatText, because
// it alone holds placeholders: {1} becomes the state folder, {2} and {3} the limits taken from
// JournalShelf's constants, so the help follows a change to them.
std::string HelpText() {
    std::string text = Tr(
        "Usage: quillmark-cli [OPTION]... MODE ARGUMENT... FOLDER\n"
        "\n"
        "Renames each plain file of FOLDER (not its subfolders), one after another, in\n"
        "the order the folder lists them. An existing file or folder is never replaced:\n"
        "a file whose rename fails is reported, and the pass goes on with the next one.\n"
        "\n"
        "Modes:\n"
        "  delete TEXT FOLDER                      remove every TEXT from each name; a\n"
        "                                          name that then begins with \".\" gets\n"
        "                                          a \"_\" in front\n"
        "  insert TEXT POSITION FOLDER             insert TEXT before the character at\n"
        "                                          POSITION (from 1; -1, or past the end\n"
        "                                          of the name, puts it at the end; 0 or\n"
        "                                          below, at the start)\n"
        "  replace FIND REPLACEMENT FOLDER         replace every FIND by REPLACEMENT\n"
        "  sequence PREFIX START EXTENSION FOLDER  name the files PREFIX, a number and\n"
        "                                          .EXTENSION, the number counting up by\n"
        "                                          one from START\n"
        "\n");
    // Where the journals are is the system's own place, said as it is.
    text.append(FormatText(Tr("Undo and history:\n"
                              "  undo [FOLDER]     take back the last pass made in FOLDER (the current\n"
                              "                    folder when none is given): each file goes back to its\n"
                              "                    old name, the last rename first, never replacing; a file\n"
                              "                    renamed, removed or changed since is reported and left\n"
                              "                    alone. An undo is a pass too: a second undo redoes.\n"
                              "  history [FOLDER]  list the passes kept for FOLDER, newest first\n"
                              "Every real pass is journalled in {1}; the last {2}\n"
                              "passes of each folder are kept, for {3} days.\n"
                              "\n"),
                           {platform::EncodeName(platform::ProgramStateFolder()), PassesKeptPerFolder(),
                            DaysPassesAreKept()}));
    // The exit statuses are spelled out by hand, so a change to the kExit constants has to be
    // repeated here. The doubled backslash prints as one; a single one before the "u" would be
    // read by the compiler as the start of a universal character name.
    text.append(Tr(
        "Options (before or after the mode):\n"
        "  -n, --dry-run  preview only: list each file with its new name and the\n"
        "                 outcome it would have, and change no file\n"
        "      --json     write a JSON object a line for each file, and a summary as\n"
        "                 the last line; bytes that are not UTF-8 are written as \\udcXX\n"
        "  -q, --quiet    leave out the files that succeed, the progress and the\n"
        "                 summary (a preview still gives its summary); failures are\n"
        "                 reported as usual\n"
        "  -h, --help     show this help and exit\n"
        "      --version  show the version and exit\n"
        "  --             take the arguments after it as words, not options: for a\n"
        "                 text that begins with \"-\"\n"
        "\n"
        "POSITION and START must be whole numbers in the 32-bit range.\n"
        "\n"
        "Exit status: 0 every file succeeded (a name left unchanged counts as a\n"
        "success); 1 at least one file failed (in a preview: would fail); 2 a usage or\n"
        "folder error, and no file was changed; 130 interrupted by Ctrl+C, 143\n"
        "terminated: the file being renamed keeps either its old name or its new one,\n"
        "and the summary says how far the pass got.\n"));
    return text;
}

// The message comes without the program's name and without a line end; ErrorLine supplies both,
// which puts the hint on a line of its own. Returning the status lets the caller report and leave
// in one statement.
int UsageError(std::FILE* err, const std::string& message) {
    WriteText(err, ErrorLine(message) + Tr("Run \"quillmark-cli --help\" to see the usage.\n"));
    return kExitUsage;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal,
                   bool outIsTerminal) {
    ParseResult parsed = ParseCommandLine(args);
    if (!parsed.invocation) return UsageError(err, parsed.error);
    // Refers into parsed, which therefore has to live until the command has returned.
    const Invocation& invocation = *parsed.invocation;
    // Must come before the folder check: the parser returns early for help and version and leaves
    // the folder empty. Help wins when both are given.
    if (invocation.help) {
        WriteText(out, HelpText());
        return kExitSuccess;
    }
    if (invocation.version) {
        // The compiler joins these neighbours into one literal, so the macro has to expand to a
        // string literal.
        WriteText(out, "quillmark-cli " QUILLMARK_VERSION_STRING "\n");
        return kExitSuccess;
    }
    // FolderUsable has already written the reason to err, so only the status is left to give.
    if (!FolderUsable(invocation.folder, err)) return kExitUsage;

    const CommandStreams streams{out, err, errIsTerminal, outIsTerminal};
    switch (invocation.command) {
        case Command::pass: return RunPassCommand(invocation, streams);
        case Command::undo: return RunUndoCommand(invocation, streams);
        case Command::history: return RunHistoryCommand(invocation, streams);
    }
    // Each Command has its case above and returns from it; this line covers a value outside the
    // enum.
    return kExitUsage;
}

}  // namespace quillmark::cli
