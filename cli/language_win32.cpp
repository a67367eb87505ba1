// Windows has no gettext: a user whose Windows speaks Chinese gets the Chinese
// catalog that the build put into the program as a resource.
#include <windows.h>

#include <string_view>

#include "cli/language.h"
#include "cli/message_catalog.h"
#include "cli/messages_resource.h"

namespace quillmark::cli {
namespace {

// Empty, and so English, unless UseUserLanguage loads the Chinese catalog.
MessageCatalog g_catalog;

// The resource stays mapped for the life of the process, as the catalog needs.
std::string_view ResourceBytes(int id) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(id), RT_RCDATA);
    if (found == nullptr) return {};
    HGLOBAL loaded = LoadResource(nullptr, found);
    const void* bytes = loaded != nullptr ? LockResource(loaded) : nullptr;
    if (bytes == nullptr) return {};
    return {static_cast<const char*>(bytes), SizeofResource(nullptr, found)};
}

}  // namespace

void UseUserLanguage() {
    // Every Chinese (simplified or traditional) gets the one Chinese catalog, as
    // gettext's fallback from zh_TW to zh gives it on Linux.
    if (PRIMARYLANGID(GetUserDefaultUILanguage()) != LANG_CHINESE) return;
    g_catalog.Load(ResourceBytes(IDR_MESSAGES_ZH));
}

const char* Tr(const char* english) {
    const char* translation = g_catalog.Find(english);
    return translation != nullptr ? translation : english;
}

const char* TrPlural(const char* singular, const char* plural, unsigned long count) {
    const char* translation = g_catalog.FindPlural(singular, count);
    if (translation != nullptr) return translation;
    return count == 1 ? singular : plural;
}

}  // namespace quillmark::cli
