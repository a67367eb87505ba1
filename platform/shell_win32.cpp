// Opens a web address with the shell's "open" verb, which hands it to the
// user's default browser.
#include "platform/shell.h"

#include <windows.h>

#include <objbase.h>
#include <shellapi.h>

#include <string>

#include "platform/web_address.h"

namespace quillmark::platform {
namespace {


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
