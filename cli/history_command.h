// `history [FOLDER]` from the command line: the passes kept for a folder, newest
// first, for people or (--json) for scripts.
#pragma once

#include "cli/command_line.h"
#include "cli/command_support.h"

namespace quillmark::cli {

// Lists the passes kept for the invocation's folder; returns the exit status.
int RunHistoryCommand(const Invocation& invocation, const CommandStreams& streams);

}  // namespace quillmark::cli
