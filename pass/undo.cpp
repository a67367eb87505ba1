#include "pass/undo.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "pass/interruption.h"
#include "pass/preview.h"
#include "platform/file_system.h"
#include "platform/state_files.h"

namespace quillmark {

namespace {

// A time rounded to the file system's step, down or up.
std::int64_t StepDown(std::int64_t time, std::int64_t step) { return time - time % step; }
std::int64_t StepUp(std::int64_t time, std::int64_t step) {
    const std::int64_t down = StepDown(time, step);
    return down == time ? time : down + step;
}

}  // namespace

UndoPlan PlanUndo(const std::u16string& folderPath, const Journal& journal) {
    UndoPlan plan;
    // A file is as the pass left it when it is still that file, where the journal
    // knows the file's number, and nothing wrote to it since the pass began: its time
    // of change does not lie between then and now. A time after now is no write of
    // ours to judge: cameras with a wrong clock, and FAT disks read in another time
    // zone, give files such times, and they are not to be refused for it.
    // Both moments are taken as the file system would stamp them at the latest, a
    // step of its clock up: on FAT a file written in the second before the pass
    // began, or renamed by it, may carry the two-second mark after its start.
    // In the range that ParseJournal allows, the start fits in nanoseconds, and so
    // does a step more.
    const std::int64_t step = std::max<std::int64_t>(platform::FileTimeStep(folderPath), 1);
    const std::int64_t started = std::clamp<std::int64_t>(journal.header.started, 0, kLatestJournalStart) * 1000;
    const std::int64_t passStarted = StepUp(started, step);
    const std::int64_t now = StepUp(MicrosecondsNow() * 1000, step);
    auto asLeft = [passStarted, now](const platform::FileStamp& stamp, std::uint64_t fileId) {
        const bool writtenSince = stamp.modified > passStarted && stamp.modified <= now;
        return stamp.found && !writtenSince && (fileId == 0 || stamp.id == fileId);
    };
    // An empty file made since the pass began, its time a step of the clock down
    // at the earliest.
    const std::int64_t passStartedAtEarliest = StepDown(started, step);
    auto madeSince = [passStartedAtEarliest, now](const platform::FileStamp& stamp) {
        return stamp.found && stamp.emptyPlainFile && stamp.modified >= passStartedAtEarliest &&
               stamp.modified <= now;
    };
    // The names that renames planned so far take files away from: what such a name
    // holds now is another rename's file. Kept in one letter case, since a folder
    // that ignores case finds that file under any spelling of its name.
    std::unordered_set<std::string> vacated;
    // The undo journals its renames as the pass does: the file's number only where
    // the file system keeps its numbers across mounts, so that its own undo (a redo)
    // judges the files by the same rule.
    const bool numbersLast = platform::FileNumbersLast(folderPath);
    std::u16string givenPath = folderPath;
    std::u16string oldPath = folderPath;
    for (auto record = journal.records.rbegin(); record != journal.records.rend(); ++record) {
        // A rename that the journal says failed, or was never tried, was none of the
        // pass's doing, whatever the names hold now.
        if (record->outcome == RecordOutcome::failed || record->outcome == RecordOutcome::notTried) continue;
        if (!platform::IsSingleName(record->oldName) || !platform::IsSingleName(record->newName)) continue;
        givenPath.resize(folderPath.size());
        givenPath.append(platform::DecodeName(record->newName));
        oldPath.resize(folderPath.size());
        oldPath.append(platform::DecodeName(record->oldName));
        // A file still under its old name, as it was, never left it: its rename
        // failed, or a kill came first. Where the two names differ in letter case
        // alone, a folder that ignores case finds the file under both, and only the
        // new name can tell.
        // Where the journal knows the file's number, the number alone tells: an edit
        // to a file that the pass never renamed is none of the undo's business.
        // Where the journal says the rename was made, the file left its old name.
        const bool caseOnly = platform::SameNameButForLetterCase(record->oldName, record->newName);
        if (record->outcome == RecordOutcome::unknown && !caseOnly &&
            !vacated.contains(platform::FoldLetterCase(record->oldName))) {
            const platform::FileStamp old = platform::ReadFileStamp(oldPath);
            if (record->fileId != 0 ? old.found && old.id == record->fileId : asLeft(old, 0)) {
                // Where the file system refuses the rename that never replaces,
                // the pass reserved the new name with an empty file of its own
                // before renaming onto it: an empty file there, made since the
                // pass began, is what a kill between the two left (unless another
                // planned rename's file is there).
                const platform::FileStamp given = platform::ReadFileStamp(givenPath);
                if (madeSince(given) && !vacated.contains(platform::FoldLetterCase(record->newName))) {
                    plan.reservations.push_back({record->newName, given});
                }
                continue;
            }
        }
        PlannedRename rename;
        rename.oldName = record->newName;
        rename.newName = record->oldName;
        const platform::FileStamp now = platform::ReadFileStamp(givenPath);
        if (asLeft(now, record->fileId)) {
            rename.fileId = numbersLast ? now.id : 0;
            vacated.insert(platform::FoldLetterCase(record->newName));
        } else {
            rename.changed = true;
        }
        plan.renames.push_back(std::move(rename));
    }
    return plan;
}

PassCounts RunUndo(const std::u16string& folderPath, UndoPlan&& plan, PassSink& sink, JournalWriter* journal) {
    // First, so that a rename back onto a reserved name finds it free.
    for (const UndoPlan::LeftReservation& reservation : plan.reservations) {
        platform::RemoveEmptyFile(folderPath + platform::DecodeName(reservation.name), reservation.stamp);
    }
    RenameBatches batches(folderPath, static_cast<std::int32_t>(plan.renames.size()), sink, journal);
    for (PlannedRename& rename : plan.renames) {
        if (!batches.Add(std::move(rename))) break;
    }
    return batches.Finish();
}

PassCounts PreviewUndo(const std::u16string& folderPath, const FolderListing& listing, const UndoPlan& plan,
                       PassSink& sink) {
    const auto count = static_cast<std::int32_t>(plan.renames.size());
    RenameForecast forecast(folderPath, static_cast<std::size_t>(listing.files.size()) + listing.others.size());
    // The reservations that the undo removes before its renames free their names.
    std::unordered_set<std::string_view> removed;
    for (const UndoPlan::LeftReservation& reservation : plan.reservations) removed.insert(reservation.name);
    listing.files.ForEach([&](std::string_view name) {
        if (!removed.contains(name)) forecast.AddExistingEntry(name);
    });
    for (const std::string& name : listing.others) forecast.AddExistingEntry(name);

    PassCounts counts;
    std::int32_t place = 0;
    for (const PlannedRename& rename : plan.renames) {
        if (StopRequested()) break;
        FileStatus status = FileStatus::changed;
        platform::FileErrorCause cause = platform::FileErrorCause::none;
        if (!rename.changed) {
            cause = forecast.Foresee(rename.oldName, rename.newName);
            status = cause == platform::FileErrorCause::none ? FileStatus::renamed : FileStatus::failed;
        }
        ++(status == FileStatus::renamed ? counts.renamed : counts.failed);
        sink.File(place++, count, rename.oldName, rename.newName, status, cause);
    }
    if (place < count) {
        counts.stopped = true;
        sink.Stopped(place, count, StopReason::requested);
    }
    return counts;
}

void OpenLastPass(const JournalPlace& place, const std::u16string& folderPath, bool hold, LastPass& last) {
    if (place.shelf.known()) {
        last.stateCheck = place.shelf.Check(false);
        if (!StateFolderTrusted(last.stateCheck)) {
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
        platform::SearchDirectory(folderPath, [](std::string_view, bool, std::uint64_t) {}, platform::Leftovers::mend);
    }
    last.refusal = UndoRefusal::none;
    last.plan = PlanUndo(folderPath, last.reading.journal);
}

PassCounts RunJournalledUndo(const JournalPlace& place, const std::u16string& folderPath, LastPass& last,
                             PassProgram program, PassSink& sink, const JournalNotices& notices) {
    const JournalHeader header =
        NewJournalHeader(place, last.folderId,
                         {"undo", std::to_string(last.reading.journal.header.started),
                          platform::EncodeName(last.kept.fileName)},
                         program);
    return RunJournalled(place, header, notices, [&](JournalWriter& journal) {
        return RunUndo(folderPath, std::move(last.plan), sink, &journal);
    });
}

std::int32_t FilesToTakeBack(const UndoPlan& plan) {
    std::int32_t count = 0;
    for (const PlannedRename& rename : plan.renames) count += rename.changed ? 0 : 1;
    return count;
}

}  // namespace quillmark
