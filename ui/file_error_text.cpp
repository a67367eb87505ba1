/*
 * Turns a file error's cause into a Chinese sentence by table lookup, leaving the path's insertion
 * to platform::FillFileErrorText.
 */
#include "ui/file_error_text.h"

#include <array>

namespace quillmark::ui {
namespace {

// Indexed by the cause's value.
constexpr std::array<std::u16string_view, 16> kCauseTexts{{
    u"",
    u"访问 %1 时发生了未知错误。",
    u"没有找到 %1。",
    u"%1 包含错误的路径。",
    u"无法打开 %1，因为已打开过多文件。",
    u"拒绝访问 %1。",
    u"与 %1 关联的文件句柄不正确。",
    u"无法删除 %1，因为它是当前目录。",
    u"目录已满，无法创建 %1。",
    u"对 %1 进行查找失败。",
    u"访问 %1 时遇到了硬件 I/O 错误。",
    u"访问 %1 时遇到了共享冲突。",
    u"访问 %1 时遇到了锁定冲突。",
    u"访问 %1 时磁盘已满。",
    u"访问 %1 时尝试越过其结尾。",
    u"不能把 %1 改成以 .quillmark- 开头、以 .tmp 或 .rec 结尾的名称：本程序改名时自己要用这种名称。",
}};

}  // namespace

std::u16string DescribeFileError(platform::FileErrorCause cause, std::u16string_view path) {
    auto index = static_cast<std::size_t>(cause);
    // A cause past the table, such as 16, falls back to genericException's text; a negative one
    // wraps to a huge index and is caught too.
    if (index >= kCauseTexts.size()) index = static_cast<std::size_t>(platform::FileErrorCause::genericException);
    return platform::FillFileErrorText(kCauseTexts[index], path);
}

}  // namespace quillmark::ui
