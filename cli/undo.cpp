/*
 * Takes back the renames a journal holds, or foresees how that would go. PlanUndo compares the
 * files' present stamps with the journalled ones and builds a list of reversed renames; RunUndo
 * feeds that list to RenameBatches, while PreviewUndo plays it against a PassPreview filled from a
 * snapshot and renames nothing. Both walk the plan in the order PlanUndo gave it, which must be
 * kept.
 */
#include "cli/undo.h"

#include "cli/failure_description.h"
#include "cli/interruption.h"
#include "cli/pass_preview.h"
#include "platform/file_system.h"

namespace quillmark::cli {

UndoPlan PlanUndo(const std::u16string& folderPath, const Journal& journal) {
    UndoPlan plan;
    std::u16string givenPath = folderPath;
    std::u16string oldPath = folderPath;
    // Newest first, because a later rename may hold a name an earlier one gave up: after b became
    // c and a became b, b must go back to a before c can go back to b.
    for (auto record = journal.records.rbegin(); record != journal.records.rend(); ++record) {
        givenPath.resize(folderPath.size());
        givenPath.append(platform::DecodeName(record->newName));
        PlannedRename rename;
        rename.oldName = record->newName;
        rename.newName = record->oldName;
        const platform::FileStamp now = platform::ReadFileStamp(givenPath);
        if (now.found && now == record->stamp) {
            rename.stamp = now;
        } else {
            oldPath.resize(folderPath.size());
            oldPath.append(platform::DecodeName(record->oldName));
            // Still under its old name as it was: the pass never renamed it.
            if (platform::ReadFileStamp(oldPath) == record->stamp) continue;
            // Neither name has the file as journalled, so the entry stays in the plan, without a
            // stamp, to be reported.
            rename.changed = true;
        }
        plan.renames.push_back(std::move(rename));
    }
    return plan;
}

bool RunUndo(const std::u16string& folderPath, UndoPlan&& plan, PassSink& sink, JournalWriter* journal) {
    RenameBatches batches(folderPath, static_cast<std::int32_t>(plan.renames.size()), sink, journal);
    for (PlannedRename& rename : plan.renames) {
        // When Add returns false no more renames are given, but Finish still runs and gives the
        // result.
        if (!batches.Add(std::move(rename))) break;
    }
    return batches.Finish();
}

bool PreviewUndo(const std::u16string& folderPath, const FolderSnapshot& snapshot, const UndoPlan& plan,
                 PassSink& sink) {
    const auto count = static_cast<std::int32_t>(plan.renames.size());
    PassPreview preview(folderPath, static_cast<std::size_t>(snapshot.files.size()) + snapshot.folders.size());
    snapshot.files.ForEach([&preview](std::string_view name) { preview.AddExistingEntry(name); });
    for (const std::string& name : snapshot.folders) preview.AddExistingEntry(name);

    std::u16string oldPath = folderPath;
    std::int32_t place = 0;
    for (const PlannedRename& rename : plan.renames) {
        if (StopRequested()) break;
        // A changed entry never reaches Foresee, yet it takes a place in the count.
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
                      DescribeFailure(cause, oldPath));
        }
    }
    // A stop before the third of 5 renames leaves place at 2, so the sink gets Stopped(2, 5) and
    // the result is false. Failed and changed entries do not make it false, and an empty plan
    // gives true.
    if (place < count) sink.Stopped(place, count);
    return place == count;
}

}  // namespace quillmark::cli
