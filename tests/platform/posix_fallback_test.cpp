// The rename on file systems that refuse the no-replace flag or hard links,
// played on a real temp folder with those refusals put in place.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <cerrno>

#include "platform/file_system.h"
#include "platform/posix/system_calls.h"
#include "tests/support/temp_folder.h"

namespace quillmark::platform {
namespace {

using quillmark::testing::TempFolder;

struct Refusals {
    bool flag = false;        // renameat2 with RENAME_NOREPLACE gives EINVAL (FUSE, NFS)
    bool links = false;       // link gives EPERM (exfat, or another user's file)
    uid_t user = 0;           // what geteuid says
    int flagCalls = 0;
    int linkCalls = 0;
};
Refusals g_refusals;

int FakeRenameat2(int oldFolder, const char* oldPath, int newFolder, const char* newPath, unsigned flags) {
    ++g_refusals.flagCalls;
    if (g_refusals.flag && flags != 0) {
        errno = EINVAL;
        return -1;
    }
    return posix::RealSystemCalls().renameat2(oldFolder, oldPath, newFolder, newPath, flags);
}
int FakeLink(const char* oldPath, const char* newPath) {
    ++g_refusals.linkCalls;
    if (g_refusals.links) {
        errno = EPERM;
        return -1;
    }
    return posix::RealSystemCalls().link(oldPath, newPath);
}
uid_t FakeGeteuid() { return g_refusals.user; }

class RefusingFileSystem : public ::testing::Test {
protected:
    void SetUp() override {
        g_refusals = {};
        m_calls = posix::RealSystemCalls();
        m_calls.renameat2 = FakeRenameat2;
        m_calls.link = FakeLink;
        m_calls.geteuid = FakeGeteuid;
        posix::SetSystemCallsForTesting(&m_calls);
        for (const char16_t* name : {u"a1", u"a2", u"a3"}) m_folder.AddFile(name, "mine");
        m_folder.AddFile(u"b2", "taken");
    }
    void TearDown() override { posix::SetSystemCallsForTesting(nullptr); }

    // Renames a1..a3 to b1..b3 with one renamer, as a pass does.
    std::vector<FileErrorCause> Pass(FileRenamer& renamer) {
        std::vector<FileErrorCause> causes;
        for (const char16_t* digit : {u"1", u"2", u"3"}) {
            causes.push_back(renamer.Rename(m_folder.FullPath(std::u16string(u"a") + digit),
                                            m_folder.FullPath(std::u16string(u"b") + digit)).cause);
        }
        return causes;
    }

    TempFolder m_folder;
    posix::SystemCalls m_calls{};
};

const std::vector<FileErrorCause> kExpected = {FileErrorCause::none, FileErrorCause::accessDenied,
                                               FileErrorCause::none};

TEST_F(RefusingFileSystem, ARefusedFlagFallsBackToLinksOnceForTheWholePass) {
    g_refusals.flag = true;
    FileRenamer renamer;
    EXPECT_EQ(Pass(renamer), kExpected);
    EXPECT_EQ(renamer.method(), FileRenamer::Method::linkThenUnlink);
    EXPECT_EQ(g_refusals.flagCalls, 1) << "the refused flag is not tried again for every file";
    EXPECT_EQ(m_folder.Entries(), (std::vector<std::u16string>{u"a2", u"b1", u"b2", u"b3"}));
    EXPECT_EQ(m_folder.Read(u"b2"), "taken");
}

TEST_F(RefusingFileSystem, NoHardLinksEitherFallsBackToCheckThenRename) {
    g_refusals.flag = true;
    g_refusals.links = true;
    g_refusals.user = 0;  // refused for the owner too: the file system has no hard links
    FileRenamer renamer;
    EXPECT_EQ(Pass(renamer), kExpected);
    EXPECT_EQ(renamer.method(), FileRenamer::Method::checkThenRename);
    EXPECT_EQ(g_refusals.linkCalls, 1);
    EXPECT_EQ(m_folder.Read(u"b2"), "taken");
    EXPECT_EQ(m_folder.Read(u"b1"), "mine");
}

TEST_F(RefusingFileSystem, AnotherUsersFileRefusedALinkKeepsLinksForTheRest) {
    g_refusals.flag = true;
    g_refusals.links = true;
    g_refusals.user = 4242;  // the files belong to someone else: the kernel's link protection
    FileRenamer renamer;
    renamer.ForceMethodForTesting(FileRenamer::Method::linkThenUnlink);
    EXPECT_EQ(Pass(renamer), kExpected);
    EXPECT_EQ(renamer.method(), FileRenamer::Method::linkThenUnlink);
    EXPECT_EQ(g_refusals.linkCalls, 3);
    EXPECT_EQ(m_folder.Read(u"b2"), "taken");
}

TEST_F(RefusingFileSystem, AnInvalidNameDoesNotChangeTheMethod) {
    // vfat says EINVAL of a name it cannot store, with or without the flag.
    m_calls.link = [](const char*, const char*) {
        errno = EINVAL;
        return -1;
    };
    g_refusals.flag = true;
    FileRenamer renamer;
    EXPECT_EQ(renamer.Rename(m_folder.FullPath(u"a1"), m_folder.FullPath(u"bad")).cause, FileErrorCause::badPath);
    EXPECT_EQ(renamer.method(), FileRenamer::Method::noReplaceFlag);
}

}  // namespace
}  // namespace quillmark::platform
#endif
