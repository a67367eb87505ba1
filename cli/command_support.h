// What quillmark-cli's commands share: the error line, the output that the command
// line asks for and its exit status, and the journal's shelf with what is said of it.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "cli/cli_main.h"
#include "cli/command_line.h"
#include "cli/console_output.h"
#include "pass/journalled_pass.h"
#include "pass/listing.h"
#include "platform/state_files.h"

namespace quillmark::cli {

struct CommandStreams {
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    bool errIsTerminal = false;
    bool outIsTerminal = false;
};

// The error line of the program, with its name in front.
std::string ErrorLine(std::string_view message);

// A path as a message shows it: its bytes, control characters as \xHH.
std::string ShownPath(const std::u16string& path);

// Writes the error line of pattern, its {1} the path.
void WritePathError(std::FILE* err, const char* pattern, const std::u16string& path);

// The message of a folder that a command cannot use; gives the usage status.
int FolderError(std::FILE* err, const char* pattern, const std::u16string& folder);

// Whether the folder of the command line is a folder; says why not when it is not.
bool FolderUsable(const std::u16string& folder, std::FILE* err);

// Lists the folder for a pass or its preview; false once it has said that the
// folder cannot be read.
bool ListCommandFolder(const std::u16string& folder, const std::u16string& folderPath, platform::Leftovers leftovers,
                       FolderListing& listing, std::FILE* err);

// The output of a pass, a preview or an undo, as the command line asks for it.
OutputOptions OutputOptionsFor(const Invocation& invocation, const CommandStreams& streams);

// Whether standard output could not be written; says so when it could not.
bool StandardOutputFailed(const CommandStreams& streams);

// Ends the output with the summary of counts and gives the exit status: the stop's
// status for a pass stopped on request, 1 when a file failed or the output could not
// be written, else 0.
int FinishOutput(ConsoleOutput& output, const PassCounts& counts, const CommandStreams& streams);

// How many passes of a folder the journals keep, and for how many days, as the
// messages write the figures.
std::string PassesKeptPerFolder();
std::string DaysPassesAreKept();

// Says why the state folder is not to be trusted with journals; false when it is
// (or is missing, which holds no journal to trust).
bool StateFolderRefused(platform::StateFolderCheck check, const std::u16string& shelfFolder, std::FILE* err);

// What quillmark-cli says on err of a journal that cannot be started or written whole.
JournalNotices JournalNoticesTo(std::FILE* err);

// The journal's shelf and the folder's key on it, or the status of the error said.
struct ShelfPlace : JournalPlace {
    int error = kExitSuccess;
};
ShelfPlace FindShelf(const std::u16string& folder, std::FILE* err);

}  // namespace quillmark::cli
