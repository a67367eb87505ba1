#include "ui/folder_picker.h"

#include <windows.h>

#include <objbase.h>
#include <shobjidl.h>

namespace quillmark::ui {
namespace {

// Releases a COM interface when the scope ends.
template <typename Interface>
struct Released {
    Interface* pointer = nullptr;
    ~Released() {
        if (pointer != nullptr) pointer->Release();
    }
};

}  // namespace

// The system's own folder dialog, as it comes: its own title in the user's
// language, the system's starting folder, file-system folders only.
std::u16string PickFolder(wxWindow* owner) {
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    std::u16string picked;
    {
        Released<IFileOpenDialog> dialog;
        Released<IShellItem> item;
        FILEOPENDIALOGOPTIONS options = 0;
        wchar_t* path = nullptr;
        if (SUCCEEDED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&dialog.pointer))) &&
            SUCCEEDED(dialog.pointer->GetOptions(&options)) &&
            SUCCEEDED(dialog.pointer->SetOptions(options | FOS_PICKFOLDERS | FOS_FORCEFILESYSTEM | FOS_NOCHANGEDIR)) &&
            SUCCEEDED(dialog.pointer->Show(owner != nullptr ? static_cast<HWND>(owner->GetHandle()) : nullptr)) &&
            SUCCEEDED(dialog.pointer->GetResult(&item.pointer)) &&
            SUCCEEDED(item.pointer->GetDisplayName(SIGDN_FILESYSPATH, &path))) {
            picked.assign(reinterpret_cast<const char16_t*>(path));
            CoTaskMemFree(path);
        }
    }
    if (SUCCEEDED(com)) CoUninitialize();
    return picked;
}

}  // namespace quillmark::ui
