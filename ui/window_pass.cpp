// The window's pass: the sink that shows its outcomes, the lock on the window while
// it runs, its progress and failure boxes, and the journal's notices, with their texts.
#include "ui/quillmark_dlg.h"

#include <exception>
#include <new>

#include "pass/journalled_pass.h"
#include "platform/file_error.h"
#include "platform/file_system.h"
#include "ui/file_error_text.h"
#include "ui/home_page.h"
#include "ui/input_gate.h"
#include "ui/text_convert.h"

namespace ui = quillmark::ui;

namespace {

const wchar_t kStartLabel[] = L"开始执行";
const wchar_t kStopLabel[] = L"停止执行";

// How often the progress text is repainted during a pass.
constexpr auto kRepaintInterval = std::chrono::milliseconds(50);

// What the window says when a pass stops on an error of its own: the renames
// done so far stay done, and the files not reached yet keep their names.
const wchar_t kPassOutOfMemory[] = L"内存不足，执行已中止。已改名的文件保留新名字，其余文件未改动。";
const wchar_t kPassFailed[] = L"发生意外错误，执行已中止。已改名的文件保留新名字，其余文件未改动。";

// What the window says of a file that an undo leaves alone: it is not as the pass
// left it.
const char16_t kChangedSince[] = u"%1 在上次执行后已被改名、删除或改动，未撤销。";
// A pass that a failure of the folder or its disk stopped, with the count of the
// files that were not tried.
const wchar_t kStoppedOnFailure[] =
    L"这个文件夹无法改名（磁盘只读、设备已断开，或没有写入这个文件夹的权限），执行已停止：其余 %d 个文件未尝试改名。";
// A pass that no journal could be started for.
const wchar_t kNotJournalled[] = L"无法写入执行记录（%s），本次执行将无法撤销。";
const wchar_t kJournalIncomplete[] = L"执行记录 %s 未能完整写入，本次执行的一部分将无法撤销。";

// Shows the outcomes of a pass in the window: the count for each file done, a box
// for each file that failed.
class WindowSink : public quillmark::PassSink {
public:
    WindowSink(CQuillmarkDlg& window, const std::u16string& folderPath, const ui::PassRequests& requests,
               std::function<void(const wxString&)> showMessage)
        : m_window(window), m_folderPath(folderPath), m_requests(requests), m_showMessage(std::move(showMessage)) {}
    bool StopWanted() const override { return m_requests.stop; }
    void Stopped(std::int32_t place, std::int32_t count, quillmark::StopReason reason) override {
        // A stop that the user asked for needs no word; one that a failure made
        // says why the other files were not tried, once.
        if (reason == quillmark::StopReason::folderFailed) m_showMessage(wxString::Format(kStoppedOnFailure, count - place));
    }
    void File(std::int32_t place, std::int32_t count, std::string_view oldName, std::string_view,
              quillmark::FileStatus status, quillmark::platform::FileErrorCause cause) override {
        using quillmark::FileStatus;
        if (status == FileStatus::renamed || status == FileStatus::unchanged) {
            m_window.ReportProgress(place + 1, count);
            return;
        }
        const std::u16string path = m_folderPath + quillmark::platform::DecodeName(oldName);
        m_window.ReportFailure(ui::ToWx(status == FileStatus::changed
                                            ? quillmark::platform::FillFileErrorText(kChangedSince, path)
                                            : ui::DescribeFileError(cause, path)));
    }

private:
    CQuillmarkDlg& m_window;
    const std::u16string& m_folderPath;
    const ui::PassRequests& m_requests;
    std::function<void(const wxString&)> m_showMessage;
};

// Marks a pass as running for the life of the object, also when the pass throws.
class PassScope {
public:
    explicit PassScope(bool& running) : m_running(running) { m_running = true; }
    ~PassScope() { m_running = false; }
    PassScope(const PassScope&) = delete;
    PassScope& operator=(const PassScope&) = delete;

private:
    bool& m_running;
};

}  // namespace

quillmark::JournalPlace CQuillmarkDlg::JournalPlaceOfFolder() const {
    // The chosen folder's path ends with its separator, which the place is found without.
    std::u16string folder = m_folderPath;
    if (folder.size() > 1) folder.pop_back();
    return quillmark::FindJournalPlace(folder);
}

