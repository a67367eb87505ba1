// Taking a pass back: every file that the pass renamed goes back to its old name, in
// the reverse order, never replacing anything; a file that is no longer as the pass
// left it is reported and left alone.
#pragma once

#include <string>

#include "pass/journal.h"
#include "pass/journalled_pass.h"
#include "pass/pass.h"
#include "platform/state_files.h"

namespace quillmark {

// What the undo of a pass does for each of its renames, judged by the disk now.
struct UndoPlan {
    // The renames to make, in the order to make them (the pass's last rename first):
    // from the name the pass gave back to the name the file had. A rename whose file
    // has left the pass's name (renamed, removed, replaced or changed since) is marked
    // changed. Renames the pass never made (they failed, or a kill came first) are
    // not in the plan.
    std::vector<PlannedRename> renames;
    // The empty files that a pass killed between reserving a new name and renaming
    // onto it left under that name (the file itself never left its old one), as
    // found: removed before the renames, each only while it is still as found.
    struct LeftReservation {
        std::string name;
        platform::FileStamp stamp;
    };
    std::vector<LeftReservation> reservations;
};

// Plans the undo of a journal's pass in folderPath (the folder's path with its
// separator at the end).
UndoPlan PlanUndo(const std::u16string& folderPath, const Journal& journal);

// Makes the plan, journalling it as a pass of its own, so that an undo can be undone.
// False when stopped on request.
PassCounts RunUndo(const std::u16string& folderPath, UndoPlan&& plan, PassSink& sink, JournalWriter* journal);

// The undo foreseen against the folder's names, nothing changed on disk.
PassCounts PreviewUndo(const std::u16string& folderPath, const FolderListing& listing, const UndoPlan& plan,
                       PassSink& sink);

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
// undo makes the pass again.
PassCounts RunJournalledUndo(const JournalPlace& place, const std::u16string& folderPath, LastPass& last,
                             PassProgram program, PassSink& sink, const JournalNotices& notices);

// The files that the undo of a plan takes back: its renames not refused for a change.
std::int32_t FilesToTakeBack(const UndoPlan& plan);

}  // namespace quillmark
