// The tests expect quillmark-cli's Chinese texts, which a Windows whose language
// is Chinese gives (the Windows lane runs Wine with LANG=zh_CN.UTF-8).
#include <gtest/gtest.h>

#include <cstring>

#include "cli/language.h"

namespace quillmark::cli {
namespace {

class ChineseUser : public testing::Environment {
public:
    void SetUp() override {
        UseUserLanguage();
        const char* probe = "Access to %1 was denied.";
        if (std::strcmp(Tr(probe), probe) == 0) {
            GTEST_SKIP() << "these tests expect the Chinese texts, and the user's language is not Chinese";
        }
    }
};

[[maybe_unused]] testing::Environment* const kChineseUser = testing::AddGlobalTestEnvironment(new ChineseUser);

}  // namespace
}  // namespace quillmark::cli
