/*
 * Wraps a run of renames in a journal: finds the shelf and the folder's key, makes the header,
 * starts the journal, runs the renames, then finishes it with their counts. RunJournalledPass
 * supplies the renames of a mode; RunJournalled takes any callable that returns counts. A journal
 * that cannot start does not stop the renames, and the caller hears of it through notices, each of
 * which may be left empty.
 */
#include "pass/journalled_pass.h"

#include "platform/file_system.h"
#include "platform/state_files.h"

namespace quillmark {

JournalPlace FindJournalPlace(const std::u16string& folder) {
    JournalPlace place;
    place.shelf = JournalShelf::ForUser();
    place.folder = platform::EncodeName(platform::CanonicalFolderPath(folder));
    return place;
}

// An insert of "x" at position 3 gives "insert", "x", "3": the mode word first, then its values in
// a fixed order, numbers in decimal.
std::vector<std::string> CommandWords(const RenameParams& params) {
    auto text = [](const std::u16string& value) { return platform::EncodeName(value); };
    switch (params.mode) {
        case RenameMode::Delete: return {"delete", text(params.deleteText)};
        case RenameMode::Insert: return {"insert", text(params.insertText), std::to_string(params.insertPosition)};
        case RenameMode::Replace: return {"replace", text(params.findText), text(params.replaceText)};
        case RenameMode::Sequence:
            return {"sequence", text(params.baseText), std::to_string(params.startNumber), text(params.extension)};
    }
    return {};
}

bool StateFolderTrusted(platform::StateFolderCheck check) {
    return check == platform::StateFolderCheck::ready || check == platform::StateFolderCheck::missing;
}

// The values follow the field order of JournalHeader; folder and folderId are both strings, so
// swapping those fields there would still compile.
JournalHeader NewJournalHeader(const JournalPlace& place, std::string folderId, std::vector<std::string> command,
                               PassProgram program) {
    return {MicrosecondsNow(), place.folder, std::move(folderId), std::move(command),
            program == PassProgram::window ? "window" : "cli"};
}

PassCounts RunJournalled(const JournalPlace& place, const JournalHeader& header, const JournalNotices& notices,
                         const JournalledRenames& renames) {
    JournalWriter journal;
    if (place.shelf.known()) {
        const platform::StateFolderCheck check = place.shelf.Check(true);
        if (!StateFolderTrusted(check) && notices.stateFolderRefused) {
            notices.stateFolderRefused(check, place.shelf.folder());
        }
    }
    // With an empty folder key Start is not called at all, and the renames get the journal as
    // constructed.
    if (place.folder.empty() || !place.shelf.Start(journal, header)) {
        if (notices.notJournalled) notices.notJournalled(place.shelf.folder());
    }
    const PassCounts counts = renames(journal);
    place.shelf.Finish(journal, place.folder,
                       JournalEnd{counts.stopped, counts.renamed, counts.unchanged, counts.failed});
    // Asked after Finish, so that a failure while finishing is reported too.
    if (journal.writeFailed() && notices.writeFailed) notices.writeFailed(journal.path());
    return counts;
}

PassCounts RunJournalledPass(const JournalPlace& place, const std::u16string& folderPath, const PassNames& names,
                             const RenameParams& params, PassProgram program, PassSink& sink,
                             const JournalNotices& notices) {
    const JournalHeader header =
        NewJournalHeader(place, platform::LastingFolderId(folderPath), CommandWords(params), program);
    // Capturing by reference holds because RunJournalled calls this before it returns.
    return RunJournalled(place, header, notices,
                         [&](JournalWriter& journal) { return RunPass(folderPath, names, params, sink, &journal); });
}

}  // namespace quillmark
