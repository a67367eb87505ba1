// A pass with its journal on the user's shelf, as both programs run it: the real
// pass of a mode here, and the undo (pass/undo.h) through the same runner. Each
// program says in its own words what went wrong; here are only the facts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/rename_rules.h"
#include "pass/journal.h"
#include "pass/pass.h"
#include "platform/state_files.h"

namespace quillmark {

// Where the passes of a folder are journalled: the user's shelf, and the folder's
// key on it (its full path's bytes; empty when the folder cannot be found).
struct JournalPlace {
    JournalShelf shelf{std::u16string()};
    std::string folder;
};

// The place of the passes in folder (the chosen folder, with or without its
// separator at the end).
JournalPlace FindJournalPlace(const std::u16string& folder);

// The program that makes a pass, as history names it.
enum class PassProgram { commandLine, window };

// The words a journal keeps for the mode and its texts.
std::vector<std::string> CommandWords(const RenameParams& params);

// What a front end hears of the journal while renames run.
struct JournalNotices {
    // Before the first rename: the state folder is not the user's own (check says
    // why), so no journal is written in it.
    std::function<void(platform::StateFolderCheck check, const std::u16string& shelfFolder)> stateFolderRefused;
    // Before the first rename: no journal could be started in shelfFolder, so the
    // pass runs, but cannot be undone.
    std::function<void(const std::u16string& shelfFolder)> notJournalled;
    // After the last: a write to the journal at path failed, so part of the pass
    // cannot be undone.
    std::function<void(const std::u16string& journalPath)> writeFailed;
};

// Whether a state folder so checked may keep journals: the user's own, or not made yet.
bool StateFolderTrusted(platform::StateFolderCheck check);

// The header of a new journal in place: started now, by program, for the renames
// that command words give.
JournalHeader NewJournalHeader(const JournalPlace& place, std::string folderId, std::vector<std::string> command,
                               PassProgram program);

// The renames of a pass, made with the journal (which may be inactive).
using JournalledRenames = std::function<PassCounts(JournalWriter& journal)>;

// Runs renames with their journal on the shelf, their outcomes written in its end line.
PassCounts RunJournalled(const JournalPlace& place, const JournalHeader& header, const JournalNotices& notices,
                         const JournalledRenames& renames);

// The real pass of a mode over the files of a listing, journalled.
PassCounts RunJournalledPass(const JournalPlace& place, const std::u16string& folderPath, const PassNames& names,
                             const RenameParams& params, PassProgram program, PassSink& sink,
                             const JournalNotices& notices);

}  // namespace quillmark
