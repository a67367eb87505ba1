/*
 * Holds the main window's controls as constant data, with no code that runs; including the header
 * matters, since its extern declaration gives the const table external linkage, without which
 * other sources could not link to it.
 */
#include "ui/main_dialog_layout.h"

#include "ui/control_ids.h"

namespace quillmark::ui {

using K = ControlKind;

// Row order is behaviour, not just grouping: moving a row moves its tab stop, so the start button
// comes first although it sits at the lower right, and the insert position comes before the insert
// text. The size must match the header and the rows: a surplus row won't compile, a missing one
// leaves a zeroed entry with null text. Rows sharing IDC_STATIC can't be told apart by number.
// Mode rows are 23 units apart (72, 95, 118, 141), their edits 2 higher; list and start button
// both end at 288 (179 + 109, 226 + 62), within the height of 294.
const std::array<ControlTemplate, 32> kMainDialogControls{{
    {K::pushButton, IDOK, L"开始执行", 278, 226, 106, 62, kDefaultButton},
    {K::label, IDC_STATIC, L"文件夹选择：", 14, 29, 42, 10, kNone},
    {K::edit, IDC_FOLDER_PATH, L"", 62, 26, 272, 16, kDisabled},
    {K::pushButton, IDC_CHOOSE_FOLDER, L"选择...", 338, 26, 44, 18, kNone},
    {K::groupBox, IDC_STATIC, L"", 7, 17, 377, 30, kNone},
    {K::groupBox, IDC_STATIC, L"操作模式", 7, 53, 378, 112, kNone},
    {K::radioButton, IDC_MODE_DELETE, L"批量删除", 29, 72, 42, 8, kNone},
    {K::radioButton, IDC_MODE_INSERT, L"批量插入", 29, 95, 42, 8, kNone},
    {K::radioButton, IDC_MODE_REPLACE, L"批量替换", 29, 118, 42, 8, kNone},
    {K::radioButton, IDC_MODE_SEQUENCE, L"序列命名", 29, 141, 41, 8, kNone},
    {K::label, IDC_STATIC, L"主体文字：", 77, 141, 35, 8, kNone},
    {K::edit, IDC_SEQ_BASE_TEXT, L"", 116, 139, 81, 12, kNone},
    {K::label, IDC_STATIC, L"+ 序列起始编号：", 202, 141, 58, 8, kNone},
    {K::edit, IDC_SEQ_START_NUMBER, L"", 260, 139, 31, 13, kDigitsOnly},
    {K::label, IDC_STATIC, L"删除文字：", 77, 72, 34, 8, kNone},
    {K::edit, IDC_DELETE_TEXT, L"", 116, 70, 64, 12, kNone},
    {K::label, IDC_STATIC, L"插入文字：", 77, 95, 34, 8, kNone},
    {K::label, IDC_STATIC, L"插入位置：", 185, 95, 34, 8, kNone},
    {K::edit, IDC_INSERT_POSITION, L"", 218, 93, 21, 12, kDigitsOnly},
    {K::label, IDC_STATIC, L"提示：如果位置大于名字长度则插入末尾", 243, 95, 141, 8, kNone},
    {K::label, IDC_STATIC, L"替换文字：", 77, 118, 34, 8, kNone},
    {K::label, IDC_STATIC, L"替换为：", 185, 118, 28, 8, kNone},
    {K::edit, IDC_REPLACE_WITH, L"", 220, 116, 75, 12, kNone},
    {K::edit, IDC_INSERT_TEXT, L"", 116, 93, 64, 12, kNone},
    {K::edit, IDC_REPLACE_FIND, L"", 116, 116, 64, 12, kNone},
    {K::listBox, IDC_FILE_LIST, L"", 15, 179, 261, 109, kNone},
    {K::label, IDC_FILE_LIST_LABEL, L"文件列表：", 17, 168, 211, 9, kNone},
    {K::label, IDC_STATIC, L"执行进度:", 286, 180, 40, 9, kNone},
    {K::label, IDC_PROGRESS_TEXT, L"- / -", 287, 192, 66, 8, kNone},
    {K::label, IDC_STATIC, L"+ 后缀名：", 293, 141, 34, 8, kNone},
    {K::edit, IDC_SEQ_EXTENSION, L"", 330, 139, 39, 12, kNone},
    {K::pushButton, IDC_ABOUT_BUTTON, L"关于", 351, 0, 33, 19, kFlat},
}};

}  // namespace quillmark::ui
