// The undo of the last pass in a folder and its preview, with the words for each
// reason the journal gives to refuse it.
#include "cli/undo_command.h"

#include <string>

#include "cli/language.h"
#include "cli/text_stream.h"
#include "pass/journal.h"
#include "pass/listing.h"
#include "pass/undo.h"
#include "platform/file_system.h"

namespace quillmark::cli {

// Finds the shelf, opens the last pass from it, and only then builds the output. A refusal
// therefore returns before any ConsoleOutput exists and is told on err alone.
int RunUndoCommand(const Invocation& invocation, const CommandStreams& streams) {
    std::FILE* err = streams.err;
    ShelfPlace place = FindShelf(invocation.folder, err);
    if (place.error != kExitSuccess) return place.error;
    const std::u16string folderPath = platform::FolderPathFrom(invocation.folder);
    LastPass last;
    // Until the output is built, this argument is the one thing that differs between a dry run,
    // which passes false, and a real undo.
    OpenLastPass(place, folderPath, !invocation.dryRun, last);
    // Each case but none returns, so the code below the switch can rely on a pass that may be
    // undone.
    switch (last.refusal) {
        case UndoRefusal::none: break;
        // The values fill {1}, {2} and {3} in the order of the list, so the text and the list must
        // change together.
        case UndoRefusal::noPass:
            WriteText(err, ErrorLine(FormatText(Tr("No pass in \"{1}\" to undo: quillmark-cli keeps the last {2} "
                                                   "passes of a folder for {3} days."),
                                                {ShownPath(invocation.folder), PassesKeptPerFolder(),
                                                 DaysPassesAreKept()})));
            return kExitUsage;
        case UndoRefusal::running:
            return FolderError(err, Tr("The last pass in \"{1}\" is still running: wait for its end, then undo it."),
                               invocation.folder);
        case UndoRefusal::busy:
            return FolderError(err, Tr("Another undo of the last pass in \"{1}\" is running."), invocation.folder);
        // This message names the journal instead of the folder, so last.kept must be filled in
        // even when the undo is refused.
        case UndoRefusal::unreadable:
            WritePathError(err, Tr("Cannot read the journal \"{1}\"; nothing was renamed."), last.kept.path);
            return kExitUsage;
        case UndoRefusal::damaged:
            WriteText(err, ErrorLine(FormatText(Tr("The journal \"{1}\" is damaged at line {2}; nothing was renamed."),
                                                {ShownPath(last.kept.path), std::to_string(last.damagedLine)})));
            return kExitUsage;
        // StateFolderRefused words the reason from the check that OpenLastPass left in last; only
        // the exit status is chosen here.
        case UndoRefusal::stateFolder:
            StateFolderRefused(last.stateCheck, place.shelf.folder(), err);
            return kExitUsage;
        case UndoRefusal::laterUnjournalled:
            return FolderError(err, Tr("A later pass in \"{1}\" could not be journalled, so the pass before it is not "
                                       "undone: its files may have been renamed again since."),
                               invocation.folder);
        case UndoRefusal::otherFolder:
            return FolderError(err, Tr("The folder \"{1}\" is not the one the pass renamed in: it was moved or "
                                       "replaced since. Nothing was renamed."),
                               invocation.folder);
    }
    // A journal cut short is no refusal: the undo goes on with the renames it did record. The
    // notice is left out under quiet and json, and it is written before the output is built, so it
    // precedes the results.
    if (last.reading.state == JournalState::cutShort && !invocation.quiet && !invocation.json) {
        WriteText(err, FormatText(Tr("The pass of {1} was killed before its end: undoing the renames it had "
                                     "journalled.\n"),
                                  {LocalTime(last.reading.journal.header.started)}));
    }

    ConsoleOutput output(OutputOptionsFor(invocation, streams), folderPath, streams.out, err);
    PassCounts counts;
    if (invocation.dryRun) {
        FolderListing listing;
        // A preview must leave the folder as it is, so the listing asks for Leftovers::foresee,
        // not the mend of a real pass, which would finish a rename that was cut short. If the
        // listing fails, the command ends here without FinishOutput.
        if (!ListCommandFolder(invocation.folder, folderPath, platform::Leftovers::foresee, listing, err)) {
            return kExitUsage;
        }
        counts = PreviewUndo(folderPath, listing, last.plan, output);
    } else {
        // The real undo takes the whole of last, where the preview needs only its plan.
        counts = RunJournalledUndo(place, folderPath, last, PassProgram::commandLine, output, JournalNoticesTo(err));
    }
    // Both ways meet here, so the exit status comes from the counts and the output by the same
    // rule for a preview and a real undo.
    return FinishOutput(output, counts, streams);
}

}  // namespace quillmark::cli
