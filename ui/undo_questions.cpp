// The undo of the last pass in the window: whether the chosen folder has one, the
// boxes that refuse it, and the question asked before it runs, with their texts.
#include "ui/quillmark_dlg.h"

#include <wx/msgdlg.h>

#include "pass/journal.h"
#include "pass/journalled_pass.h"
#include "pass/undo.h"
#include "ui/control_ids.h"
#include "ui/text_convert.h"

namespace ui = quillmark::ui;

namespace {

const wchar_t kUndoCaption[] = L"撤销上次执行";

// The shelf keeps passes for whole days, as the refusal for a folder without a pass
// tells the user.
constexpr std::int64_t kMicrosecondsPerDay = std::int64_t{24} * 3600 * 1'000'000;
static_assert(quillmark::JournalShelf::kKeptForMicroseconds % kMicrosecondsPerDay == 0);

// The mode of a journalled pass, as the window names it.
wxString ModeName(const std::vector<std::string>& command) {
    const std::string word = command.empty() ? std::string() : command.front();
    if (word == "delete") return L"删除";
    if (word == "insert") return L"插入";
    if (word == "replace") return L"替换";
    if (word == "sequence") return L"序号";
    if (word == "undo") return L"撤销";
    return wxString::FromUTF8(word);
}

// Why the last pass at place cannot be undone; empty when it can.
wxString RefusalText(const quillmark::LastPass& last, const quillmark::JournalPlace& place) {
    using quillmark::JournalShelf;
    switch (last.refusal) {
        case quillmark::UndoRefusal::none: break;
        case quillmark::UndoRefusal::noPass:
            return wxString::Format(L"这个文件夹没有可以撤销的执行：最近 %d 天内每个文件夹的最后 %d 次执行可以撤销。",
                                    static_cast<int>(JournalShelf::kKeptForMicroseconds / kMicrosecondsPerDay),
                                    static_cast<int>(JournalShelf::kPassesPerFolder));
        case quillmark::UndoRefusal::running: return L"这个文件夹的上次执行仍在进行，请等它结束后再撤销。";
        case quillmark::UndoRefusal::busy: return L"这个文件夹的上次执行正在被另一处撤销。";
        case quillmark::UndoRefusal::unreadable:
            return wxString::Format(L"无法读取执行记录 %s，未改动任何文件。", ui::ToWx(last.kept.path));
        case quillmark::UndoRefusal::damaged:
            return wxString::Format(L"执行记录 %s 的第 %d 行已损坏，未改动任何文件。", ui::ToWx(last.kept.path),
                                    static_cast<int>(last.damagedLine));
        case quillmark::UndoRefusal::stateFolder:
            return wxString::Format(L"存放执行记录的文件夹 %s 不是只属于当前用户的文件夹，未改动任何文件。",
                                    ui::ToWx(place.shelf.folder()));
        case quillmark::UndoRefusal::laterUnjournalled:
            return L"这个文件夹此后的一次执行未能写下执行记录，因此不撤销之前的执行：其中的文件可能已再次改名。"
                   L"未改动任何文件。";
        case quillmark::UndoRefusal::otherFolder:
            return L"这个文件夹已不是上次执行所在的文件夹：它此后被移动或替换了。未改动任何文件。";
    }
    return {};
}

// What the window asks before it takes the last pass back: when the pass ran, its
// mode, and what the undo does and leaves.
wxString UndoQuestion(const quillmark::LastPass& last) {
    const quillmark::JournalHeader& header = last.reading.journal.header;
    const std::int32_t back = quillmark::FilesToTakeBack(last.plan);
    const auto changed = static_cast<std::int32_t>(last.plan.renames.size()) - back;
    wxString question = wxString::Format(L"撤销 %s 的“%s”执行：%d 个文件将改回原来的名字。", wxString::FromUTF8(quillmark::LocalTime(header.started)),
                                         ModeName(header.command), back);
    if (changed > 0) question += wxString::Format(L"\n另有 %d 个文件在执行后已被改动，将保持原样。", changed);
    if (last.reading.state == quillmark::JournalState::cutShort) question += L"\n那次执行未正常结束，只撤销记录下的改名。";
    question += L"\n\n要撤销吗？";
    return question;
}

}  // namespace

bool CQuillmarkDlg::UndoAvailable() const {
    if (m_folderPath.empty()) return false;
    const quillmark::JournalPlace place = JournalPlaceOfFolder();
    return !place.folder.empty() && place.shelf.known() && !place.shelf.PassesIn(place.folder).empty();
}

void CQuillmarkDlg::UpdateUndoCommand() {
    // The context menu asks when it opens; the system menu is kept up to date here,
    // and a pass of another program in between is told of when the command is chosen.
    if (m_systemMenu != nullptr) m_systemMenu->Enable(IDM_UNDO_PASS, UndoAvailable());
}

void CQuillmarkDlg::OnUndoLastPass() {
    if (m_passRunning) return;
    if (!FolderChosen()) return;
    const quillmark::JournalPlace place = JournalPlaceOfFolder();
    quillmark::LastPass last;
    if (!place.folder.empty() && place.shelf.known()) OpenLastPass(place, m_folderPath, true, last);
    if (last.refusal != quillmark::UndoRefusal::none) {
        ShowMessage(RefusalText(last, place), kUndoCaption);
        // No pass is kept: the system menu's command is greyed from now on.
        if (last.refusal == quillmark::UndoRefusal::noPass) UpdateUndoCommand();
        return;
    }
    wxMessageDialog confirm(this, UndoQuestion(last), kUndoCaption, wxYES_NO | wxNO_DEFAULT | wxICON_NONE);
    if (confirm.ShowModal() != wxID_YES) return;

    RunWindowPass([&](quillmark::PassSink& sink, const quillmark::JournalNotices& notices) {
        quillmark::RunJournalledUndo(place, m_folderPath, last, quillmark::PassProgram::window, sink, notices);
    });
}
