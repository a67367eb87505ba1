/*
 * Turns the command line into a StartRequest and tells the user when a start cannot go ahead as
 * asked. The process entry stores the arguments with SetStartArguments before the application's
 * start-up code reads them back and passes them to ReadStartArguments. A folder that parses is
 * checked against the disk only later, in ChooseStartFolder, once the window exists.
 */
#include "app/start_arguments.h"

#include <wx/msgdlg.h>

#include <cstdio>

#include "platform/user_paths.h"
#include "ui/quillmark_dlg.h"
#include "ui/text_convert.h"

namespace quillmark::app {
namespace {

const wchar_t kUsage[] = L"用法：quillmark [文件夹]";
const wchar_t kCaption[] = L"Quillmark";

std::vector<std::u16string>& Arguments() {
    static std::vector<std::u16string> arguments;
    return arguments;
}

// A lone "-" is too short to be an option, so it is read as a folder name.
bool IsOption(std::u16string_view argument) { return argument.size() > 1 && argument.front() == u'-'; }

StartRequest UsageError(const wxString& reason) {
    return {StartAction::usageError, {}, reason + L"\n" + kUsage};
}

bool Write(std::FILE* stream, const wxString& text) {
    const wxString line = text + L"\n";
    const wxScopedCharBuffer bytes = line.utf8_str();
    // The flush brings out errors that buffering would hide; ShowHelp relies on this result to
    // fall back to a box.
    return std::fputs(bytes.data(), stream) >= 0 && std::fflush(stream) == 0;
}

}  // namespace

StartRequest ReadStartArguments(const std::vector<std::u16string>& arguments) {
    StartRequest request;
    bool options = true;
    // The first help option or error decides and the rest goes unread: "-- -a" gives the folder
    // "-a", while "a b" fails at "b".
    for (const std::u16string& argument : arguments) {
        if (options && argument == u"--") {
            options = false;
        } else if (options && (argument == u"--help" || argument == u"-h")) {
            return {StartAction::showHelp, {},
                    wxString(kUsage) + L"\n打开 Quillmark 窗口；给出文件夹时，窗口打开时即已选中该文件夹。"};
        } else if (options && IsOption(argument)) {
            // An empty folder in the request means none was given, so an empty argument has to be
            // refused here rather than stored.
            return UsageError(L"未知的选项“" + ui::ToWx(argument) + L"”。");
        } else if (!request.folder.empty() || argument.empty()) {
            return UsageError(argument.empty() ? L"文件夹不能为空。" : L"只能给出一个文件夹。");
        } else {
            request.folder = argument;
        }
    }
    return request;
}

void SetStartArguments(std::vector<std::u16string> arguments) { Arguments() = std::move(arguments); }
const std::vector<std::u16string>& StartArguments() { return Arguments(); }

void ChooseStartFolder(CQuillmarkDlg& window, std::u16string_view given) {
    if (given.empty()) return;
    const std::u16string full = platform::FullPathFrom(given);
    if (!full.empty() && platform::CanListFolder(full)) {
        window.ChooseFolder(full);
        return;
    }
    // Shown over the window once it is up, as the window's other boxes are.
    const wxString text = ui::CannotOpenFolderText(full.empty() ? given : std::u16string_view(full));
    // The box runs from the event loop after this function has returned, so the text is captured
    // by value.
    window.CallAfter([&window, text] {
        wxMessageDialog box(&window, text, L"提示", wxOK | wxICON_NONE);
        box.ShowModal();
    });
}

void ReportUsageError(const wxString& message) {
    Write(stderr, message);
    wxMessageDialog box(nullptr, message, kCaption, wxOK | wxICON_NONE);
    box.ShowModal();
}

void ReportNoWindow() { Write(stderr, L"Quillmark 无法创建它的窗口：没有可用的图形显示。"); }

void ReportNoInputSeat() {
    Write(stderr, L"Quillmark 无法打开它的窗口：这个图形会话没有输入座席（键盘、鼠标或触摸屏都无从接入）。");
}

void ShowHelp(const wxString& help) {
    if (Write(stdout, help)) return;
    wxMessageDialog box(nullptr, help, kCaption, wxOK | wxICON_NONE);
    box.ShowModal();
}

}  // namespace quillmark::app
