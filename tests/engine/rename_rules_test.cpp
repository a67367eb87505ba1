/*
 * Checks the rules that make a new name, as tables of inputs and expected texts; no file is
 * touched. ParseNumber, ReplaceAll and InsertAt are tested alone first, then MakeNewName, which
 * takes the parameters, the old name and the file's zero-based place in the list. The insert and
 * sequence tables hold numbers as typed text and send them through ParseNumber, so they cover both
 * steps together. Names are UTF-16, and many rows guard characters made of two units.
 */
#include "engine/rename_rules.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/file_system.h"

namespace quillmark {
namespace {

TEST(ParseNumber, FollowsTheWideConversion) {
    struct Row {
        std::u16string text;
        std::int32_t expected;
    };
    // Leading white space is skipped, the wide U+3000 included, then one sign may follow, then
    // digits up to the first other character: "7abc" gives 7, but "- 3" gives 0 because a space
    // follows the sign. Values out of range stop at the nearest limit. The lowest one is written
    // as -2147483647 - 1 because 2147483648 does not fit an int.
    const std::vector<Row> rows = {
        {u"", 0},           {u"12", 12},          {u"7abc", 7},
        {u"abc", 0},        {u"-1", -1},          {u"+5", 5},
        {u"0010", 10},      {u"99999999999", 2147483647},
        {u"-99999999999", -2147483647 - 1},       {u"2147483647", 2147483647},
        {u"2147483648", 2147483647},              {u"-2147483648", -2147483647 - 1},
        {u"  \t42", 42},    {u"\u300042", 42},    {u"- 3", 0},
        {u"+-3", 0},        {u"-", 0},            {u"1 2", 1},
        {u"０１", 0},  // full-width digits are not decimal digits here
    };
    for (const auto& row : rows) {
        // Narrowing keeps only the low byte of each unit, so Chinese names look garbled in the
        // trace. It is only a label; the comparison uses the full text.
        SCOPED_TRACE(std::string(row.text.begin(), row.text.end()));
        EXPECT_EQ(ParseNumber(row.text), row.expected);
    }
}

TEST(ReplaceAll, TakesOccurrencesLeftToRightWithoutOverlap) {
    struct Row {
        std::u16string name, find, put, expected;
    };
    // In "aaa" the first two letters are taken and the third is left over, so the result is "ba"
    // and not "ab". U+1F480 is the pair D83D DC80: searching for DC80 alone must leave the pair
    // whole, while the lone DC80 units on both sides of it in the last row are removed.
    const std::vector<Row> rows = {
        {u"aaa", u"aa", u"b", u"ba"},
        {u"abab", u"ab", u"ab_", u"ab_ab_"},
        {u"Photo photo", u"photo", u"img", u"Photo img"},
        {u"name", u"", u"x", u"name"},
        {u"aaaa", u"a", u"aa", u"aaaaaaaa"},  // what was put in is never searched again
        {u"照片001.jpg", u"照片", u"photo", u"photo001.jpg"},
        {u"", u"a", u"b", u""},
        // Half of a pair (a kept stray byte is one) never matches inside a whole character.
        {u"\U0001F480.txt", u"\xDC80", u"", u"\U0001F480.txt"},
        {u"\U0001F480.txt", u"\xD83D", u"x", u"\U0001F480.txt"},
        {u"a\xDC80\U0001F480\xDC80", u"\xDC80", u"", u"a\U0001F480"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name.begin(), row.name.end()));
        EXPECT_EQ(ReplaceAll(row.name, row.find, row.put), row.expected);
    }
}

TEST(InsertAt, ClampsTheIndexAndNeverSplitsAPair) {
    struct Row {
        std::u16string name;
        std::int32_t index;
        std::u16string text, expected;
    };
    // The index is zero-based and counts UTF-16 units; below 0 it becomes 0 and past the end it
    // becomes the length. In "a", emoji, "b" the emoji fills units 1 and 2, so index 2 would split
    // it and moves on to 3.
    const std::vector<Row> rows = {
        {u"abc", 0, u"X", u"Xabc"},
        {u"abc", -7, u"X", u"Xabc"},
        {u"abc", 1, u"X", u"aXbc"},
        {u"abc", 3, u"X", u"abcX"},
        {u"abc", 99, u"X", u"abcX"},
        {u"abc", 1, u"", u"abc"},
        {u"a\U0001F600b", 1, u"X", u"aX\U0001F600b"},
        {u"a\U0001F600b", 2, u"X", u"a\U0001F600Xb"},  // between the halves: after the pair
        {u"a\U0001F600b", 3, u"X", u"a\U0001F600Xb"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(InsertAt(row.name, row.index, row.text), row.expected);
    }
}

// Takes the text by value and moves it in, so a row can pass a literal or its own string.
RenameParams DeleteParams(std::u16string text) {
    RenameParams params;
    params.mode = RenameMode::Delete;
    params.deleteText = std::move(text);
    return params;
}

TEST(MakeNewName, DeleteRemovesEveryOccurrenceAndNeverHidesAFile) {
    struct Row {
        std::u16string oldName, deleteText, expected;
        // Where a leading dot hides a file (POSIX), a file hidden already stays as it is.
        std::u16string expectedWhereADotHides;
    };
    // A result that starts with a dot gets a "_" in front: "abc.txt" without "abc" is ".txt" and
    // becomes "_.txt". Where a dot does not hide files this holds even if nothing was deleted, so
    // ".profile" becomes "_.profile". Where it does, a name that had its dot before keeps it.
    const std::vector<Row> rows = {
        {u"IMG_001.jpg", u"IMG_", u"001.jpg", u"001.jpg"},
        {u"aXbX.txt", u"X", u"ab.txt", u"ab.txt"},
        {u"abc.txt", u"abc", u"_.txt", u"_.txt"},
        {u"x.conf", u"x", u"_.conf", u"_.conf"},
        {u".profile", u"x", u"_.profile", u".profile"},
        {u".bashrc", u"", u"_.bashrc", u".bashrc"},
        {u".x.conf", u".x", u"_.conf", u".conf"},
        {u".草稿", u"草稿", u"_", u"_"},  // "." is no name to keep: "_." loses its dot
        {u"a.b.c", u".", u"abc", u"abc"},
        {u"abc", u"abc", u"", u""},  // no "_" in front of an empty name
        {u"ABC.txt", u"abc", u"ABC.txt", u"ABC.txt"},
        {u"报告_草稿.docx", u"_草稿", u"报告.docx", u"报告.docx"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.oldName.begin(), row.oldName.end()));
        // The platform's constant picks the column, so one table serves both kinds of system.
        EXPECT_EQ(MakeNewName(DeleteParams(row.deleteText), row.oldName, 0),
                  platform::kLeadingDotHides ? row.expectedWhereADotHides : row.expected);
    }
}

TEST(MakeNewName, AChangedNameLosesTheDotsAndSpacesAtItsEndAsWindowsDropsThem) {
    struct Row {
        RenameParams params;
        std::u16string oldName, expected;
    };
    // The extension is left empty, so the name is first built as "photo1." and then loses its dot.
    RenameParams sequence;
    sequence.mode = RenameMode::Sequence;
    sequence.baseText = u"photo";
    sequence.startNumber = 1;
    RenameParams replaceTxt;
    replaceTxt.mode = RenameMode::Replace;
    replaceTxt.findText = u"txt";
    // Copied for its mode; both texts are then set anew.
    RenameParams replaceZ = replaceTxt;
    replaceZ.findText = u"z";
    replaceZ.replaceText = u"y";
    RenameParams insertDots;
    insertDots.mode = RenameMode::Insert;
    insertDots.insertText = u". .";
    // Position -1 stands for the end of the name, so "a" becomes "a. ." before the end is trimmed
    // back to "a".
    insertDots.insertPosition = -1;
    // The trimming takes dots and spaces in any mix: "z. " becomes "y. " and then "y". It applies
    // only when the rule changed the name, so "n." without a "z" keeps its dot. For "x." the steps
    // are ".", then "_.", then "_", so the "_" has to go in before the end is trimmed.
    const std::vector<Row> rows = {
        {sequence, u"IMG_1.jpg", u"photo1"},  // an empty extension
        {replaceTxt, u"n.txt", u"n"},
        {replaceTxt, u"txt. ", u""},          // nothing left: no name, a failure of its own
        {replaceTxt, u"a.b.txt", u"a.b"},
        {insertDots, u"a", u"a"},
        {replaceZ, u"n.", u"n."},             // left as it was: not renamed
        {replaceZ, u"z. ", u"y"},
        {DeleteParams(u"x"), u"x.", u"_"},    // "_." loses its dot
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.oldName.begin(), row.oldName.end()));
        EXPECT_EQ(MakeNewName(row.params, row.oldName, 0), row.expected);
    }
}

