// quillmark-cli's journal from the command line: a pass journalled as it runs, its
// undo, and the history of the passes kept.
#pragma once

#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "cli/console_output.h"
#include "pass/journal.h"

namespace quillmark::cli {

struct CommandStreams {
    std::FILE* out = nullptr;
    std::FILE* err = nullptr;
    bool errIsTerminal = false;
    bool outIsTerminal = false;
};

// The error line of the program and the message of a folder that a command cannot
// use; both give the usage status.
std::string ErrorLine(std::string_view message);
int FolderError(std::FILE* err, const char* pattern, const std::u16string& folder);

// The output of a pass, a preview or an undo, as the command line asks for it.
OutputOptions OutputOptionsFor(const Invocation& invocation, const CommandStreams& streams);

// Ends the output and gives the exit status: the stop's status for a pass stopped on
// request, 1 when a file failed or the output could not be written, else 0.
int FinishOutput(ConsoleOutput& output, bool completed, const CommandStreams& streams);

// The real pass of a mode, journalled; the folder has been checked.
PassCounts RunJournalledPass(const Invocation& invocation, const std::u16string& folderPath, const PassNames& names,
                             ConsoleOutput& output, std::FILE* err);

// `undo [FOLDER]` and `history [FOLDER]`; they return the exit status.
int RunUndoCommand(const Invocation& invocation, const CommandStreams& streams);
int RunHistoryCommand(const Invocation& invocation, const CommandStreams& streams);

}  // namespace quillmark::cli
