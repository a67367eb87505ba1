/*
 * Runs batches of renames on real files in a temporary folder and checks what is reported and what
 * is left on disk. RunBatch gets the folder, the names, the rule and a report; RecordingReport
 * keeps the calls in order, so a test can compare the whole sequence at once. Tests that need new
 * names no single rule would give call RenameFile directly. Causes that a folder cannot produce
 * come from FailingRenamer, handed to RunBatch in place of the real renamer. The last test checks
 * the length limit of the descriptions without any batch.
 */
#include "engine/batch_run.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/temp_folder.h"

namespace quillmark {
namespace {

using testing::TempFolder;

// Records the reports of a pass in order, as text.
class RecordingReport : public RenameReport {
public:
    // Progress and failures go into the same list, so their order relative to each other is
    // checked too.
    void ReportProgress(std::int32_t fileNumber, std::int32_t fileCount) override {
        events.push_back(u"progress " + ToU16(fileNumber) + u" / " + ToU16(fileCount));
    }
    // The path goes into the events and the text into a list of its own, so descriptions[i]
    // belongs to the i-th failure, not to the i-th file.
    void ReportFailure(const std::u16string& oldFullPath, const std::u16string& description) override {
        events.push_back(u"failure " + oldFullPath);
        descriptions.push_back(description);
    }
    std::vector<std::u16string> events;
    std::vector<std::u16string> descriptions;

private:
    // Copying char by char is enough because std::to_string gives only digits and a minus sign,
    // which have the same values in UTF-16.
    static std::u16string ToU16(std::int32_t n) {
        std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
};

RenameParams Replace(std::u16string find, std::u16string put) {
    RenameParams params;
    params.mode = RenameMode::Replace;
    params.findText = std::move(find);
    params.replaceText = std::move(put);
    return params;
}

TEST(RunBatch, ReportsProgressByPlaceAndGoesOnAfterAFailure) {
    TempFolder folder;
    folder.AddFile(u"a1", "first");
    folder.AddFile(u"a2", "second");
    folder.AddFile(u"a3", "third");
    folder.AddFile(u"b2", "keep me");  // the second file's new name exists

    const FileNameList names{u"a1", u"a2", u"a3"};
    RecordingReport report;
    RunBatch(folder.FolderPath(), names, Replace(u"a", u"b"), report);

    // A file gets either a progress or a failure, so "2 / 3" does not appear. The third file still
    // reports 3: the number is its place in the list, not a count of successes.
    EXPECT_EQ(report.events, (std::vector<std::u16string>{
                                 u"progress 1 / 3", u"failure " + folder.FullPath(u"a2"), u"progress 3 / 3"}));
    ASSERT_EQ(report.descriptions.size(), 1u);
    // A new name that is already taken is described as denied access, and with the old path, not
    // with the path of the file in the way.
    EXPECT_EQ(report.descriptions[0], u"拒绝访问 " + folder.FullPath(u"a2") + u"。");
    EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"a2", u"b1", u"b2", u"b3"}));
    EXPECT_EQ(folder.Read(u"b2"), "keep me");  // an existing target is never touched
    EXPECT_EQ(folder.Read(u"a2"), "second");
}

// The first file should become photo1.jpg, which the second file still holds at that moment, so it
// fails. The second then becomes photo2.jpg by its own place: the number of a failed file is not
// given to the next one, and no renames are reordered to clear the way.
TEST(RunBatch, SequenceClashesWithALaterFileOfTheList) {
    TempFolder folder;
    folder.AddFile(u"b.txt", "b");
    folder.AddFile(u"photo1.jpg", "photo");

    RenameParams params;
    params.mode = RenameMode::Sequence;
    params.baseText = u"photo";
    params.startNumber = 1;
    params.extension = u"jpg";
    RecordingReport report;
    RunBatch(folder.FolderPath(), {u"b.txt", u"photo1.jpg"}, params, report);

    EXPECT_EQ(report.events,
              (std::vector<std::u16string>{u"failure " + folder.FullPath(u"b.txt"), u"progress 2 / 2"}));
    EXPECT_EQ(folder.Read(u"b.txt"), "b");
    EXPECT_EQ(folder.Read(u"photo2.jpg"), "photo");
}

