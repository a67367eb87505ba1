#include "cli/console_output.h"

#include <algorithm>

#include "cli/text_stream.h"
#include "platform/file_system.h"
#include "platform/utf8.h"

namespace quillmark::cli {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);
constexpr std::size_t kPendingLimit = 1 << 16;
constexpr std::string_view kUnforeseeable =
    "权限不足、文件正被占用、磁盘已满、输入输出错误，以及不区分字母大小写或拒收某些字符的文件系统（如 FAT、exFAT）上的冲突，都无法预先知道，真正改名时仍可能出现。";

constexpr char kHex[] = "0123456789abcdef";

void AppendNumber(std::string& out, std::int32_t value) { out.append(std::to_string(value)); }

const char* StatusName(FileStatus status) {
    switch (status) {
        case FileStatus::renamed: return "renamed";
        case FileStatus::unchanged: return "unchanged";
        case FileStatus::failed: return "failed";
    }
    return "failed";
}

}  // namespace

void AppendJsonString(std::string& out, std::u16string_view name) {
    // A name is written as the bytes it has on disk; names made by the rules can hold
    // lone surrogates that the disk sees as other bytes, so those go the round trip.
    std::u16string canonical;
    if (std::any_of(name.begin(), name.end(), [](char16_t u) { return u >= 0xD800 && u <= 0xDFFF; })) {
        canonical = platform::DecodeName(platform::EncodeName(name));
        name = canonical;
    }
    out.push_back('"');
    for (std::size_t i = 0; i < name.size(); ++i) {
        char16_t unit = name[i];
        if (unit == u'"' || unit == u'\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(unit));
        } else if (unit < 0x20) {
            switch (unit) {
                case u'\n': out.append("\\n"); break;
                case u'\t': out.append("\\t"); break;
                case u'\r': out.append("\\r"); break;
                default:
                    out.append("\\u00");
                    out.push_back(kHex[unit >> 4]);
                    out.push_back(kHex[unit & 0xF]);
            }
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
                   name[i + 1] <= 0xDFFF) {
            platform::AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (name[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // Half of no pair: on Linux a byte that is not UTF-8 (\udcXX), on Windows
            // a unit that the name really holds.
            out.append("\\u");
            for (int shift = 12; shift >= 0; shift -= 4) out.push_back(kHex[(unit >> shift) & 0xF]);
        } else {
            platform::AppendUtf8(out, unit);
        }
    }
    out.push_back('"');
}

void AppendJsonName(std::string& out, std::string_view name) { AppendJsonString(out, platform::DecodeName(name)); }

void AppendShownName(std::string& out, std::string_view name) {
    for (char byte : name) {
        auto value = static_cast<unsigned char>(byte);
        if (value < 0x20 || value == 0x7F) {
            out.append("\\x");
            out.push_back(kHex[value >> 4]);
            out.push_back(kHex[value & 0xF]);
        } else {
            out.push_back(byte);
        }
    }
}

ConsoleOutput::ConsoleOutput(const OutputOptions& options, std::FILE* out, std::FILE* err)
    : m_options(options), m_out(out), m_err(err), m_lastProgress(std::chrono::steady_clock::now()) {}

void ConsoleOutput::File(std::int32_t place, std::int32_t count, std::string_view oldName, std::string_view newName,
                         FileStatus status, platform::FileErrorCause cause, const std::u16string& description) {
    m_count = count;
    if (status == FileStatus::renamed) ++m_renamed;
    else if (status == FileStatus::unchanged) ++m_unchanged;
    else ++m_failed;

    m_line.clear();
    const bool failed = status == FileStatus::failed;
    if (m_options.json) {
        if (!m_options.quiet || failed) {
            m_line.append("{\"old\":");
            AppendJsonName(m_line, oldName);
            m_line.append(",\"new\":");
            AppendJsonName(m_line, newName);
            m_line.append(",\"status\":\"").append(StatusName(status)).append("\"");
            if (failed) {
                m_line.append(",\"cause\":\"").append(platform::FileErrorCauseName(cause)).append("\",\"message\":");
                AppendJsonString(m_line, description);
            }
            m_line.append("}\n");
            Write(m_out, m_line);
        }
    } else if (m_options.dryRun) {
        if (failed) {
            m_line.append("将失败  ");
            AppendShownName(m_line, oldName);
            m_line.append(" -> ");
            AppendShownName(m_line, newName);
            m_line.append("：").append(platform::EncodeName(description)).append("\n");
            Write(m_out, m_line);
        } else if (!m_options.quiet) {
            if (status == FileStatus::renamed) {
                m_line.append("将改名  ");
                AppendShownName(m_line, oldName);
                m_line.append(" -> ");
                AppendShownName(m_line, newName);
            } else {
                m_line.append("不变    ");
                AppendShownName(m_line, oldName);
            }
            m_line.append("\n");
            Write(m_out, m_line);
        }
    } else if (failed) {
        m_line.append(platform::EncodeName(description)).append("\n");
        Write(m_err, m_line);
    } else if (!m_options.quiet) {
        AppendShownName(m_line, oldName);
        m_line.append(" -> ");
        AppendShownName(m_line, newName);
        m_line.append("\n");
        Write(m_out, m_line);
    }
    if (m_options.progress) ShowProgress(place + 1, count);
}

void ConsoleOutput::Stopped(std::int32_t place, std::int32_t count) {
    m_count = count;
    m_stopped = true;
    (void)place;  // the counts of the outcomes add up to it
}

void ConsoleOutput::Finish() {
    ClearProgress();
    std::string line;
    const std::int32_t untouched = m_count - m_renamed - m_unchanged - m_failed;
    if (m_options.json) {
        line.append("{\"summary\":true,\"dry_run\":").append(m_options.dryRun ? "true" : "false");
        line.append(",\"files\":");
        AppendNumber(line, m_count);
        line.append(",\"renamed\":");
        AppendNumber(line, m_renamed);
        line.append(",\"unchanged\":");
        AppendNumber(line, m_unchanged);
        line.append(",\"failed\":");
        AppendNumber(line, m_failed);
        if (m_stopped) {
            line.append(",\"interrupted\":true,\"untouched\":");
            AppendNumber(line, untouched);
        } else if (m_options.dryRun) {
            line.append(",\"note\":\"").append(kUnforeseeable).append("\"");
        }
        line.append("}\n");
        Write(m_out, line);
    } else if (m_stopped) {
        // Said on standard error even for a preview: it is no outcome of the pass.
        line.append(m_options.dryRun ? "预览已中断：共 " : "已中断：共 ").append(std::to_string(m_count));
        line.append(m_options.dryRun ? " 个文件，已预览 " : " 个文件，已处理 ");
        line.append(std::to_string(m_count - untouched)).append(" 个（");
        line.append(m_options.dryRun ? "将改名 " : "已改名 ").append(std::to_string(m_renamed));
        line.append(" 个，不变 ").append(std::to_string(m_unchanged));
        line.append(m_options.dryRun ? " 个，将失败 " : " 个，失败 ").append(std::to_string(m_failed));
        line.append(" 个），其余 ").append(std::to_string(untouched)).append(" 个未动。\n");
        Write(m_err, line);
    } else if (m_options.dryRun) {
        line.append("预览：共 ").append(std::to_string(m_count)).append(" 个文件，将改名 ");
        line.append(std::to_string(m_renamed)).append(" 个，不变 ").append(std::to_string(m_unchanged));
        line.append(" 个，将失败 ").append(std::to_string(m_failed)).append(" 个。\n");
        line.append(kUnforeseeable).append("\n");
        Write(m_out, line);
    } else if (!m_options.quiet) {
        line.append("共 ").append(std::to_string(m_count)).append(" 个文件：已改名 ");
        line.append(std::to_string(m_renamed)).append(" 个，不变 ").append(std::to_string(m_unchanged));
        line.append(" 个，失败 ").append(std::to_string(m_failed)).append(" 个。\n");
        Write(m_err, line);
    }
    FlushOut();
    std::fflush(m_out);
    std::fflush(m_err);
}

void ConsoleOutput::Write(std::FILE* stream, const std::string& text) {
    if (m_progressShown && (stream == m_err || m_options.outIsTerminal)) ClearProgress();
    if (stream == m_out && !m_options.outIsTerminal) {
        m_pending.append(text);
        if (m_pending.size() >= kPendingLimit) FlushOut();
        return;
    }
    WriteText(stream, text);
}

void ConsoleOutput::FlushOut() {
    WriteText(m_out, m_pending);
    m_pending.clear();
}

void ConsoleOutput::ShowProgress(std::int32_t done, std::int32_t count) {
    auto now = std::chrono::steady_clock::now();
    if (now - m_lastProgress < kProgressInterval) return;
    m_lastProgress = now;
    if (m_options.outIsTerminal) std::fflush(m_out);
    std::string line = "\r";
    line.append(std::to_string(done)).append(" / ").append(std::to_string(count)).append("\033[K");
    WriteText(m_err, line);
    std::fflush(m_err);
    m_progressShown = true;
}

void ConsoleOutput::ClearProgress() {
    if (!m_progressShown) return;
    WriteText(m_err, "\r\033[K");
    std::fflush(m_err);
    m_progressShown = false;
}

}  // namespace quillmark::cli
