#include "pass/journalled_pass.h"

#include <limits>

#include "engine/folder_listing.h"
#include "platform/file_system.h"
#include "platform/state_files.h"

namespace quillmark {
namespace {

// Passes the outcomes on, counting them for the journal's end line.
class CountingSink : public PassSink {
public:
    explicit CountingSink(PassSink& next) : m_next(next) {}
    void File(std::int32_t place, std::int32_t count, std::string_view oldName, std::string_view newName,
              FileStatus status, platform::FileErrorCause cause, const std::u16string& description) override {
        if (status == FileStatus::renamed) ++end.renamed;
        else if (status == FileStatus::unchanged) ++end.unchanged;
        else ++end.failed;
        m_next.File(place, count, oldName, newName, status, cause, description);
    }
    bool StopWanted() const override { return m_next.StopWanted(); }
    void Stopped(std::int32_t place, std::int32_t count, StopReason reason) override {
        end.stopped = true;
        m_next.Stopped(place, count, reason);
    }
    std::u16string DescribeFailure(platform::FileErrorCause cause, std::u16string_view path) const override {
        return m_next.DescribeFailure(cause, path);
    }
    JournalEnd end;

private:
    PassSink& m_next;
};

std::string ProgramWord(PassProgram program) { return program == PassProgram::window ? "window" : "cli"; }

bool Trusted(platform::StateFolderCheck check) {
    return check == platform::StateFolderCheck::ready || check == platform::StateFolderCheck::missing;
}

}  // namespace

JournalPlace FindJournalPlace(const std::u16string& folder) {
    JournalPlace place;
    place.shelf = JournalShelf::ForUser();
    place.folder = platform::EncodeName(platform::CanonicalFolderPath(folder));
    return place;
}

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

bool RunJournalled(const JournalPlace& place, const JournalHeader& header, PassSink& sink,
                   const JournalNotices& notices, const JournalledRenames& renames) {
    JournalWriter journal;
    if (place.shelf.known()) {
        const platform::StateFolderCheck check = place.shelf.Check(true);
        if (!Trusted(check) && notices.stateFolderRefused) notices.stateFolderRefused(check, place.shelf.folder());
    }
    if (place.folder.empty() || !place.shelf.Start(journal, header)) {
        if (notices.notJournalled) notices.notJournalled(place.shelf.folder());
    }
    CountingSink counting(sink);
    const bool completed = renames(counting, journal);
    place.shelf.Finish(journal, place.folder, counting.end);
    if (journal.writeFailed() && notices.writeFailed) notices.writeFailed(journal.path());
    return completed;
}

namespace {

// The pass over either kind of name list: the terminal's names as bytes, or the
// window's list.
template <typename Names>
bool RunJournalledPassOver(const JournalPlace& place, const std::u16string& folderPath, const Names& names,
                           const RenameParams& params, PassProgram program, PassSink& sink,
                           const JournalNotices& notices) {
    const JournalHeader header{MicrosecondsNow(), place.folder, platform::LastingFolderId(folderPath),
                               CommandWords(params), ProgramWord(program)};
    return RunJournalled(place, header, sink, notices, [&](PassSink& counting, JournalWriter& journal) {
        return RunPass(folderPath, names, params, counting, &journal);
    });
}

}  // namespace

bool RunJournalledPass(const JournalPlace& place, const std::u16string& folderPath, const PassNames& names,
                       const RenameParams& params, PassProgram program, PassSink& sink,
                       const JournalNotices& notices) {
    return RunJournalledPassOver(place, folderPath, names, params, program, sink, notices);
}

bool RunJournalledPass(const JournalPlace& place, const std::u16string& folderPath, const FileNameList& names,
                       const RenameParams& params, PassProgram program, PassSink& sink,
                       const JournalNotices& notices) {
    return RunJournalledPassOver(place, folderPath, names, params, program, sink, notices);
}

void OpenLastPass(const JournalPlace& place, const std::u16string& folderPath, bool hold, LastPass& last) {
    if (place.shelf.known()) {
        last.stateCheck = place.shelf.Check(false);
        if (!Trusted(last.stateCheck)) {
            last.refusal = UndoRefusal::stateFolder;
            return;
        }
    }
    std::vector<KeptPass> passes = place.shelf.PassesIn(place.folder);
    if (passes.empty()) return;
    last.kept = std::move(passes.front());
    if (last.kept.running) {
        last.refusal = UndoRefusal::running;
        return;
    }
    // The newest journal decides: never an older pass in its place.
    if (last.kept.damaged) {
        last.refusal = UndoRefusal::damaged;
        last.damagedLine = 1;
        return;
    }
    if (last.kept.laterUnjournalled) {
        last.refusal = UndoRefusal::laterUnjournalled;
        return;
    }
    if (hold && !last.held.HoldExisting(last.kept.path)) {
        last.refusal = UndoRefusal::busy;
        return;
    }
    std::string text;
    if (!platform::ReadFileStart(last.kept.path, std::numeric_limits<std::size_t>::max(), text)) {
        last.refusal = UndoRefusal::unreadable;
        return;
    }
    last.reading = ParseJournal(text);
    if (last.reading.state != JournalState::damaged && last.reading.journal.header.folder != place.folder) {
        last.reading.state = JournalState::damaged;  // its header no longer names the folder it was found for
        last.reading.damagedLine = 1;
    }
    if (last.reading.state == JournalState::damaged) {
        last.refusal = UndoRefusal::damaged;
        last.damagedLine = last.reading.damagedLine;
        return;
    }
    // Where the file system keeps its numbers, the folder's own tells whether it is
    // the one the pass renamed in, or another that took its path since.
    last.folderId = platform::LastingFolderId(folderPath);
    const std::string& passFolderId = last.reading.journal.header.folderId;
    if (!passFolderId.empty() && last.folderId != passFolderId) {
        last.refusal = UndoRefusal::otherFolder;
        return;
    }
    // Listed first like a pass: a rename that a kill cut short is mended before the
    // undo judges the files by the disk. A preview of the undo changes nothing.
    if (hold) {
        platform::ListFolderEntries(folderPath, [](std::u16string&&, bool, std::uint64_t) {}, platform::Leftovers::mend);
    }
    last.refusal = UndoRefusal::none;
    last.plan = PlanUndo(folderPath, last.reading.journal);
}

bool RunJournalledUndo(const JournalPlace& place, const std::u16string& folderPath, LastPass& last,
                       PassProgram program, PassSink& sink, const JournalNotices& notices) {
    const JournalHeader header{MicrosecondsNow(), place.folder, last.folderId,
                               {"undo", std::to_string(last.reading.journal.header.started),
                                platform::EncodeName(last.kept.fileName)},
                               ProgramWord(program)};
    return RunJournalled(place, header, sink, notices, [&](PassSink& counting, JournalWriter& journal) {
        return RunUndo(folderPath, std::move(last.plan), counting, &journal);
    });
}

std::int32_t FilesToTakeBack(const UndoPlan& plan) {
    std::int32_t count = 0;
    for (const PlannedRename& rename : plan.renames) count += rename.changed ? 0 : 1;
    return count;
}

}  // namespace quillmark