TEST(MakeNewName, InsertCountsOneBasedPositionsInTheWholeName) {
    struct Row {
        std::u16string positionInput, expected;
    };
    // Position 1 is before the first character, so 7 is index 6, just before ".txt", and 11 is the
    // end of the ten units. Of the negative positions shown only -1 means the end; -5 and the
    // lowest number go to the start, as 0 does. Taking 1 from the lowest number would overflow, so
    // it needs care before the step to a zero-based index.
    const std::vector<Row> rows = {
        {u"1", u"2024_report.txt"},  {u"7", u"report2024_.txt"},  {u"11", u"report.txt2024_"},
        {u"99", u"report.txt2024_"}, {u"-1", u"report.txt2024_"}, {u"0", u"2024_report.txt"},
        {u"-5", u"2024_report.txt"}, {u"", u"2024_report.txt"},
        {u"-2147483648", u"2024_report.txt"}, {u"2147483647", u"report.txt2024_"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.positionInput.begin(), row.positionInput.end()));
        RenameParams params;
        params.mode = RenameMode::Insert;
        params.insertText = u"2024_";
        params.insertPosition = ParseNumber(row.positionInput);
        // The place in the list, 5 here, has no part in an insertion.
        EXPECT_EQ(MakeNewName(params, u"report.txt", 5), row.expected);
    }
    RenameParams empty;
    empty.mode = RenameMode::Insert;
    empty.insertPosition = 3;
    // With no text to insert the name comes back unchanged, whatever the position.
    EXPECT_EQ(MakeNewName(empty, u"report.txt", 0), u"report.txt");
}

