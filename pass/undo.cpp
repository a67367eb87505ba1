#include "pass/undo.h"

#include <algorithm>
#include <string_view>
#include <unordered_set>

#include "pass/interruption.h"
#include "pass/pass_preview.h"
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
            !vacated.contains(platform::NameKeyIgnoringCase(record->oldName))) {
            const platform::FileStamp old = platform::ReadFileStamp(oldPath);
            if (record->fileId != 0 ? old.found && old.id == record->fileId : asLeft(old, 0)) {
                // Where the file system refuses the rename that never replaces,
                // the pass reserved the new name with an empty file of its own
                // before renaming onto it: an empty file there, made since the
                // pass began, is what a kill between the two left (unless another
                // planned rename's file is there).
                const platform::FileStamp given = platform::ReadFileStamp(givenPath);
                if (madeSince(given) && !vacated.contains(platform::NameKeyIgnoringCase(record->newName))) {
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
            vacated.insert(platform::NameKeyIgnoringCase(record->newName));
        } else {
            rename.changed = true;
        }
        plan.renames.push_back(std::move(rename));
    }
    return plan;
}

bool RunUndo(const std::u16string& folderPath, UndoPlan&& plan, PassSink& sink, JournalWriter* journal) {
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

bool PreviewUndo(const std::u16string& folderPath, const FolderSnapshot& snapshot, const UndoPlan& plan,
                 PassSink& sink) {
    const auto count = static_cast<std::int32_t>(plan.renames.size());
    PassPreview preview(folderPath, static_cast<std::size_t>(snapshot.files.size()) + snapshot.folders.size());
    // The reservations that the undo removes before its renames free their names.
    std::unordered_set<std::string_view> removed;
    for (const UndoPlan::LeftReservation& reservation : plan.reservations) removed.insert(reservation.name);
    snapshot.files.ForEach([&](std::string_view name) {
        if (!removed.contains(name)) preview.AddExistingEntry(name);
    });
    for (const std::string& name : snapshot.folders) preview.AddExistingEntry(name);

    std::u16string oldPath = folderPath;
    std::int32_t place = 0;
    for (const PlannedRename& rename : plan.renames) {
        if (StopRequested()) break;
        if (rename.changed) {
            sink.File(place++, count, rename.oldName, rename.newName, FileStatus::changed,
                      platform::FileErrorCause::none, {});
            continue;
        }
        const platform::FileErrorCause cause = preview.Foresee(rename.oldName, rename.newName);
        if (cause == platform::FileErrorCause::none) {
            sink.File(place++, count, rename.oldName, rename.newName, FileStatus::renamed, cause, {});
        } else {
            oldPath.resize(folderPath.size());
            oldPath.append(platform::DecodeName(rename.oldName));
            sink.File(place++, count, rename.oldName, rename.newName, FileStatus::failed, cause,
                      sink.DescribeFailure(cause, oldPath));
        }
    }
    if (place < count) sink.Stopped(place, count, StopReason::requested);
    return place == count;
}

}  // namespace quillmark
