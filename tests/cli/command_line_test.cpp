/*
 * Feeds typed words to the command line parser and checks what comes back. The number reader is
 * tested alone first, then whole argument lists go through ParseCommandLine, without a program
 * name in front. Its result carries an invocation on success and an error text on refusal, so the
 * tests assert that the invocation is there before they look inside it. Folder rules differ by
 * platform, and the expectations for them are chosen at compile time.
 */
#include "cli/command_line.h"

#include <gtest/gtest.h>

#include <climits>

namespace quillmark::cli {
namespace {

TEST(ParseWholeNumber, TakesOnlyWholeNumbersOfThe32BitRange) {
    struct Case {
        const char* text;
        std::optional<std::int32_t> expected;
    };
    // Leading zeros do not mean octal: "0010" is 10, not 8. The values one past either end of the
    // range must give nothing rather than wrap or clamp, and a valid start such as the 7 in "7abc"
    // does not save the rest.
    const Case cases[] = {
        {"0", 0},
        {"12", 12},
        {"-1", -1},
        {"+5", 5},
        {"0010", 10},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
        {"7abc", std::nullopt},
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"1.5", std::nullopt},
        {"1e3", std::nullopt},
        {"0x10", std::nullopt},
        {"--1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing optionals keeps a refusal apart from a parsed 0, so "0x10" read as 0 would
        // fail here.
        EXPECT_EQ(ParseWholeNumber(c.text), c.expected);
    }
}

TEST(ParseCommandLine, ReadsEachModeWithOptionsOnEitherSide) {
    // "-1" starts with a dash yet must arrive as the insert position, while "-n" before the mode
    // and "--json" after the folder are still taken as options.
    ParseResult insert = ParseCommandLine({"-n", "insert", "2024_", "-1", "photos/", "--json"});
    ASSERT_TRUE(insert.invocation) << insert.error;
    EXPECT_TRUE(insert.invocation->dryRun);
    EXPECT_TRUE(insert.invocation->json);
    EXPECT_FALSE(insert.invocation->quiet);
    EXPECT_EQ(insert.invocation->params.mode, RenameMode::Insert);
    EXPECT_EQ(insert.invocation->params.insertText, u"2024_");
    EXPECT_EQ(insert.invocation->params.insertPosition, -1);
    EXPECT_EQ(insert.invocation->folder, u"photos");  // a typed trailing separator is dropped

    // "-qn" is two short options in one word, and both must take effect.
    ParseResult sequence = ParseCommandLine({"sequence", "photo", "0010", "jpg", "-qn", "/"});
    ASSERT_TRUE(sequence.invocation) << sequence.error;
    EXPECT_TRUE(sequence.invocation->quiet);
    EXPECT_TRUE(sequence.invocation->dryRun);
    EXPECT_EQ(sequence.invocation->params.baseText, u"photo");
    EXPECT_EQ(sequence.invocation->params.startNumber, 10);
    EXPECT_EQ(sequence.invocation->params.extension, u"jpg");
    EXPECT_EQ(sequence.invocation->folder, u"/");  // the root keeps its separator

    // The first "--" ends the options, so "-v" becomes the text to find instead of an unknown
    // option. An empty replacement is accepted, unlike an empty folder.
    ParseResult replace = ParseCommandLine({"replace", "--", "-v", "", "--"});
    ASSERT_TRUE(replace.invocation) << replace.error;
    EXPECT_EQ(replace.invocation->params.findText, u"-v");
    EXPECT_EQ(replace.invocation->params.replaceText, u"");
    EXPECT_EQ(replace.invocation->folder, u"--");  // after "--" even "--" is a word

#if defined(_WIN32)
    // Both separators are dropped, but a drive's root keeps its own.
    const std::pair<const char*, std::u16string_view> folders[] = {
        {"C:\\photos\\", u"C:\\photos"}, {"C:\\", u"C:\\"}, {"C:/", u"C:/"}, {"\\\\server\\share\\", u"\\\\server\\share"}};
    for (auto [typed, folder] : folders) {
        ParseResult root = ParseCommandLine({"delete", "a", typed});
        ASSERT_TRUE(root.invocation) << root.error;
        EXPECT_EQ(root.invocation->folder, folder) << typed;
    }
#else
    // The byte 0xff becomes the single unit 0xdc00 + 0xff = 0xdcff, a lone surrogate that valid
    // UTF-8 cannot produce.
    ParseResult del = ParseCommandLine({"delete", "\xff", "d"});
    ASSERT_TRUE(del.invocation) << del.error;
    EXPECT_EQ(del.invocation->params.deleteText, u"\xdcff");  // a byte that is not UTF-8 is kept
    // No drives here: "c:/" is the folder "c:", its separator dropped like any other
    // (found by fuzz/command_line_fuzzer, fuzz/corpus/command_line/drive-like).
    for (const char* typed : {"c:/", "c://", "c:"}) {
        ParseResult drive = ParseCommandLine({"delete", "a", typed});
        ASSERT_TRUE(drive.invocation) << drive.error;
        EXPECT_EQ(drive.invocation->folder, u"c:") << typed;
    }
#endif
}

TEST(ParseCommandLine, HelpAndVersionNeedNoMode) {
    // Help wins over an unknown mode and over missing words. The first list names its type because
    // the loop cannot deduce one from bare braces.
    for (auto args : {std::vector<std::string>{"-h"}, {"--help", "bogus"}, {"delete", "--help"}}) {
        ParseResult result = ParseCommandLine(args);
        ASSERT_TRUE(result.invocation);
        EXPECT_TRUE(result.invocation->help);
    }
    ParseResult version = ParseCommandLine({"--version"});
    ASSERT_TRUE(version.invocation);
    EXPECT_TRUE(version.invocation->version);
}

TEST(ParseCommandLine, RefusesWhatIsNotAWholeCommand) {
    struct Case {
        std::vector<std::string> args;
        // Only a part of the message, so the wording around it can change freely.
        const char* errorHas;
    };
    const Case cases[] = {
        {{}, "缺少模式"},
        {{"rename", "a", "d"}, "未知的模式“rename”"},
        {{"delete", "a"}, "参数太少"},
        {{"delete", "a", "b", "d"}, "参数太多"},
        {{"insert", "x", "1.5", "d"}, "位置“1.5”"},
        {{"insert", "x", "", "d"}, "位置“”"},
        {{"sequence", "p", "99999999999", "jpg", "d"}, "起始编号“99999999999”"},
        {{"delete", "-x", "d"}, "未知的选项“-x”"},
        {{"-nv", "delete", "a", "d"}, "未知的选项“-v”"},
        {{"--dry", "delete", "a", "d"}, "未知的选项“--dry”"},
        {{"delete", "a", ""}, "文件夹不能为空"},
    };
    for (const Case& c : cases) {
        // Brackets keep an empty argument visible: the last case is labelled "[delete] [a] [] ".
        std::string label;
        for (const auto& arg : c.args) label += "[" + arg + "] ";
        SCOPED_TRACE(label);
        ParseResult result = ParseCommandLine(c.args);
        EXPECT_FALSE(result.invocation);
        EXPECT_NE(result.error.find(c.errorHas), std::string::npos) << result.error;
    }
}

}  // namespace
}  // namespace quillmark::cli
