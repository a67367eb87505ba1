// The summary of a pass from the counts it returns: one stopped on request, and one
// that tried every file; in text and in JSON.
#include "cli/console_output.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace quillmark::cli {
namespace {

std::string ReadBack(std::FILE* file) {
    std::string text;
    std::rewind(file);
    for (int c; (c = std::fgetc(file)) != EOF;) text.push_back(static_cast<char>(c));
    return text;
}

struct Written {
    std::string out;
    std::string err;
};

// What the output writes for a pass of count files whose first two went a -> b
// (renamed) and c -> d (failed), cut short after them when count is more; the pass
// returns counts that say it stopped either way.
Written TwoFilesOf(const OutputOptions& options, std::int32_t count) {
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    if (out == nullptr || err == nullptr) {
        ADD_FAILURE() << "no temporary file";
        return {};
    }
    ConsoleOutput output(options, u"", out, err);
    output.File(0, count, "a", "b", FileStatus::renamed, platform::FileErrorCause::none);
    output.File(1, count, "c", "d", FileStatus::failed, platform::FileErrorCause::accessDenied);
    if (count > 2) output.Stopped(2, count, StopReason::requested);
    output.Finish(PassCounts{1, 0, 1, true});
    Written written{ReadBack(out), ReadBack(err)};
    std::fclose(out);
    std::fclose(err);
    return written;
}

TEST(ConsoleOutput, AStoppedPassSaysHowFarItGotEvenWhenQuiet) {
    struct Case {
        const char* label;
        OutputOptions options;
        std::string out;
        std::string err;
    };
    OutputOptions quiet, json, preview;
    quiet.quiet = true;
    json.json = true;
    preview.dryRun = true;
    const Case cases[] = {
        {"quiet", quiet, "", "拒绝访问 c。\n已中断：共 5 个文件，已处理 2 个（已改名 1 个，不变 0 个，失败 1 个），其余 3 个未动。\n"},
        {"json", json,
         "{\"old\":\"a\",\"new\":\"b\",\"status\":\"renamed\"}\n"
         "{\"old\":\"c\",\"new\":\"d\",\"status\":\"failed\",\"cause\":\"accessDenied\",\"message\":\"拒绝访问 c。\"}\n"
         "{\"summary\":true,\"dry_run\":false,\"files\":5,\"renamed\":1,\"unchanged\":0,\"failed\":1,"
         "\"interrupted\":true,\"untouched\":3}\n",
         ""},
        {"preview", preview, "将改名  a -> b\n将失败  c -> d：拒绝访问 c。\n",
         "预览已中断：共 5 个文件，已预览 2 个（将改名 1 个，不变 0 个，将失败 1 个），其余 3 个未动。\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Written written = TwoFilesOf(c.options, 5);
        EXPECT_EQ(written.out, c.out);
        EXPECT_EQ(written.err, c.err);
    }
}

// A pass whose last file failed for the whole folder returns counts that say it
// stopped, yet left no file untried: it gets the summary of a whole pass.
TEST(ConsoleOutput, APassThatTriedEveryFileGetsTheWholeSummary) {
    struct Case {
        const char* label;
        OutputOptions options;
        std::string out;
        std::string err;
    };
    OutputOptions text, json;
    json.json = true;
    const Case cases[] = {
        {"text", text, "a -> b\n", "拒绝访问 c。\n共 2 个文件：已改名 1 个，不变 0 个，失败 1 个。\n"},
        {"json", json,
         "{\"old\":\"a\",\"new\":\"b\",\"status\":\"renamed\"}\n"
         "{\"old\":\"c\",\"new\":\"d\",\"status\":\"failed\",\"cause\":\"accessDenied\",\"message\":\"拒绝访问 c。\"}\n"
         "{\"summary\":true,\"dry_run\":false,\"files\":2,\"renamed\":1,\"unchanged\":0,\"failed\":1}\n",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const Written written = TwoFilesOf(c.options, 2);
        EXPECT_EQ(written.out, c.out);
        EXPECT_EQ(written.err, c.err);
    }
}

}  // namespace
}  // namespace quillmark::cli
