// Writes pictures of the main window when QUILLMARK_SCREENSHOT_DIR names a folder
// (scripts/screenshot does); otherwise skipped.
#include <cstdlib>

#include "tests/ui/ui_test_support.h"

namespace quillmark::testing {
namespace {

void Capture(wxWindow* window, const wxString& file) { EXPECT_FALSE(CaptureWindow(window, file).empty()) << Utf8(file); }

using Screenshot = MainWindowTest;

TEST_F(Screenshot, MainWindowAtStartAndWithAFolder) {
    const char* folderForPictures = std::getenv("QUILLMARK_SCREENSHOT_DIR");
    if (folderForPictures == nullptr) GTEST_SKIP() << "QUILLMARK_SCREENSHOT_DIR is not set";
    const wxString dir = wxString::FromUTF8(folderForPictures);
    Capture(m_dialog, dir + "/main-window");

    TempFolder folder;
    for (const char16_t* name : {u"IMG_0001.jpg", u"IMG_0002.jpg", u"报告 2024.docx", u"notes.txt", u".hidden"}) {
        folder.AddFile(name);
    }
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_REPLACE);
    Type(IDC_REPLACE_FIND, L"IMG_");
    Type(IDC_REPLACE_WITH, L"照片_");
    Capture(m_dialog, dir + "/main-window-folder");
    // The preview open, in the window's own area beside the boxes that drive it.
    m_dialog->OnPreview();
    PumpUntil([this] { return m_dialog->preview()->ready(); }, 10000);
    Capture(m_dialog, dir + "/main-window-preview");
}

}  // namespace
}  // namespace quillmark::testing
