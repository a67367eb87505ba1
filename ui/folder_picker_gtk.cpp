#include <glib/gi18n.h>
#include <wx/dirdlg.h>
#include <wx/translation.h>

#include <cstring>

#include "ui/folder_picker.h"
#include "ui/folder_picker_gtk.h"
#include "ui/text_convert.h"

namespace quillmark::ui {

wxString FolderPickerTitle() {
    // GTK's own words first, then the toolkit's: the toolkit's default prompt has
    // no translation in its catalogs, but its generic picker's prompt has.
    static const char kGtkTitle[] = "Select a Folder";
    const char* gtk = g_dgettext("gtk30", kGtkTitle);
    if (std::strcmp(gtk, kGtkTitle) != 0) return wxString::FromUTF8(gtk);
    if (const wxString prompt = wxGetTranslation(wxDirSelectorPromptStr); prompt != wxDirSelectorPromptStr) {
        return prompt;
    }
    static const wxString kChoose = "Choose a directory:";
    if (wxString choose = wxGetTranslation(kChoose); choose != kChoose) {
        // A title, not a prompt: without its colon.
        while (choose.EndsWith(L"：") || choose.EndsWith(L":")) choose.RemoveLast();
        return choose.Trim();
    }
    return kGtkTitle;
}

std::u16string PickFolder(wxWindow* owner) {
    wxDirDialog picker(owner, FolderPickerTitle());
    if (picker.ShowModal() != wxID_OK) return {};
    return PathFromPicker(picker.GetPath());
}

}  // namespace quillmark::ui
