// The messages' placeholders, and the failure descriptions in Chinese, which must
// be the window's own.
#include "cli/language.h"

#include <gtest/gtest.h>

#include "ui/file_error_text.h"

#include "cli/failure_description.h"

namespace quillmark::cli {
namespace {

TEST(FormatText, PutsEachArgumentWhereItsNumberStands) {
    struct Case {
        const char* label;
        std::string_view pattern;
        std::initializer_list<std::string_view> arguments;
        std::string expected;
    };
    const Case cases[] = {
        {"in order", "{1} of {2}", {"3", "5"}, "3 of 5"},
        {"reordered by a translation", "共 {2} 个，已处理 {1} 个", {"3", "5"}, "共 5 个，已处理 3 个"},
        {"used twice", "{1}{1}", {"ab"}, "abab"},
        {"an argument is never read as a pattern", "{1}", {"{2}%1"}, "{2}%1"},
        {"a number past the arguments stays", "{1} {3}", {"a", "b"}, "a {3}"},
        {"not a placeholder", "{0} {a} {12} {1", {"x"}, "{0} {a} {12} {1"},
        {"nine arguments", "{9}{8}{1}", {"1", "2", "3", "4", "5", "6", "7", "8", "9"}, "981"},
        {"no placeholder", "plain", {"x"}, "plain"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(FormatText(c.pattern, c.arguments), c.expected);
    }
}

// The tests run in Chinese (user_language_*.cpp): then the CLI describes every
// cause exactly as the window does, cut included.
TEST(DescribeFailure, InChineseIsTheWindowsTextForEveryCause) {
    const std::u16string shortPath = u"/照片/a.jpg";
    const std::u16string longPath = u"/" + std::u16string(300, u'p');
    for (int value = 0; value <= 15; ++value) {
        SCOPED_TRACE(value);
        const auto cause = static_cast<platform::FileErrorCause>(value);
        EXPECT_EQ(DescribeFailure(cause, shortPath), ui::DescribeFileError(cause, shortPath));
        EXPECT_EQ(DescribeFailure(cause, longPath), ui::DescribeFileError(cause, longPath));
    }
}

}  // namespace
}  // namespace quillmark::cli
