/*
 * Runs real renames in temporary folders and checks both what is reported and what the folder
 * holds afterwards. Files are handled in list order, and each outcome reaches a RecordingSink,
 * which keeps it as text so that a whole pass compares as one list. One test feeds pairs of old
 * and new names to RenameBatches directly, to reach new names chosen freely for each file.
 */
#include "pass/pass.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/temp_folder.h"

namespace quillmark {
namespace {

using testing::TempFolder;

// Records the outcomes of a pass in order, as text: the progress the window shows
// for a file done, and the name and cause of a file that failed.
class RecordingSink : public PassSink {
public:
    // A cause is kept for failures only, so causes[i] belongs to the i-th failure and not to the
    // i-th event. An unchanged name counts as progress, just like a renamed one.
    void File(std::int32_t place, std::int32_t count, std::string_view oldName, std::string_view,
              FileStatus status, platform::FileErrorCause cause) override {
        if (status == FileStatus::failed) {
            events.push_back(u"failure " + platform::DecodeName(oldName));
            causes.push_back(cause);
        } else {
            // Places count from 0: place 0 of 3 is shown as "1 / 3".
            events.push_back(u"progress " + ToU16(place + 1) + u" / " + ToU16(count));
        }
    }
    std::vector<std::u16string> events;
    std::vector<platform::FileErrorCause> causes;

private:
    // Widening char by char is enough here, as the digits and a minus sign are ASCII.
    static std::u16string ToU16(std::int32_t n) {
        std::string s = std::to_string(n);
        return std::u16string(s.begin(), s.end());
    }
};

PassNames Names(std::initializer_list<std::u16string_view> names) {
    PassNames list;
    for (const std::u16string_view name : names) list.Add(platform::EncodeName(name));
    return list;
}

RenameParams Replace(std::u16string find, std::u16string put) {
    RenameParams params;
    params.mode = RenameMode::Replace;
    params.findText = std::move(find);
    params.replaceText = std::move(put);
    return params;
}

TEST(RunPass, ReportsProgressByPlaceAndGoesOnAfterAFailure) {
    TempFolder folder;
    folder.AddFile(u"a1", "first");
    folder.AddFile(u"a2", "second");
    folder.AddFile(u"a3", "third");
    folder.AddFile(u"b2", "keep me");  // the second file's new name exists

    RecordingSink report;
    const PassCounts counts = RunPass(folder.FolderPath(), Names({u"a1", u"a2", u"a3"}), Replace(u"a", u"b"), report);

    // The failed file keeps its place in the count: a2 is the second of three, so a3 is reported
    // as "3 / 3" although only two files were renamed.
    EXPECT_EQ(report.events, (std::vector<std::u16string>{u"progress 1 / 3", u"failure a2", u"progress 3 / 3"}));
    EXPECT_EQ(report.causes, std::vector<platform::FileErrorCause>{platform::FileErrorCause::accessDenied});
    EXPECT_EQ(counts.renamed, 2);
    EXPECT_EQ(counts.failed, 1);
    EXPECT_FALSE(counts.stopped);
    EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"a2", u"b1", u"b2", u"b3"}));
    EXPECT_EQ(folder.Read(u"b2"), "keep me");  // an existing target is never touched
    EXPECT_EQ(folder.Read(u"a2"), "second");
}

TEST(RunPass, SequenceClashesWithALaterFileOfTheList) {
    TempFolder folder;
    folder.AddFile(u"b.txt", "b");
    folder.AddFile(u"photo1.jpg", "photo");

    RenameParams params;
    params.mode = RenameMode::Sequence;
    params.baseText = u"photo";
    params.startNumber = 1;
    params.extension = u"jpg";
    // The number follows the place in the list, and a failure uses it up. b.txt is due photo1.jpg,
    // which the second file still holds, so it fails; that file then gets number 2 and becomes
    // photo2.jpg.
    RecordingSink report;
    RunPass(folder.FolderPath(), Names({u"b.txt", u"photo1.jpg"}), params, report);

    EXPECT_EQ(report.events, (std::vector<std::u16string>{u"failure b.txt", u"progress 2 / 2"}));
    EXPECT_EQ(folder.Read(u"b.txt"), "b");
    EXPECT_EQ(folder.Read(u"photo2.jpg"), "photo");
}

TEST(RunPass, EdgeCasesOfTheNewName) {
    TempFolder folder;
    folder.AddFile(u"same.txt", "same");
    folder.AddFile(u"gone.txt");
    folder.AddFile(u"to-sub.txt", "moved");
    folder.AddFile(u"to-missing.txt");
    folder.AddFile(u"empty");
    folder.AddFolder(u"sub");
    std::filesystem::remove(folder.path() / "gone.txt");  // deleted after the listing

    const std::u16string sep(platform::kFolderSeparator);
    const std::map<std::u16string, std::u16string> newNames = {
        {u"same.txt", u"same.txt"},
        {u"gone.txt", u"gone2.txt"},
        {u"to-sub.txt", u"sub" + sep + u"moved.txt"},
        {u"to-missing.txt", u"missing" + sep + u"x.txt"},
        {u"empty", u""},
    };
    // The map sorts its keys, so the order of the pass is set by this list, and the places in the
    // expected events follow it.
    const std::vector<std::u16string> names{u"same.txt", u"gone.txt", u"to-sub.txt", u"to-missing.txt", u"empty"};
    RecordingSink report;
    // The 5 is the total shown in each progress line and must match the number of files added
    // below.
    RenameBatches batches(folder.FolderPath(), 5, report, nullptr);
    for (const std::u16string& old : names) {
        batches.Add({platform::EncodeName(old), platform::EncodeName(newNames.at(old))});
    }
    // Finish has to come before the events are read, since it closes the last batch.
    batches.Finish();
    EXPECT_EQ(report.events, (std::vector<std::u16string>{
                                 u"progress 1 / 5",
                                 u"failure gone.txt",
                                 u"progress 3 / 5",
                                 u"failure to-missing.txt",
                                 u"failure empty",
                             }));
    using platform::FileErrorCause;
    // The first failure is gone.txt, the second to-missing.txt: a missing source and a missing
    // target folder give different causes.
    EXPECT_EQ(report.causes[0], FileErrorCause::fileNotFound);
    EXPECT_EQ(report.causes[1], FileErrorCause::badPath);
    EXPECT_EQ(folder.Read(u"same.txt"), "same");
    EXPECT_EQ(folder.Read(u"sub" + sep + u"moved.txt"), "moved");
    // An empty new name is a failure that leaves the file under its old name.
    EXPECT_TRUE(folder.Has(u"empty"));
}

TEST(RunPass, AnEmptyListMakesNoReport) {
    TempFolder folder;
    RecordingSink report;
    RunPass(folder.FolderPath(), PassNames(), Replace(u"a", u"b"), report);
    // With no files the sink is never called, so there is no "0 / 0" line either.
    EXPECT_TRUE(report.events.empty());
}

}  // namespace
}  // namespace quillmark
