// quillmark-cli's command line (cli/command_line.h) on any arguments: the input is
// the arguments, each ended by a zero byte. Invariants:
// - either an invocation or an error, never both, and an error says something
//   of bounded length;
// - every text reaches the rename rules with its bytes exactly (a name that is not
//   UTF-8 included), the folder too, less its trailing separators;
// - numbers are whole numbers in the 32-bit range, as a plain reading of the digits
//   gives them, and nothing else is taken for one.
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "fuzz/fuzz_support.h"
#include "platform/file_system.h"

using namespace quillmark;

namespace {

// The number that the text's digits give, read plainly: a sign, then digits only.
std::optional<std::int32_t> PlainNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > (std::int64_t{1} << 32)) return std::nullopt;
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max()) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

bool IsNegativeNumber(const std::string& arg) {
    if (arg.size() < 2 || arg[0] != '-') return false;
    return arg.find_first_not_of("0123456789", 1) == std::string::npos;
}

// The words of the command line, options left out, as the manual describes them.
std::vector<std::string> Words(const std::vector<std::string>& args) {
    std::vector<std::string> words;
    bool optionsEnded = false;
    for (const std::string& arg : args) {
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || IsNegativeNumber(arg)) {
            words.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        }
    }
    return words;
}

std::string Bytes(const std::u16string& text) { return platform::EncodeName(text); }

void CheckFolder(const std::u16string& folder, const std::string& word) {
    const std::string bytes = Bytes(folder);
    FUZZ_CHECK(!bytes.empty());
    FUZZ_CHECK(word.starts_with(bytes));
    FUZZ_CHECK(word.find_first_not_of('/', bytes.size()) == std::string::npos);
    FUZZ_CHECK(bytes == "/" || bytes.back() != '/');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args;
    std::size_t total = 0;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    for (std::size_t at = 0; at < input.size() && args.size() < 32;) {
        const std::size_t end = std::min(input.find('\0', at), input.size());
        args.emplace_back(input.substr(at, end - at));
        total += end - at;
        at = end + 1;
    }
    for (const std::string& arg : args) FUZZ_CHECK(cli::ParseWholeNumber(arg) == PlainNumber(arg));

    const cli::ParseResult result = cli::ParseCommandLine(args);
    FUZZ_CHECK(result.invocation.has_value() != !result.error.empty());
    if (!result.invocation) {
        // The message quotes at most one argument.
        FUZZ_CHECK(result.error.size() <= total + 200);
        return 0;
    }
    const cli::Invocation& invocation = *result.invocation;
    if (invocation.help || invocation.version) return 0;

    const std::vector<std::string> words = Words(args);
    FUZZ_CHECK(!words.empty());
    if (invocation.command != cli::Command::pass) {
        FUZZ_CHECK(words[0] == (invocation.command == cli::Command::undo ? "undo" : "history"));
        FUZZ_CHECK(words.size() <= 2);
        if (words.size() == 2) {
            CheckFolder(invocation.folder, words[1]);
        } else {
            FUZZ_CHECK(invocation.folder == u".");
        }
        return 0;
    }
    CheckFolder(invocation.folder, words.back());
    const RenameParams& params = invocation.params;
    switch (params.mode) {
        case RenameMode::Delete:
            FUZZ_CHECK(words.size() == 3 && words[0] == "delete");
            FUZZ_CHECK(Bytes(params.deleteText) == words[1]);
            break;
        case RenameMode::Insert:
            FUZZ_CHECK(words.size() == 4 && words[0] == "insert");
            FUZZ_CHECK(Bytes(params.insertText) == words[1]);
            FUZZ_CHECK(PlainNumber(words[2]) == params.insertPosition);
            break;
        case RenameMode::Replace:
            FUZZ_CHECK(words.size() == 4 && words[0] == "replace");
            FUZZ_CHECK(Bytes(params.findText) == words[1]);
            FUZZ_CHECK(Bytes(params.replaceText) == words[2]);
            break;
        case RenameMode::Sequence:
            FUZZ_CHECK(words.size() == 5 && words[0] == "sequence");
            FUZZ_CHECK(Bytes(params.baseText) == words[1]);
            FUZZ_CHECK(PlainNumber(words[2]) == params.startNumber);
            FUZZ_CHECK(Bytes(params.extension) == words[3]);
            break;
        default:
            FUZZ_CHECK(false);
    }
    return 0;
}
