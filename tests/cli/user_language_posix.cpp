// The tests expect quillmark-cli's Chinese texts, so they run as a Chinese user
// does: in the locale zh_CN.UTF-8, which the programs they start inherit. Set up
// before the first test, whatever the locale of the shell that runs them.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cstring>
#include <locale.h>

#include "cli/language.h"

namespace quillmark::cli {
namespace {

bool LocaleInstalled(const char* name) {
    locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
    if (locale == nullptr) return false;
    freelocale(locale);
    return true;
}

class ChineseUser : public testing::Environment {
public:
    void SetUp() override {
        // The build makes the locales in its own tree when the machine has none.
        if (std::strlen(QUILLMARK_TEST_LOCPATH) > 0) setenv("LOCPATH", QUILLMARK_TEST_LOCPATH, 1);
        // LANGUAGE comes before the locale in gettext's choice.
        unsetenv("LANGUAGE");
        unsetenv("LC_MESSAGES");
        setenv("LC_ALL", "zh_CN.UTF-8", 1);
        if (!LocaleInstalled("zh_CN.UTF-8")) {
            // gettext follows LANGUAGE in every locale but C, so the texts are still Chinese.
            setenv("LC_ALL", "C.UTF-8", 1);
            setenv("LANGUAGE", "zh_CN", 1);
        }
        UseUserLanguage();
        const char* probe = "Access to %1 was denied.";
        if (std::strcmp(Tr(probe), probe) == 0) {
            GTEST_SKIP() << "these tests expect the Chinese texts, and neither the locale zh_CN.UTF-8 nor "
                            "LANGUAGE=zh_CN gives them (is the catalog built?)";
        }
    }
};

[[maybe_unused]] testing::Environment* const kChineseUser = testing::AddGlobalTestEnvironment(new ChineseUser);

}  // namespace
}  // namespace quillmark::cli

// With LOCPATH set, glibc's newlocale never frees the list of folders it makes
// from it; the tests' checks for a locale would otherwise count as leaks.
extern "C" const char* __lsan_default_suppressions() { return "leak:argz_add_sep\n"; }
