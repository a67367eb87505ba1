// A pass with its journal on the user's shelf, as both programs run it: the real
// pass of a mode, and the undo of the last pass kept for a folder. Each program
// says in its own words what went wrong; here are only the facts.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/rename_rules.h"
#include "pass/journal.h"
#include "pass/pass.h"
#include "pass/undo.h"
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

// The renames of a pass, made through the sink with the journal (which may be
// inactive); false when stopped on request.
using JournalledRenames = std::function<bool(PassSink& sink, JournalWriter& journal)>;

// Runs renames with their journal on the shelf, counting their outcomes for its end
// line; false when stopped on request.
bool RunJournalled(const JournalPlace& place, const JournalHeader& header, PassSink& sink,
                   const JournalNotices& notices, const JournalledRenames& renames);

// The real pass of a mode over names (the folder's files in list order),
// journalled; false when stopped on request.
bool RunJournalledPass(const JournalPlace& place, const std::u16string& folderPath, const PassNames& names,
                       const RenameParams& params, PassProgram program, PassSink& sink,
                       const JournalNotices& notices);

// The same over the names of a list of the window's.
bool RunJournalledPass(const JournalPlace& place, const std::u16string& folderPath, const FileNameList& names,
                       const RenameParams& params, PassProgram program, PassSink& sink,
                       const JournalNotices& notices);

// Why the last pass of a folder cannot be undone.
enum class UndoRefusal {
    none,
    noPass,      // no pass of the folder is kept
    running,     // the last pass still runs
    busy,        // another undo of it runs
    unreadable,  // its journal cannot be read
    damaged,     // its journal is damaged (at damagedLine)
    stateFolder,        // the state folder is not the user's own (stateCheck says why)
    laterUnjournalled,  // a later pass in the folder ran without a journal, so this one is not the last
    otherFolder,        // the folder at the path is not the one the pass renamed in
};

// The last pass kept for a folder, read and planned for its undo.
struct LastPass {
    UndoRefusal refusal = UndoRefusal::noPass;
    KeptPass kept;
    JournalReading reading;  // its journal, whole or cut short
    UndoPlan plan;
    std::size_t damagedLine = 0;
    platform::StateFolderCheck stateCheck = platform::StateFolderCheck::ready;
    std::string folderId;  // the folder's lasting identity now, for the undo's own journal
    // Held from the reading to the end of the undo, so that two undos of one pass
    // never run at once.
    platform::HeldFile held;
};

// Reads the last pass of the folder at place and plans its undo against the folder
// at folderPath (with its separator at the end). With hold, its journal is held
// (busy when another holds it); a preview of the undo need not hold it. last is
// a LastPass fresh from its constructor.
void OpenLastPass(const JournalPlace& place, const std::u16string& folderPath, bool hold, LastPass& last);

// Makes the undo of the last pass, journalled as a pass of its own so that a second
// undo makes the pass again; false when stopped on request.
bool RunJournalledUndo(const JournalPlace& place, const std::u16string& folderPath, LastPass& last,
                       PassProgram program, PassSink& sink, const JournalNotices& notices);

// The files that the undo of a plan takes back: its renames not refused for a change.
std::int32_t FilesToTakeBack(const UndoPlan& plan);

}  // namespace quillmark
