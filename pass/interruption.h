// A request to stop a pass early (Ctrl+C, SIGINT, SIGTERM): the entry point's
// handler records it, and the pass stops between two files, so that the file
// being renamed keeps either its old name or its new one.
#pragma once

namespace quillmark {

// Records the request and the exit status that the program then ends with.
// Safe to call from a signal handler or from the console's handler thread.
void RequestStop(int exitStatus);

// Whether a stop was asked for.
bool StopRequested();

// The exit status of the first request; 0 when none was made.
int StopExitStatus();

}  // namespace quillmark
