// The rename pass of a mode from the command line: its preview (--dry-run), or the
// real pass, journalled so that `undo` can take it back.
#pragma once

#include "cli/command_line.h"
#include "cli/command_support.h"

namespace quillmark::cli {

// Runs the pass that the invocation asks for in its folder, which has been checked
// to be one; returns the exit status.
int RunPassCommand(const Invocation& invocation, const CommandStreams& streams);

}  // namespace quillmark::cli
