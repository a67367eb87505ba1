// The toolkit's own texts (stock buttons, the folder picker's prompt) in the
// user's language.
#pragma once

namespace quillmark::ui {

// Loads the toolkit's translations for the user's language, where they are
// installed; the toolkit's English texts stay where they are not.
void LoadToolkitTranslations();

}  // namespace quillmark::ui
