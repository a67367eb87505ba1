// The rename pass of a mode and its preview, from the listing of the folder to the
// exit status.
#include "cli/pass_command.h"

#include "pass/journalled_pass.h"
#include "pass/listing.h"
#include "pass/preview.h"
#include "platform/file_system.h"

namespace quillmark::cli {

int RunPassCommand(const Invocation& invocation, const CommandStreams& streams) {
    const std::u16string folderPath = platform::FolderPathFrom(invocation.folder);
    ConsoleOutput output(OutputOptionsFor(invocation, streams), folderPath, streams.out, streams.err);
    // A preview foresees what the pass would mend first; the pass mends it.
    FolderListing listing;
    if (!ListCommandFolder(invocation.folder, folderPath,
                           invocation.dryRun ? platform::Leftovers::foresee : platform::Leftovers::mend, listing,
                           streams.err)) {
        return kExitUsage;
    }
    const PassCounts counts =
        invocation.dryRun
            ? PreviewPass(folderPath, listing, invocation.params, output)
            : RunJournalledPass(FindJournalPlace(invocation.folder), folderPath, listing.files, invocation.params,
                                PassProgram::commandLine, output, JournalNoticesTo(streams.err));
    return FinishOutput(output, counts, streams);
}

}  // namespace quillmark::cli
