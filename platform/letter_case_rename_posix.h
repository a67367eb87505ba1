// The POSIX rename of a name's letter case alone, which the no-replace rename hands such
// a change to, and its working names, which the directory search sets aside for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace quillmark::platform::posix {

// Which of the working names of the letter-case rename a name has, if any (see
// IsWorkingName).
enum class WorkingName { none, record, temporary };
WorkingName KindOfName(std::string_view name);

// Changes only the letter case of a name, through a temporary name of its own: a
// file system that ignores case finds the file itself under the new name, so the
// rename in one step is refused (no-replace) or does nothing at all (the kernel
// takes two names of one entry as done; a FUSE driver, asked to rename a name
// that the kernel still knows under another spelling, may "rename" the new name's
// placeholder onto itself). Whether the new name is only this file is judged by
// the folder: once the file has left for the temporary name, the new name is free
// or it is not. A record of both names, locked for as long as it is needed, lets
// the next listing for a pass put the file back under one of them after a kill.
RenameResult RenameLetterCase(const std::string& from, const std::string& to, FileRenamer::Method method);

// An entry of a listing set aside: a working name, to be sorted out after the search.
struct SetAside {
    std::string name;
    bool isDirectory = false;
    std::uint64_t id = 0;
};

// Sorts out the working names that a search set aside, and reports those that are
// not provably ours, and the files that the mending put (or would put) back.
void SettleWorkingNames(const std::string& folder, const std::vector<SetAside>& setAside, Leftovers leftovers,
                        const EntryVisitor& visit);

}  // namespace quillmark::platform::posix
