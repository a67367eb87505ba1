// quillmark-cli from its arguments to its exit status.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace quillmark::cli {

inline constexpr int kExitSuccess = 0;
inline constexpr int kExitSomeFailed = 1;
inline constexpr int kExitUsage = 2;

// Runs the program on args (without the program's name), writing to out and err.
// A progress line is shown only when err is a terminal; it is cleared before each
// line that goes to a terminal.
int RunCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal,
                   bool outIsTerminal);

}  // namespace quillmark::cli
