#include "cli/cli_main.h"

#include "cli/command_line.h"
#include "cli/console_output.h"
#include "cli/interruption.h"
#include "cli/pass.h"
#include "cli/text_stream.h"
#include "engine/folder_listing.h"
#include "platform/file_system.h"
#include "quillmark_version.h"

namespace quillmark::cli {
namespace {

constexpr const char kHelp[] =
    "用法：quillmark-cli [选项] 模式 参数... 文件夹\n"
    "\n"
    "按文件夹列出的顺序，把其中每个普通文件（不含子文件夹）逐个改名。已有的文件或\n"
    "文件夹从不被覆盖：改名失败的文件会报告出来，然后接着处理下一个。\n"
    "\n"
    "模式：\n"
    "  delete 文本 文件夹                    从每个文件名中删去所有的“文本”；删后以“.”开头的\n"
    "                                        名称前面加“_”\n"
    "  insert 文本 位置 文件夹               在第“位置”个字符前插入“文本”（从 1 起；-1 为末尾，\n"
    "                                        大于名称长度也放在末尾，其余 0 及以下放在最前）\n"
    "  replace 查找 替换为 文件夹            把每处“查找”换成“替换为”\n"
    "  sequence 前缀 起始编号 扩展名 文件夹  改名为 前缀+编号+.扩展名，编号从“起始编号”起逐个加一\n"
    "\n"
    "选项（放在模式前后均可）：\n"
    "  -n, --dry-run  只预览：列出每个文件的新名和将会的结果，不改动任何文件\n"
    "      --json     每个文件输出一行 JSON 对象，最后一行为汇总；\n"
    "                 不是 UTF-8 的字节写成 \\udcXX\n"
    "  -q, --quiet    不输出成功的文件、进度和汇总（预览仍给出汇总）；失败照常报告\n"
    "  -h, --help     显示本帮助后退出\n"
    "      --version  显示版本后退出\n"
    "  --             其后的参数不再当作选项，用于以“-”开头的文本\n"
    "\n"
    "位置和起始编号须为 32 位范围内的整数。\n"
    "\n"
    "退出状态：0 全部成功（名称不变也算成功）；1 至少一个文件失败（预览时为预计会失败）；\n"
    "2 用法错误或文件夹错误，此时不改动任何文件；130 被 Ctrl+C 中断、143 被终止：\n"
    "正在改名的文件要么已改名、要么保持原名，汇总说明处理到了哪里。\n";

int UsageError(std::FILE* err, const std::string& message) {
    WriteText(err, "quillmark-cli：" + message + "\n请运行“quillmark-cli --help”查看用法。\n");
    return kExitUsage;
}

// The message is written around the folder as given, shown as a name is.
int FolderError(std::FILE* err, std::string_view before, const std::u16string& folder, std::string_view after) {
    std::string text = "quillmark-cli：";
    text.append(before);
    AppendShownName(text, platform::EncodeName(folder));
    text.append(after);
    WriteText(err, text);
    return kExitUsage;
}

}  // namespace

int RunCommandLine(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal,
                   bool outIsTerminal) {
    ParseResult parsed = ParseCommandLine(args);
    if (!parsed.invocation) return UsageError(err, parsed.error);
    const Invocation& invocation = *parsed.invocation;
    if (invocation.help) {
        WriteText(out, kHelp);
        return kExitSuccess;
    }
    if (invocation.version) {
        WriteText(out, "quillmark-cli " QUILLMARK_VERSION_STRING "\n");
        return kExitSuccess;
    }

    if (!platform::IsDirectory(invocation.folder)) {
        if (!platform::EntryExists(invocation.folder)) {
            return FolderError(err, "找不到文件夹“", invocation.folder, "”。\n");
        }
        return FolderError(err, "“", invocation.folder, "”不是文件夹。\n");
    }
    const std::u16string folderPath = FolderPathFrom(invocation.folder);

    OutputOptions options;
    options.dryRun = invocation.dryRun;
    options.json = invocation.json;
    options.quiet = invocation.quiet;
    options.progress = errIsTerminal && !invocation.quiet;
    options.outIsTerminal = outIsTerminal;
    ConsoleOutput output(options, out, err);

    bool completed = true;
    if (invocation.dryRun) {
        FolderSnapshot snapshot;
        if (!TakeSnapshot(folderPath, snapshot)) {
            return FolderError(err, "无法读取文件夹“", invocation.folder, "”。\n");
        }
        completed = PreviewPass(folderPath, snapshot, invocation.params, output);
    } else {
        PassNames names;
        if (!ListPassNames(folderPath, names)) {
            return FolderError(err, "无法读取文件夹“", invocation.folder, "”。\n");
        }
        completed = RunPass(folderPath, names, invocation.params, output);
    }
    output.Finish();
    if (std::ferror(out)) {
        WriteText(err, "quillmark-cli：无法写出标准输出。\n");
        if (completed) return kExitSomeFailed;
    }
    if (!completed) return StopExitStatus();
    return output.failed() > 0 ? kExitSomeFailed : kExitSuccess;
}

}  // namespace quillmark::cli
