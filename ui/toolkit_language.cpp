/*
 * Installs translations for the user's default language, which is set before the standard catalog
 * is looked up for it.
 */
#include "ui/toolkit_language.h"

#include <wx/translation.h>

namespace quillmark::ui {

void LoadToolkitTranslations() {
    auto* translations = new wxTranslations;
    translations->SetLanguage(wxLANGUAGE_DEFAULT);
    translations->AddStdCatalog();
    wxTranslations::Set(translations);  // takes ownership
}

}  // namespace quillmark::ui
