/*
 * Checks the sentence made for each file error cause with the path put into it, and the limit of
 * 254 UTF-16 units on the result. The path is plain data here, so no file needs to exist.
 */
#include "ui/file_error_text.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace quillmark {
namespace {

TEST(FileErrorText, EveryCauseHasItsWordsWithThePath) {
    using platform::FileErrorCause;
    // The path stands at the start, middle or end of the sentence depending on the cause, so whole
    // sentences are compared.
    const std::vector<std::pair<FileErrorCause, std::u16string>> rows = {
        {FileErrorCause::genericException, u"访问 /f/a 时发生了未知错误。"},
        {FileErrorCause::fileNotFound, u"没有找到 /f/a。"},
        {FileErrorCause::badPath, u"/f/a 包含错误的路径。"},
        {FileErrorCause::tooManyOpenFiles, u"无法打开 /f/a，因为已打开过多文件。"},
        {FileErrorCause::accessDenied, u"拒绝访问 /f/a。"},
        {FileErrorCause::invalidFile, u"与 /f/a 关联的文件句柄不正确。"},
        {FileErrorCause::removeCurrentDir, u"无法删除 /f/a，因为它是当前目录。"},
        {FileErrorCause::directoryFull, u"目录已满，无法创建 /f/a。"},
        {FileErrorCause::badSeek, u"对 /f/a 进行查找失败。"},
        {FileErrorCause::hardIO, u"访问 /f/a 时遇到了硬件 I/O 错误。"},
        {FileErrorCause::sharingViolation, u"访问 /f/a 时遇到了共享冲突。"},
        {FileErrorCause::lockViolation, u"访问 /f/a 时遇到了锁定冲突。"},
        {FileErrorCause::diskFull, u"访问 /f/a 时磁盘已满。"},
        {FileErrorCause::endOfFile, u"访问 /f/a 时尝试越过其结尾。"},
        {FileErrorCause::reservedName,
         u"不能把 /f/a 改成以 .quillmark- 开头、以 .tmp 或 .rec 结尾的名称：本程序改名时自己要用这种名称。"},
    };
    for (const auto& [cause, text] : rows) {
        // Names the cause by number in a failure, since the loop goes on after one.
        SCOPED_TRACE(static_cast<int>(cause));
        EXPECT_EQ(ui::DescribeFileError(cause, u"/f/a"), text);
    }
}

TEST(FileErrorText, CutsAt254UnitsWithoutSplittingAPair) {
    using ui::DescribeFileError;
    using platform::FileErrorCause;
    // "拒绝访问 " is 5 units; the path then fills the rest.
    const std::u16string longPath(300, u'p');
    // 5 units of words and 249 of the path make exactly 254; the other 51 are dropped.
    EXPECT_EQ(DescribeFileError(FileErrorCause::accessDenied, longPath), u"拒绝访问 " + std::u16string(249, u'p'));

    std::u16string pairAtCut = std::u16string(248, u'p') + u"\U0001F600" + u"tail";  // pair at units 253-254
    // Counted from zero, the pair takes units 253 and 254, after 5 of words and 248 of path. A
    // plain cut at 254 would keep only its first half, so the whole pair goes and 253 units
    // remain.
    std::u16string cut = DescribeFileError(FileErrorCause::accessDenied, pairAtCut);
    EXPECT_EQ(cut, u"拒绝访问 " + std::u16string(248, u'p'));
    EXPECT_EQ(cut.size(), 253u);
}

}  // namespace
}  // namespace quillmark
