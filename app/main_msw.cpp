// The process entry on Windows.
#include <windows.h>

#include <shellapi.h>
#include <wx/app.h>

#include <cwchar>
#include <string>
#include <vector>

#include "app/quillmark_app.h"
#include "app/restart_manager.h"
#include "app/start_arguments.h"

namespace {

// The arguments after the program's name, split as the C runtime splits them.
// A folder in quotes that ends in a separator, as "C:\", reaches the program as
// C:" (the separator before the quote escapes it); no name holds a quote, so
// the quote at the end is the separator given back.
std::vector<std::u16string> CommandLineArguments() {
    std::vector<std::u16string> arguments;
    int count = 0;
    wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
    if (split == nullptr) return arguments;
    for (int i = 1; i < count; ++i) {
        std::u16string argument(split[i], split[i] + wcslen(split[i]));
        if (!argument.empty() && argument.back() == u'"') argument.back() = u'\\';
        arguments.push_back(std::move(argument));
    }
    LocalFree(split);
    return arguments;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
    // The common controls of version 6 (the manifest asks for them) are initialised
    // by the toolkit as it starts.
    RegisterForRestart();
    quillmark::app::SetStartArguments(CommandLineArguments());
    wxEntry(instance, nullptr, nullptr, show);
    return quillmark::app::ExitStatus();
}
