#include "ui/folder_picker.h"

#include <wx/dirdlg.h>

#include "ui/text_convert.h"

namespace quillmark::ui {

// The toolkit's own prompt is the picker's title here, in the user's language
// where the toolkit's translations are installed.
std::u16string PickFolder(wxWindow* owner) {
    wxDirDialog picker(owner);
    if (picker.ShowModal() != wxID_OK) return {};
    return PathFromPicker(picker.GetPath());
}

}  // namespace quillmark::ui
