// The summary of a pass that stopped on request, in text and in JSON.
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
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        ASSERT_TRUE(out && err);
        ConsoleOutput output(c.options, u"", out, err);
        output.File(0, 5, "a", "b", FileStatus::renamed, platform::FileErrorCause::none);
        output.File(1, 5, "c", "d", FileStatus::failed, platform::FileErrorCause::accessDenied);
        output.Stopped(2, 5, StopReason::requested);
        output.Finish();
        EXPECT_EQ(ReadBack(out), c.out);
        EXPECT_EQ(ReadBack(err), c.err);
        std::fclose(out);
        std::fclose(err);
    }
}

}  // namespace
}  // namespace quillmark::cli
