// Taking a pass back: every file that the pass renamed goes back to its old name, in
// the reverse order, never replacing anything; a file that is no longer as the pass
// left it is reported and left alone.
#pragma once

#include <string>

#include "pass/journal.h"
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
bool RunUndo(const std::u16string& folderPath, UndoPlan&& plan, PassSink& sink, JournalWriter* journal);

// The undo foreseen against the folder's names, nothing changed on disk.
bool PreviewUndo(const std::u16string& folderPath, const FolderSnapshot& snapshot, const UndoPlan& plan,
                 PassSink& sink);

}  // namespace quillmark
