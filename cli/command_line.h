// The command line of quillmark-cli: options, the mode word and its arguments.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/rename_rules.h"

namespace quillmark::cli {

// What the command line asks for: a pass of one of the four modes, the undo of the
// last pass in a folder, or the list of the passes kept for it.
enum class Command { pass, undo, history };

struct Invocation {
    Command command = Command::pass;
    bool dryRun = false;
    bool json = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    RenameParams params;
    std::u16string folder;  // as given, trailing separators removed (a root stays "/"); "." when
                            // undo or history is given none
};

// Either an invocation or the message of a usage error (in the user's language,
// UTF-8, without the program's name).
struct ParseResult {
    std::optional<Invocation> invocation;
    std::string error;
};

// Options may stand before and after the mode word; "--" ends them, so that a text
// that begins with "-" can follow. -h and --version need no mode.
ParseResult ParseCommandLine(const std::vector<std::string>& args);

// A whole number in the 32-bit range, nothing else: an optional sign and digits.
std::optional<std::int32_t> ParseWholeNumber(std::string_view text);

}  // namespace quillmark::cli
