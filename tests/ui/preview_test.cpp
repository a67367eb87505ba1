// The preview window: the library's preview of the main window's pass, beside it,
// following every change, and agreeing with the real pass file for file.
#include <wx/modalhook.h>

#include <algorithm>
#include <set>

#include "tests/ui/ui_test_support.h"
#include "ui/preview_window.h"

namespace quillmark::testing {
namespace {

// Answers every message box with OK and counts them: the failure boxes of a pass
// whose order of files the folder decides.
class CountMessageBoxes : public wxModalDialogHook {
public:
    CountMessageBoxes() { Register(); }
    ~CountMessageBoxes() override { Unregister(); }
    int boxes = 0;

protected:
    int Enter(wxDialog* dialog) override {
        EXPECT_TRUE(wxDynamicCast(dialog, wxMessageDialog) != nullptr);
        ++boxes;
        return wxID_OK;
    }
    void Exit(wxDialog*) override {}
};

class Preview : public MainWindowTest {
protected:
    void SetUp() override {
#if !defined(_WIN32)
        setenv("XDG_STATE_HOME", m_state.path().c_str(), 1);
#endif
        MainWindowTest::SetUp();
    }
    void TearDown() override {
        MainWindowTest::TearDown();
#if !defined(_WIN32)
        unsetenv("XDG_STATE_HOME");
#endif
    }
    ui::PreviewWindow* Open() {
        wxCommandEvent choose(wxEVT_MENU, IDM_PREVIEW);
        m_dialog->ProcessWindowEvent(choose);
        ui::PreviewWindow* preview = m_dialog->preview();
        EXPECT_NE(preview, nullptr);
        return preview;
    }
    bool WaitFor(ui::PreviewWindow* preview) {
        return PumpUntil([preview] { return preview->ready(); }, 10000);
    }
    // Types as a user does: the box tells the window of each change.
    void TypeLive(int id, const wxString& text) { static_cast<wxTextCtrl*>(Control(id))->SetValue(text); }
    std::vector<std::string> Rows(ui::PreviewWindow* preview) {
        std::vector<std::string> rows;
        for (std::size_t i = 0; i < preview->RowCount(); ++i) {
            rows.push_back(Utf8(preview->RowText(i, 0) + L" | " + preview->RowText(i, 1) + L" | " +
                                preview->RowText(i, 2)));
        }
        return rows;
    }

    TempFolder m_state;
};

TEST_F(Preview, ItsRowsAreTheOutcomesOfTheRealPass) {
    struct Row {
        const char* label;
        int radio;
        std::vector<std::pair<int, const wchar_t*>> inputs;
        std::vector<std::u16string> files;
    };
    const std::vector<Row> rows = {
        // a2 clashes with b2, which stays as it is; keep stays too.
        {"clash and unchanged", IDC_MODE_REPLACE, {{IDC_REPLACE_FIND, L"a"}, {IDC_REPLACE_WITH, L"b"}},
         {u"a1", u"a2", u"b2", u"keep", u"ab"}},
        // Each new name is the old name of another file: whether it is free yet
        // depends on the order of the pass.
        {"chain", IDC_MODE_INSERT, {{IDC_INSERT_TEXT, L"z"}, {IDC_INSERT_POSITION, L"1"}},
         {u"a", u"za", u"zza", u"zzza"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TempFolder folder;
        for (const auto& name : row.files) folder.AddFile(name);
        ChooseFolder(folder);
        ChooseMode(row.radio);
        for (const auto& [id, text] : row.inputs) Type(id, text);
        ui::PreviewWindow* preview = Open();
        ASSERT_TRUE(WaitFor(preview));

        // What the preview foresees: each file under its new name, or its old one.
        std::set<std::string> foreseen;
        int failures = 0;
        for (std::size_t i = 0; i < preview->RowCount(); ++i) {
            const wxString outcome = preview->RowText(i, 2);
            const bool renamed = outcome == L"改名";
            failures += !renamed && outcome != L"不变";
            foreseen.insert(Utf8(preview->RowText(i, renamed ? 1 : 0)));
        }
        EXPECT_EQ(preview->RowCount(), row.files.size());

        CountMessageBoxes boxes;
        Click(IDOK);
        std::set<std::string> found;
        for (const auto& name : folder.Entries()) found.insert(Utf8(ui::ToWx(name)));
        EXPECT_EQ(found, foreseen);
        EXPECT_EQ(boxes.boxes, failures);
        // The pass refreshes the preview: now every name is as it stands.
        ASSERT_TRUE(WaitFor(preview));
        EXPECT_EQ(preview->RowCount(), row.files.size());
    }
}

TEST_F(Preview, FollowsTypingTheModeAndTheFolderAndSaysWhyAFileWouldFail) {
    TempFolder folder;
    folder.AddFile(u"IMG_1.jpg");
    folder.AddFile(u"照片_1.jpg");
    ChooseFolder(folder);
    ChooseMode(IDC_MODE_REPLACE);
    ui::PreviewWindow* preview = Open();
    ASSERT_TRUE(WaitFor(preview));
    EXPECT_EQ(Utf8(preview->CountsText()), "共 2 个文件：将改名 0 个，名字不变 2 个，预计失败 0 个");

    TypeLive(IDC_REPLACE_FIND, L"IMG_");
    TypeLive(IDC_REPLACE_WITH, L"照片_");
    ASSERT_TRUE(WaitFor(preview));
    EXPECT_EQ(Utf8(preview->CountsText()), "共 2 个文件：将改名 0 个，名字不变 1 个，预计失败 1 个");
    std::vector<std::string> rows = Rows(preview);
    std::sort(rows.begin(), rows.end());
    // The cause in the failure box's own words.
    const std::string path = Utf8(ui::ToWx(folder.FullPath(u"IMG_1.jpg")));
    EXPECT_EQ(rows, (std::vector<std::string>{"IMG_1.jpg | 照片_1.jpg | 拒绝访问 " + path + "。",
                                              "照片_1.jpg | 照片_1.jpg | 不变"}));

    TypeLive(IDC_REPLACE_WITH, L"PIC_");
    ASSERT_TRUE(WaitFor(preview));
    EXPECT_EQ(Utf8(preview->CountsText()), "共 2 个文件：将改名 1 个，名字不变 1 个，预计失败 0 个");

    ChooseMode(IDC_MODE_DELETE);
    TypeLive(IDC_DELETE_TEXT, L"_1");
    ASSERT_TRUE(WaitFor(preview));
    EXPECT_EQ(Utf8(preview->CountsText()), "共 2 个文件：将改名 2 个，名字不变 0 个，预计失败 0 个");

    TempFolder other;
    ChooseFolder(other);
    ASSERT_TRUE(WaitFor(preview));
    EXPECT_EQ(Utf8(preview->CountsText()), "共 0 个文件：将改名 0 个，名字不变 0 个，预计失败 0 个");
    EXPECT_EQ(folder.Entries(), (std::vector<std::u16string>{u"IMG_1.jpg", u"照片_1.jpg"})) << "a preview renames nothing";
}

}  // namespace
}  // namespace quillmark::testing
