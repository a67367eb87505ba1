// quillmark-cli in the user's language: the built program, run in Chinese locales
// and in others, on a few messages of each kind (the help, a usage error, a
// failure with the summary of a pass, and a preview's lines and summary).
#include <fcntl.h>
#include <locale.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

extern char** environ;

namespace quillmark::cli {
namespace {

using testing::TempFolder;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

bool LocaleInstalled(const char* name) {
    locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
    if (locale == nullptr) return false;
    freelocale(locale);
    return true;
}

// Runs the program with LC_ALL=locale as the only say in its language: LANGUAGE,
// LANG and the other LC_ variables are left out. An empty locale sets none at all.
Outcome RunIn(const std::string& locale, const std::vector<std::string>& args) {
    TempFolder io;
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        const std::string_view entry(*variable);
        if (entry.starts_with("LANGUAGE=") || entry.starts_with("LANG=") || entry.starts_with("LC_") ||
            entry.starts_with("XDG_STATE_HOME=")) {
            continue;
        }
        environment.emplace_back(entry);
    }
    if (!locale.empty()) environment.push_back("LC_ALL=" + locale);
    environment.push_back("XDG_STATE_HOME=" + io.path().string());  // the pass's journal goes there
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    const std::string outPath = (io.path() / "out").string();
    const std::string errPath = (io.path() / "err").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char*> argv{const_cast<char*>(QUILLMARK_CLI_PROGRAM)};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    Outcome outcome;
    if (posix_spawn(&pid, QUILLMARK_CLI_PROGRAM, &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        outcome.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    outcome.out = ReadAll(outPath);
    outcome.err = ReadAll(errPath);
    return outcome;
}

struct Texts {
    std::string helpStart;
    std::string usageError;
    std::string failedPass;   // standard error of a pass with a failure; {dir} stands for the folder
    std::string previewStart; // standard output of a preview of one file, without the closing note
};

const Texts kChinese{
    "用法：quillmark-cli [选项] 模式 参数... 文件夹\n",
    "quillmark-cli：位置“1.5”不是 32 位范围内的整数（-1 表示末尾）。\n请运行“quillmark-cli --help”查看用法。\n",
    "拒绝访问 {dir}/a1。\n共 2 个文件：已改名 0 个，不变 1 个，失败 1 个。\n",
    "将改名  x -> y\n预览：共 1 个文件，将改名 1 个，不变 0 个，将失败 0 个。\n",
};

const Texts kEnglish{
    "Usage: quillmark-cli [OPTION]... MODE ARGUMENT... FOLDER\n",
    "quillmark-cli: The position \"1.5\" is not a whole number in the 32-bit range (-1 is the end).\n"
    "Run \"quillmark-cli --help\" to see the usage.\n",
    "Access to {dir}/a1 was denied.\n2 files: 0 renamed, 1 unchanged, 1 failed.\n",
    "rename     x -> y\nPreview: 1 file, 1 would be renamed, 0 unchanged, 0 would fail.\n",
};

void ExpectTexts(const std::string& locale, const Texts& texts) {
    SCOPED_TRACE(locale.empty() ? "no locale set" : locale);
    Outcome help = RunIn(locale, {"--help"});
    EXPECT_EQ(help.out.substr(0, texts.helpStart.size()), texts.helpStart);

    Outcome usage = RunIn(locale, {"insert", "x", "1.5", "."});
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.err, texts.usageError);

    TempFolder folder;
    folder.AddFile(u"a1");
    folder.AddFile(u"b1");
    const std::string dir = folder.path().string();
    Outcome pass = RunIn(locale, {"replace", "a", "b", dir});
    EXPECT_EQ(pass.status, 1);
    std::string failedPass = texts.failedPass;
    failedPass.replace(failedPass.find("{dir}"), 5, dir);
    EXPECT_EQ(pass.err, failedPass);

    TempFolder one;
    one.AddFile(u"x");
    Outcome preview = RunIn(locale, {"-n", "replace", "x", "y", one.path().string()});
    EXPECT_EQ(preview.status, 0);
    EXPECT_EQ(preview.out.substr(0, texts.previewStart.size()), texts.previewStart);
}

TEST(QuillmarkCliLanguage, ChineseInEveryChineseLocale) {
    std::vector<std::string> missing;
    for (const char* locale : {"zh_CN.UTF-8", "zh_TW.UTF-8", "zh_SG.UTF-8"}) {
        if (LocaleInstalled(locale)) {
            ExpectTexts(locale, kChinese);
        } else {
            missing.emplace_back(locale);
        }
    }
    if (missing.size() == 3) GTEST_SKIP() << "no Chinese locale is installed";
    for (const std::string& locale : missing) std::cout << "  (" << locale << " is not installed here)\n";
}

// A locale that the machine lacks is no reason to leave English either: the
// program then runs in the C locale, as every gettext program does.
TEST(QuillmarkCliLanguage, EnglishInEveryOtherLocale) {
    for (const char* locale : {"C.UTF-8", "C", "POSIX", "en_US.UTF-8", "de_DE.UTF-8", "xx_YY.UTF-8", ""}) {
        ExpectTexts(locale, kEnglish);
    }
}

}  // namespace
}  // namespace quillmark::cli
