#include "ui/home_page.h"

#include "platform/file_system.h"
#include "platform/user_paths.h"
#include "platform/web_address.h"
#include "quillmark_version.h"
#include "ui/text_convert.h"

namespace quillmark::ui {
namespace {

// The installed page, looked for where an install puts it and where the build
// tree has it (<build>/share/quillmark, beside <build>/app).
std::u16string InstalledHomePage() {
    const std::u16string program = platform::ProgramFolder();
    if (program.empty()) return {};
    const std::u16string separator(platform::kFolderSeparator);
    for (const std::u16string& candidate :
         {program + separator + kHomePageFile,
          program + separator + u".." + separator + u"share" + separator + u"quillmark" + separator + kHomePageFile}) {
        const std::u16string full = platform::FullPathFrom(candidate);
        if (!full.empty() && platform::EntryExists(full) && !platform::IsDirectory(full)) {
            return platform::FileAddressOf(full);
        }
    }
    return {};
}

}  // namespace

const std::u16string& HomePage() {
    static const std::u16string page = [] {
        const std::u16string setting = QUILLMARK_HOME_PAGE;
        return setting.empty() ? InstalledHomePage() : setting;
    }();
    return page;
}

std::u16string HomePageHost() {
    // The build takes nothing but http(s)://host for a web address; empty is the page on disk.
    std::u16string_view page = QUILLMARK_HOME_PAGE;
    if (page.empty()) return {};
    if (auto scheme = page.find(u"://"); scheme != std::u16string_view::npos) page.remove_prefix(scheme + 3);
    return std::u16string(page.substr(0, page.find(u'/')));
}

wxString MainWindowCaption() {
    const std::u16string host = HomePageHost();
    // The page on disk has no host to name.
    if (host.empty()) return L"Quillmark - Brightfold出品";
    return wxString(L"Quillmark - Brightfold出品(") + ToWx(host) + L")";
}

wxString MakerInformation() {
    wxString text = L"作者：Brightfold 开发组\n出品：Brightfold\n版本：1.0";
    if (!HomePage().empty()) text += wxString(L"\nBrightfold：") + ToWx(HomePage());
    // A contact number is the packager's to give; none is made up.
    const std::u16string contact = QUILLMARK_CONTACT_QQ;
    if (!contact.empty()) text += wxString(L"\nQQ：") + ToWx(contact);
    text += L"\n\n特别提示：欢迎看看 Brightfold 的主页。本程序只会在浏览器中打开 Brightfold 的主页。";
    return text;
}

}  // namespace quillmark::ui
