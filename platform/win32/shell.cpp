// Opens a web address with the shell's "open" verb, which hands it to the
// user's default browser.
#include "platform/shell.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <string>

namespace quillmark::platform {
namespace {

// The shell opens whatever it is given: a program, a document, a folder. Only
// an http or https address goes to it, so that a changed address can never make
// it start a program.
bool IsWebAddress(std::u16string_view address) {
    if (address.find(u'\0') != std::u16string_view::npos) return false;
    for (std::u16string_view scheme : {std::u16string_view(u"http://"), std::u16string_view(u"https://")}) {
        if (address.size() <= scheme.size()) continue;
        bool same = true;
        for (std::size_t i = 0; i < scheme.size() && same; ++i) {
            char16_t unit = address[i];
            if (unit >= u'A' && unit <= u'Z') unit = static_cast<char16_t>(unit - u'A' + u'a');
            same = unit == scheme[i];
        }
        if (same) return true;
    }
    return false;
}

}  // namespace

bool OpenWebAddress(std::u16string_view address) {
    if (!IsWebAddress(address)) return false;
    const std::wstring wide(address.begin(), address.end());
    // Shell extensions that an "open" may reach can be COM objects; the shell
    // asks for COM on the calling thread. A thread that already chose another
    // apartment keeps it.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    HINSTANCE result = ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    if (SUCCEEDED(com)) CoUninitialize();
    // Values above 32 mean success.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

}  // namespace quillmark::platform