void CQuillmarkDlg::OnBnClickedStart() {
    // Never a pass inside a pass: it would list the folder anew under the one running.
    if (m_passRunning) return;
    if (!FolderChosen()) return;
    const wxString label = m_startButton->GetLabel();
    if (label == kStartLabel) {
        const quillmark::RenameParams params = ReadRenameParams();
        const bool closed = RunWindowPass([&](quillmark::PassSink& sink, const quillmark::JournalNotices& notices) {
            // The names as the list has them, the pass journalled as quillmark-cli's
            // passes are, so that either program can take it back.
            // Held for the pass alone: the list is refreshed right after it.
            const std::shared_ptr<const quillmark::FolderListing> listing = m_listing;
            quillmark::RunJournalledPass(JournalPlaceOfFolder(), m_folderPath, listing->files, params,
                                         quillmark::PassProgram::window, sink, notices);
        });
        if (closed) return;
    } else if (label == kStopLabel) {
        EnableRunInputs(true);
        m_startButton->SetLabel(kStartLabel);
    }
    if (!ui::HomePage().empty()) m_services.openWebAddress(ui::HomePage());
}

bool CQuillmarkDlg::RunWindowPass(
    const std::function<void(quillmark::PassSink&, const quillmark::JournalNotices&)>& pass) {
    // The control that had the focus gets it back after the pass, as the
    // dialog manager of Windows gives it back when disabled controls return.
    wxWindow* const focused = FindFocus();
    EnableRunInputs(false);
    m_startButton->SetLabel(kStopLabel);
    RunLocked([&] {
        WindowSink sink(*this, m_folderPath, m_passRequests, [this](const wxString& text) { ShowMessage(text, L"提示"); });
        pass(sink, PassNotices());
    });
    RestoreFocus(focused);
    return CloseAfterPass();
}

bool CQuillmarkDlg::CloseAfterPass() {
    if (!m_passRequests.close) return false;
    m_passRequests = {};
    Close();
    return true;
}

quillmark::JournalNotices CQuillmarkDlg::PassNotices() {
    // Said once, before the first rename; the pass runs all the same.
    // A state folder that is not the user's own is also a journal that cannot be
    // started: the box that follows says it, once.
    return {nullptr,
            [this](const std::u16string& shelfFolder) {
                ShowMessage(wxString::Format(kNotJournalled, ui::ToWx(shelfFolder)), L"提示");
            },
            [this](const std::u16string& journalPath) {
                ShowMessage(wxString::Format(kJournalIncomplete, ui::ToWx(journalPath)), L"提示");
            }};
}

void CQuillmarkDlg::RunLocked(const std::function<void()>& renames) {
    // From here until the input that waited during the pass has been dropped.
    PassScope running(m_passRunning);
    m_passRequests = {};
    // Show the locked window before the pass; input that waits already is
    // dropped, as is everything the user does until the pass is over, but for a
    // stop (the stop button, Esc, the close box), which ends the pass between two files.
    ui::RepaintDroppingInput();
    m_lastRepaint = std::chrono::steady_clock::now();
    m_shownProgress = {0, 0};
    const wchar_t* failure = nullptr;
    try {
        renames();
    } catch (const std::bad_alloc&) {
        failure = kPassOutOfMemory;
    } catch (const std::exception&) {
        failure = kPassFailed;
    }
    if (failure != nullptr) {
        ShowProgress();
        ShowMessage(failure, L"错误提示");
    }
    EndRun();
    ui::RepaintDroppingInput();
}

void CQuillmarkDlg::RestoreFocus(wxWindow* focused) {
    if (focused != nullptr && focused->GetParent() == this && focused->IsEnabled()) {
        focused->SetFocus();
    } else {
        m_startButton->SetFocus();
    }
}

void CQuillmarkDlg::EndRun() {
    RefreshFileList();
    EnableRunInputs(true);
    m_startButton->SetLabel(kStartLabel);
    m_progressText->SetLabel(wxString());
}

void CQuillmarkDlg::ReportProgress(std::int32_t fileNumber, std::int32_t fileCount) {
    // The pass runs inside the click, so the text is only seen when the window is
    // repainted: write it then, at most every kRepaintInterval and for the last file.
    // Re-laying out the label for each of a hundred thousand files would cost more
    // than the renames themselves.
    m_shownProgress = {fileNumber, fileCount};
    const auto now = std::chrono::steady_clock::now();
    if (now - m_lastRepaint < kRepaintInterval && fileNumber != fileCount) return;
    ShowProgress();
    ui::RepaintDroppingInput(*this, *m_startButton, m_passRequests);
    m_lastRepaint = now;
}

void CQuillmarkDlg::ShowProgress() {
    if (m_shownProgress.first == 0) return;
    m_progressText->SetLabel(wxString::Format(L"%d / %d", m_shownProgress.first, m_shownProgress.second));
}

void CQuillmarkDlg::ReportFailure(const wxString& description) {
    // The box shows over the count of the last renamed file; clicks made during
    // the pass must not land in it.
    ShowProgress();
    ui::RepaintDroppingInput(*this, *m_startButton, m_passRequests);
    ShowMessage(description, L"错误提示");
    m_lastRepaint = std::chrono::steady_clock::now();
}
