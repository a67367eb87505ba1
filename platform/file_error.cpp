#include "platform/file_error.h"

#include <array>

namespace quillmark::platform {
namespace {

struct CauseText {
    std::string_view name;
    std::u16string_view text;
};

// Indexed by the cause's value.
constexpr std::array<CauseText, 16> kCauses{{
    {"none", u""},
    {"genericException", u"访问 %1 时发生了未知错误。"},
    {"fileNotFound", u"没有找到 %1。"},
    {"badPath", u"%1 包含错误的路径。"},
    {"tooManyOpenFiles", u"无法打开 %1，因为已打开过多文件。"},
    {"accessDenied", u"拒绝访问 %1。"},
    {"invalidFile", u"与 %1 关联的文件句柄不正确。"},
    {"removeCurrentDir", u"无法删除 %1，因为它是当前目录。"},
    {"directoryFull", u"目录已满，无法创建 %1。"},
    {"badSeek", u"对 %1 进行查找失败。"},
    {"hardIO", u"访问 %1 时遇到了硬件 I/O 错误。"},
    {"sharingViolation", u"访问 %1 时遇到了共享冲突。"},
    {"lockViolation", u"访问 %1 时遇到了锁定冲突。"},
    {"diskFull", u"访问 %1 时磁盘已满。"},
    {"endOfFile", u"访问 %1 时尝试越过其结尾。"},
    {"reservedName", u"不能把 %1 改成以 .quillmark- 开头、以 .tmp 或 .rec 结尾的名称：本程序改名时自己要用这种名称。"},
}};

const CauseText& Entry(FileErrorCause cause) {
    auto index = static_cast<std::size_t>(cause);
    if (index >= kCauses.size()) index = static_cast<std::size_t>(FileErrorCause::genericException);
    return kCauses[index];
}

bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }

}  // namespace

std::u16string FillFileErrorText(std::u16string_view text, std::u16string_view path) {
    std::u16string result;
    result.reserve(text.size() + path.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 1 < text.size() && text[i + 1] == u'1') {
            result.append(path);
            ++i;
        } else {
            result.push_back(text[i]);
        }
    }
    if (result.size() > kMaxDescriptionLength) {
        std::size_t cut = kMaxDescriptionLength;
        // A cut between the two halves of a pair would leave a lone high surrogate.
        if (IsHighSurrogate(result[cut - 1])) --cut;
        result.resize(cut);
    }
    return result;
}

std::u16string DescribeFileError(FileErrorCause cause, std::u16string_view path) {
    return FillFileErrorText(Entry(cause).text, path);
}

std::string_view FileErrorCauseName(FileErrorCause cause) { return Entry(cause).name; }

}  // namespace quillmark::platform
