// Paths as a user hands them to the program (on its command line, by a drag):
// made full against the current folder, the folder that holds an entry, and
// whether a folder can be listed at all.
#pragma once

#include <string>
#include <string_view>

namespace quillmark::platform {

// The full path of a path taken from the current folder when it is relative,
// without "." parts, doubled separators or a separator at the end (a root keeps
// its own). ".." is taken as the system takes it: on POSIX through the folders
// as they are on disk (links resolved), on Windows by the name alone. Empty when
// the path is empty or the current folder cannot be known.
std::u16string FullPathFrom(std::u16string_view path);

// The folder that holds the entry of a full path: the path without its last
// name and the separator before it (a root keeps its own). Empty when the path
// has no folder part.
std::u16string HoldingFolder(std::u16string_view fullPath);

// Whether the path names a folder whose entries this process may list.
bool CanListFolder(std::u16string_view path);

// The folder that holds the running program's file, without a separator at the
// end; empty when the system will not say.
std::u16string ProgramFolder();

}  // namespace quillmark::platform
