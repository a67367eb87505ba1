/*
 * Turns the argument list into an Invocation or the message of a usage error. A first pass over
 * the arguments sets the option flags and collects everything else, in order, as words; the words
 * are then read by position, the first one choosing the command or mode. The number of words is
 * checked against the mode's table entry before they are indexed. Parsing stops at the first
 * error, and nothing here looks at the disk to see whether the folder exists.
 */
#include "cli/command_line.h"

#include <cstdint>
#include <limits>

#include "cli/language.h"
#include "platform/file_system.h"

namespace quillmark::cli {
namespace {

// One row per mode word. The count leaves out the mode word itself: "delete old photos" has three
// words and two arguments.
struct ModeShape {
    std::string_view word;
    RenameMode mode;
    std::size_t arguments;  // the folder included
};

constexpr ModeShape kModes[] = {
    {"delete", RenameMode::Delete, 2},
    {"insert", RenameMode::Insert, 3},
    {"replace", RenameMode::Replace, 3},
    {"sequence", RenameMode::Sequence, 4},
};

// The mode's line of the usage, its arguments named in the user's language.
const char* ModeUsage(RenameMode mode) {
    // Sequence leaves the switch instead of returning, so that the function ends in a return
    // whatever the value.
    switch (mode) {
        case RenameMode::Delete: return Tr("delete TEXT FOLDER");
        case RenameMode::Insert: return Tr("insert TEXT POSITION FOLDER");
        case RenameMode::Replace: return Tr("replace FIND REPLACEMENT FOLDER");
        case RenameMode::Sequence: break;
    }
    return Tr("sequence PREFIX START EXTENSION FOLDER");
}

// The usage error of a mode's number argument (the third word) that is none: only
// insert's position and sequence's start are numbers.
const char* NotANumber(RenameMode mode) {
    switch (mode) {
        case RenameMode::Insert:
            return Tr("The position \"{1}\" is not a whole number in the 32-bit range (-1 is the end).");
        case RenameMode::Sequence: return Tr("The start number \"{1}\" is not a whole number in the 32-bit range.");
        case RenameMode::Delete:
        case RenameMode::Replace: break;
    }
    // Null also serves as the answer "this mode has no number": ParseCommandLine then skips the
    // number parsing.
    return nullptr;
}

// Lets a negative position be typed without "--": "-1" is a word, while "-" alone and "-1a" do not
// match. The range is not checked here, so "-99999999999" also counts as a word and is turned down
// later by ParseWholeNumber if the mode wants a number there.
bool LooksLikeNegativeNumber(std::string_view arg) {
    if (arg.size() < 2 || arg[0] != '-') return false;
    for (char c : arg.substr(1)) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::u16string Text(const std::string& arg) { return platform::DecodeName(arg); }

bool IsSeparator(char16_t unit) { return unit == u'/' || unit == platform::kFolderSeparator.front(); }

// Trailing separators are dropped so that a folder typed with one ("photos/", as
// shells complete it) gives the same full paths as one typed without. A root stays:
// "/", and a drive's "C:\", which without its separator would name the current
// folder of that drive.
std::u16string FolderArgument(const std::string& arg) {
    // "photos//" loses both separators and becomes "photos". The size test keeps a lone "/" and
    // also guards back() against an empty string.
    std::u16string folder = Text(arg);
    while (folder.size() > 1 && IsSeparator(folder.back()) && !platform::IsDriveRoot(folder)) folder.pop_back();
    return folder;
}

ParseResult Error(std::string message) { return {std::nullopt, std::move(message)}; }

}  // namespace

// Leading zeros are accepted ("007" gives 7); spaces, and anything after the digits, are not.
std::optional<std::int32_t> ParseWholeNumber(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
    // Catches the empty text and a sign with no digits after it.
    if (at == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; at < text.size(); ++at) {
        char c = text[at];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // The limit is one above the largest 32-bit value, 2147483648, because that is the
        // magnitude of the smallest one, -2147483648. Testing after each digit also keeps value
        // below 2147483648 * 10 + 10, so a text of any length cannot overflow the 64 bits.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1) return std::nullopt;
    }
    if (negative) value = -value;
    // The loop lets 2147483648 through for the sake of the negative case; without the minus it is
    // out of range and is refused here.
    if (value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

ParseResult ParseCommandLine(const std::vector<std::string>& args) {
    Invocation invocation;
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        // An empty argument and a lone "-" are words too, being shorter than two characters.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || LooksLikeNegativeNumber(arg)) {
            words.push_back(arg);
        } else if (arg == "--") {
            // Only the first "--" is swallowed. In "delete -- -- photos" the second one is a word,
            // the text to delete.
            optionsEnded = true;
        } else if (arg[1] == '-') {
            if (arg == "--dry-run") invocation.dryRun = true;
            else if (arg == "--json") invocation.json = true;
            else if (arg == "--quiet") invocation.quiet = true;
            else if (arg == "--help") invocation.help = true;
            else if (arg == "--version") invocation.version = true;
            else return Error(FormatText(Tr("Unknown option \"{1}\"."), {arg}));
        } else {
            // Short options can be bundled: "-nq" sets dryRun and quiet, and "-nx" is refused with
            // "-x" named as the unknown one.
            for (char letter : std::string_view(arg).substr(1)) {
                if (letter == 'n') invocation.dryRun = true;
                else if (letter == 'q') invocation.quiet = true;
                else if (letter == 'h') invocation.help = true;
                else return Error(FormatText(Tr("Unknown option \"{1}\"."), {"-" + std::string(1, letter)}));
            }
        }
    }
    // Returns before the words are looked at, so a missing or wrong mode does not matter here. An
    // unknown option still does, as the loop has already refused it.
    if (invocation.help || invocation.version) return {std::move(invocation), {}};

    if (words.empty()) return Error(Tr("Missing mode: delete, insert, replace or sequence."));
    // Handled apart from kModes because the folder is optional here, while the modes need an exact
    // number of arguments.
    if (words[0] == "undo" || words[0] == "history") {
        const bool undo = words[0] == "undo";
        invocation.command = undo ? Command::undo : Command::history;
        if (words.size() > 2) {
            return Error(FormatText(Tr("Too many arguments. Usage: quillmark-cli {1}"),
                                    {undo ? Tr("undo [FOLDER]") : Tr("history [FOLDER]")}));
        }
        // An empty folder that was typed is an error; only one left out means ".".
        if (words.size() == 2 && words[1].empty()) return Error(Tr("The folder must not be empty."));
        invocation.folder = words.size() == 2 ? FolderArgument(words[1]) : u".";
        return {std::move(invocation), {}};
    }
    const ModeShape* shape = nullptr;
    for (const ModeShape& candidate : kModes) {
        if (words[0] == candidate.word) shape = &candidate;
    }
    if (shape == nullptr) {
        return Error(FormatText(Tr("Unknown mode \"{1}\": expected delete, insert, replace or sequence."), {words[0]}));
    }
    // The exact count is what makes the indexes up to words[3] below valid. The subtraction cannot
    // wrap, since words is not empty here.
    if (words.size() - 1 != shape->arguments) {
        const char* pattern = words.size() - 1 < shape->arguments ? Tr("Too few arguments. Usage: quillmark-cli {1}")
                                                                  : Tr("Too many arguments. Usage: quillmark-cli {1}");
        return Error(FormatText(pattern, {ModeUsage(shape->mode)}));
    }

    std::optional<std::int32_t> number;
    // Fills number for Insert and Sequence, the same two modes that dereference it in the switch
    // below; a further mode with a number needs an entry in both places.
    if (const char* notANumber = NotANumber(shape->mode)) {
        number = ParseWholeNumber(words[2]);
        if (!number) return Error(FormatText(notANumber, {words[2]}));
    }
    RenameParams& params = invocation.params;
    params.mode = shape->mode;
    switch (shape->mode) {
        case RenameMode::Delete:
            params.deleteText = Text(words[1]);
            break;
        case RenameMode::Insert:
            params.insertText = Text(words[1]);
            params.insertPosition = *number;
            break;
        case RenameMode::Replace:
            params.findText = Text(words[1]);
            params.replaceText = Text(words[2]);
            break;
        case RenameMode::Sequence:
            params.baseText = Text(words[1]);
            params.startNumber = *number;
            params.extension = Text(words[3]);
            break;
    }
    // Tested after the mode's other arguments, so a bad number is reported ahead of an empty
    // folder.
    if (words.back().empty()) return Error(Tr("The folder must not be empty."));
    invocation.folder = FolderArgument(words.back());
    return {std::move(invocation), {}};
}

}  // namespace quillmark::cli
