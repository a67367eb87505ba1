// Writes pictures of the main window when QUILLMARK_SCREENSHOT_DIR names a folder
// (scripts/screenshot does); otherwise skipped.
#include <gtk/gtk.h>

#include <cstdlib>

#include "tests/ui/ui_test_support.h"

namespace quillmark::testing {
namespace {

void Capture(wxWindow* window, const wxString& file) {
    window->Raise();
    Pump(300);
    window->Update();
    // The picture is read back from the display, as a screenshot tool would.
    const wxRect rect = window->GetScreenRect();
    GdkPixbuf* picture = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), rect.x, rect.y, rect.width, rect.height);
    ASSERT_NE(picture, nullptr);
    GError* error = nullptr;
    EXPECT_TRUE(gdk_pixbuf_save(picture, file.utf8_str(), "png", &error, nullptr)) << Utf8(file);
    if (error != nullptr) g_error_free(error);
    g_object_unref(picture);
}

using Screenshot = MainWindowTest;

TEST_F(Screenshot, MainWindowAtStartAndWithAFolder) {
    const char* folderForPictures = std::getenv("QUILLMARK_SCREENSHOT_DIR");
    if (folderForPictures == nullptr) GTEST_SKIP() << "QUILLMARK_SCREENSHOT_DIR is not set";
    const wxString dir = wxString::FromUTF8(folderForPictures);
    Capture(m_dialog, dir + "/main-window.png");

    TempFolder folder;
    for (const char16_t* name : {u"IMG_0001.jpg", u"IMG_0002.jpg", u"报告 2024.docx", u"notes.txt", u".hidden"}) {
        folder.AddFile(name);
    }
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_REPLACE);
    Type(IDC_REPLACE_FIND, L"IMG_");
    Type(IDC_REPLACE_WITH, L"照片_");
    Capture(m_dialog, dir + "/main-window-folder.png");
}

}  // namespace
}  // namespace quillmark::testing