TEST(RunBatch, EdgeCasesOfTheNewName) {
    TempFolder folder;
    folder.AddFile(u"same.txt", "same");
    folder.AddFile(u"gone.txt");
    folder.AddFile(u"to-sub.txt", "moved");
    folder.AddFile(u"to-missing.txt");
    folder.AddFile(u"empty");
    folder.AddFolder(u"sub");
    // Added first and removed here, so its name is in the list but no longer on disk when its turn
    // comes.
    std::filesystem::remove(folder.path() / "gone.txt");  // deleted after the listing

    const std::u16string sep(platform::kFolderSeparator);
    // A separator inside the new name makes the rename a move: into "sub" it works because that
    // folder exists, into "missing" it fails. Renaming to the same name is a success.
    const std::map<std::u16string, std::u16string> newNames = {
        {u"same.txt", u"same.txt"},
        {u"gone.txt", u"gone2.txt"},
        {u"to-sub.txt", u"sub" + sep + u"moved.txt"},
        {u"to-missing.txt", u"missing" + sep + u"x.txt"},
        {u"empty", u""},
    };
    const FileNameList names{u"same.txt", u"gone.txt", u"to-sub.txt", u"to-missing.txt", u"empty"};
    RecordingReport report;
    for (std::int32_t i = 0; i < 5; ++i) {
        const std::u16string& old = names[static_cast<std::size_t>(i)];
        platform::FileRenamer renamer;
        // File numbers are one-based in the reports, hence i + 1 for the zero-based place.
        RenameFile(renamer, folder.FullPath(old), folder.FullPath(newNames.at(old)), i + 1, 5, report);
    }
    // Files 2, 4 and 5 fail and the others keep their own numbers, 1 and 3. An empty new name is a
    // failure that leaves the file where it was.
    EXPECT_EQ(report.events, (std::vector<std::u16string>{
                                 u"progress 1 / 5",
                                 u"failure " + folder.FullPath(u"gone.txt"),
                                 u"progress 3 / 5",
                                 u"failure " + folder.FullPath(u"to-missing.txt"),
                                 u"failure " + folder.FullPath(u"empty"),
                             }));
    EXPECT_EQ(report.descriptions[0], u"没有找到 " + folder.FullPath(u"gone.txt") + u"。");
    EXPECT_EQ(report.descriptions[1], folder.FullPath(u"to-missing.txt") + u" 包含错误的路径。");
    EXPECT_EQ(folder.Read(u"same.txt"), "same");
    EXPECT_EQ(folder.Read(u"sub" + sep + u"moved.txt"), "moved");
    EXPECT_TRUE(folder.Has(u"empty"));
}

TEST(RunBatch, AnEmptyListMakesNoReport) {
    TempFolder folder;
    RecordingReport report;
    RunBatch(folder.FolderPath(), {}, Replace(u"a", u"b"), report);
    // No file means no call at all, not even a progress of 0 / 0.
    EXPECT_TRUE(report.events.empty());
}

// Fails every rename with a chosen cause, for the causes that a temp folder cannot produce.
class FailingRenamer : public platform::FileRenamer {
public:
    explicit FailingRenamer(platform::FileErrorCause cause) : m_cause(cause) {}
    // Ignores both paths and touches no file, so the batch below can use a folder that need not
    // exist.
    platform::RenameResult Rename(const std::u16string&, const std::u16string&) override { return {m_cause, 1}; }

private:
    platform::FileErrorCause m_cause;
};

TEST(RunBatch, DescribesEveryCauseWithTheOldFullPath) {
    using platform::FileErrorCause;
    // The expected path is the folder "/f/" with the name "a" put right behind it; the folder's
    // text has to bring its own separator.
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
        SCOPED_TRACE(static_cast<int>(cause));
        FailingRenamer renamer(cause);
        RecordingReport report;
        RunBatch(u"/f/", {u"a"}, Replace(u"a", u"b"), report, renamer);
        // Comparing the whole list also shows that one failed file gives exactly one description.
        EXPECT_EQ(report.descriptions, std::vector<std::u16string>{text});
    }
}

TEST(DescribeFileError, CutsAt254UnitsWithoutSplittingAPair) {
    using platform::DescribeFileError;
    using platform::FileErrorCause;
    // "拒绝访问 " is 5 units; the path then fills the rest.
    const std::u16string longPath(300, u'p');
    // 5 + 249 = 254 units, so the last 51 of the 300 are dropped, and with them the "。" that ends
    // the full sentence.
    EXPECT_EQ(DescribeFileError(FileErrorCause::accessDenied, longPath), u"拒绝访问 " + std::u16string(249, u'p'));

    std::u16string pairAtCut = std::u16string(248, u'p') + u"\U0001F600" + u"tail";  // pair at units 253-254
    // The 5 units and the 248 letters make 253, so one unit is left and the emoji needs two.
    // Keeping only its first half would leave broken UTF-16, so the whole pair goes and the result
    // is one unit shorter than the limit.
    std::u16string cut = DescribeFileError(FileErrorCause::accessDenied, pairAtCut);
    EXPECT_EQ(cut, u"拒绝访问 " + std::u16string(248, u'p'));
    EXPECT_EQ(cut.size(), 253u);
}

}  // namespace
}  // namespace quillmark