TEST(MakeNewName, ReplaceHasNoFullStopRule) {
    struct Row {
        std::u16string oldName, find, put, expected;
    };
    // "abc.txt" without "abc" stays ".txt" here, where Delete would put a "_" in front. An empty
    // search text changes nothing, and a name replaced away completely comes back empty, for the
    // caller to deal with.
    const std::vector<Row> rows = {
        {u"old_v1.doc", u"old", u"new", u"new_v1.doc"},
        {u"banana.txt", u"a", u"", u"bnn.txt"},
        {u"abc.txt", u"abc", u"", u".txt"},
        {u"any name", u"", u"anything", u"any name"},
        {u"abc", u"abc", u"", u""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.oldName.begin(), row.oldName.end()));
        RenameParams params;
        params.mode = RenameMode::Replace;
        params.findText = row.find;
        params.replaceText = row.put;
        EXPECT_EQ(MakeNewName(params, row.oldName, 0), row.expected);
    }
}

TEST(MakeNewName, SequenceNumbersFromTheStartWithWrappingArithmetic) {
    struct Row {
        std::u16string base, startInput, extension;
        std::vector<std::u16string> expected;
    };
    // The number is the start plus the place: it is not padded, so "0010" goes on as 10, 11, 12. A
    // start past the range is first held at 2147483647, and the next place wraps to -2147483648;
    // signed overflow is undefined in C++, so the sum must not be a plain signed one. With
    // everything empty, "0." loses its dot. Percent signs are ordinary text and must not reach a
    // format string.
    const std::vector<Row> rows = {
        {u"photo", u"1", u"jpg", {u"photo1.jpg", u"photo2.jpg", u"photo3.jpg"}},
        {u"photo", u"0010", u"jpg", {u"photo10.jpg", u"photo11.jpg", u"photo12.jpg"}},
        {u"", u"", u"", {u"0", u"1", u"2"}},
        {u"pic", u"-2", u"txt", {u"pic-2.txt", u"pic-1.txt", u"pic0.txt"}},
        {u"a", u"99999999999", u"b", {u"a2147483647.b", u"a-2147483648.b", u"a-2147483647.b"}},
        {u"%s%d", u"1", u"%s", {u"%s%d1.%s", u"%s%d2.%s", u"%s%d3.%s"}},
        {u"照片", u"7", u"png", {u"照片7.png", u"照片8.png", u"照片9.png"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.startInput.begin(), row.startInput.end()));
        RenameParams params;
        params.mode = RenameMode::Sequence;
        params.baseText = row.base;
        params.startNumber = ParseNumber(row.startInput);
        params.extension = row.extension;
        // The old name and its extension add nothing to the result, so one fixed name does for all
        // three places.
        for (std::int32_t place = 0; place < 3; ++place) {
            EXPECT_EQ(MakeNewName(params, u"whatever.old", place), row.expected[static_cast<std::size_t>(place)]);
        }
    }
}

}  // namespace
}  // namespace quillmark
