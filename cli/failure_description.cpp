/*
 * Turns the cause of a failure into a sentence in the user's language that names the file.
 * CauseText picks the pattern, and DescribeFailure decodes it to UTF-16 and passes it with the
 * path to the platform's filling function. No state is kept between calls.
 */
#include "cli/failure_description.h"

#include "cli/language.h"
#include "platform/file_system.h"

namespace quillmark::cli {
namespace {

// The texts keep the window's %1 for the path, so that the Chinese ones are the
// window's own texts, character for character.
const char* CauseText(platform::FileErrorCause cause) {
    using platform::FileErrorCause;
    // There is no default case: genericException leaves the switch, as does a value without a case
    // of its own, and both get the text for an unknown error at the end.
    switch (cause) {
        // No failure, no words: the pattern is empty and has no place for the path.
        case FileErrorCause::none: return "";
        case FileErrorCause::genericException: break;
        case FileErrorCause::fileNotFound: return Tr("%1 was not found.");
        case FileErrorCause::badPath: return Tr("%1 contains an incorrect path.");
        case FileErrorCause::tooManyOpenFiles: return Tr("Cannot open %1 because too many files are open.");
        case FileErrorCause::accessDenied: return Tr("Access to %1 was denied.");
        case FileErrorCause::invalidFile: return Tr("The file handle associated with %1 is invalid.");
        case FileErrorCause::removeCurrentDir: return Tr("Cannot remove %1 because it is the current folder.");
        case FileErrorCause::directoryFull: return Tr("The folder is full; cannot create %1.");
        case FileErrorCause::badSeek: return Tr("Seeking in %1 failed.");
        case FileErrorCause::hardIO: return Tr("A hardware I/O error occurred while accessing %1.");
        case FileErrorCause::sharingViolation: return Tr("A sharing violation occurred while accessing %1.");
        case FileErrorCause::lockViolation: return Tr("A lock violation occurred while accessing %1.");
        case FileErrorCause::diskFull: return Tr("The disk was full while accessing %1.");
        case FileErrorCause::endOfFile: return Tr("An attempt was made to access %1 past its end.");
        case FileErrorCause::reservedName:
            return Tr("%1 cannot be given a name of the form .quillmark-<16 hex digits>.tmp or .rec: Quillmark "
                      "keeps such names for its own work.");
    }
    return Tr("An unknown error occurred while accessing %1.");
}

}  // namespace

// The pattern is looked up anew at each call. It is decoded before the path goes in, so the path
// stays in UTF-16 and is not converted here.
std::u16string DescribeFailure(platform::FileErrorCause cause, std::u16string_view path) {
    return platform::FillFileErrorText(platform::DecodeName(CauseText(cause)), path);
}

}  // namespace quillmark::cli
