// quillmark-cli.exe in the user's language: Chinese for a Windows whose language
// is Chinese (all the other tests), English for any other.
#include <windows.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace quillmark::cli {
namespace {

using testing::TempFolder;

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program's standard output when started with args (no quoting needed) and
// with the locale variables of the environment all naming locale.
std::string RunWithLocale(const std::wstring& locale, const std::wstring& args) {
    TempFolder io;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE out = CreateFileW((io.path() / "out").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0,
                             nullptr);
    std::wstring environment;
    const wchar_t* block = GetEnvironmentStringsW();
    for (const wchar_t* entry = block; *entry != L'\0'; entry += wcslen(entry) + 1) {
        const std::wstring_view variable(entry);
        if (variable.starts_with(L"LANG=") || variable.starts_with(L"LANGUAGE=") || variable.starts_with(L"LC_")) {
            continue;
        }
        environment.append(variable).push_back(L'\0');
    }
    FreeEnvironmentStringsW(const_cast<wchar_t*>(block));
    for (const wchar_t* name : {L"LANG=", L"LC_ALL=", L"LC_MESSAGES=", L"LANGUAGE="}) {
        environment.append(name).append(locale).push_back(L'\0');
    }
    environment.push_back(L'\0');

    wchar_t self[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    const std::wstring program =
        (std::filesystem::path(self).parent_path() / QUILLMARK_CLI_PROGRAM_FROM_TESTS).lexically_normal().wstring();
    std::wstring line = L"\"" + program + L"\" " + args;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process{};
    if (CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                       DETACHED_PROCESS | CREATE_UNICODE_ENVIRONMENT, environment.data(), nullptr, &startup, &process)) {
        WaitForSingleObject(process.hProcess, INFINITE);
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    CloseHandle(out);
    return ReadAll(io.path() / "out");
}

// Windows takes the user's language from the account, never from the environment;
// Wine takes it from the locale variables, but only when the Wine session starts.
TEST(QuillmarkCliExeLanguage, EnglishForAUserWhoseLanguageIsNotChinese) {
    const std::string help = RunWithLocale(L"en_US.UTF-8", L"--help");
    if (help.starts_with("用法：")) {
        GTEST_SKIP() << "the user's language here is Chinese whatever the environment of a program says (Wine "
                        "gives each program the language its session started with); English is checked on Linux";
    }
    EXPECT_TRUE(help.starts_with("Usage: quillmark-cli [OPTION]... MODE ARGUMENT... FOLDER\n")) << help;
    EXPECT_EQ(RunWithLocale(L"en_US.UTF-8", L"insert x 1.5 ."),
              "quillmark-cli: The position \"1.5\" is not a whole number in the 32-bit range (-1 is the end).\n"
              "Run \"quillmark-cli --help\" to see the usage.\n");
}

}  // namespace
}  // namespace quillmark::cli
