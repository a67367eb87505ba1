// The messages through the system's gettext, from the catalog beside the program
// (<prefix>/bin/../share/locale, which also finds the build tree's copy) or from
// the folder the build was configured to install to.
#include <libintl.h>

#include <clocale>
#include <filesystem>
#include <string>

#include "cli/language.h"

namespace quillmark::cli {
namespace {

constexpr const char kDomain[] = "quillmark-cli";

std::string CatalogFolder() {
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error) {
        const std::filesystem::path folder = program.parent_path().parent_path() / "share" / "locale";
        if (std::filesystem::exists(folder / "zh" / "LC_MESSAGES" / (std::string(kDomain) + ".mo"), error)) {
            return folder.string();
        }
    }
    return QUILLMARK_INSTALL_LOCALEDIR;
}

}  // namespace

void UseUserLanguage() {
    std::setlocale(LC_ALL, "");
    bindtextdomain(kDomain, CatalogFolder().c_str());
    // The output is written as UTF-8 bytes whatever the locale's own codeset.
    bind_textdomain_codeset(kDomain, "UTF-8");
}

const char* Tr(const char* english) { return dgettext(kDomain, english); }

const char* TrPlural(const char* singular, const char* plural, unsigned long count) {
    return dngettext(kDomain, singular, plural, count);
}

}  // namespace quillmark::cli
