// `undo [FOLDER]` from the command line: the last pass kept for a folder taken back,
// or with --dry-run the preview of that undo.
#pragma once

#include "cli/command_line.h"
#include "cli/command_support.h"

namespace quillmark::cli {

// Undoes the last pass in the invocation's folder; returns the exit status.
int RunUndoCommand(const Invocation& invocation, const CommandStreams& streams);

}  // namespace quillmark::cli
