/*
 * Turns the outcomes of a pass into text on two streams. File builds one line for each outcome it
 * is told of, Stopped notes that the pass was cut short, and Finish writes the summary. Those
 * lines go through Write, which takes away a progress line in their way and, when out is no
 * terminal, gathers text for out in m_pending. Finish works from m_count, set by File and Stopped,
 * so it has to come after them. It also writes what is still pending, which would be lost without
 * it.
 */
#include "cli/console_output.h"

#include <algorithm>

#include "cli/failure_description.h"
#include "cli/language.h"
#include "cli/text_stream.h"
#include "platform/file_system.h"
#include "platform/utf8.h"

namespace quillmark::cli {
namespace {

constexpr auto kProgressInterval = std::chrono::milliseconds(100);
// In bytes, 65536. Write compares after it has appended, so m_pending can pass this by up to the
// length of the last text.
constexpr std::size_t kPendingLimit = 1 << 16;

const char* Unforeseeable() {
    return Tr("Missing permissions, a file in use, a full disk, input/output errors, and clashes on file systems that "
              "ignore letter case or refuse some characters (such as FAT and exFAT) cannot be known in advance and may "
              "still occur in the real run.");
}

// value as that many lower-case hexadecimal digits, as every escape here writes it.
void AppendHexDigits(std::string& out, std::uint32_t value, int digits) {
    constexpr char kHex[] = "0123456789abcdef";
    // The highest digit comes first: with 4 digits shift runs through 12, 8, 4 and 0, so 0xDC80
    // becomes dc80. Bits above the digits asked for are dropped, so value has to fit in them.
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) out.push_back(kHex[(value >> shift) & 0xF]);
}

void AppendNumber(std::string& out, std::int32_t value) { out.append(std::to_string(value)); }

std::string Number(std::int32_t value) { return std::to_string(value); }

// Scripts see three statuses. A file that changed since the pass counts as failed here, and the
// cause changedSince in its JSON object tells it apart.
const char* StatusName(FileStatus status) {
    switch (status) {
        case FileStatus::renamed: return "renamed";
        case FileStatus::unchanged: return "unchanged";
        case FileStatus::failed:
        case FileStatus::changed: return "failed";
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
        // name now views canonical, which is why canonical is declared outside this block: it has
        // to live until the loop below has ended.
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
                    out.append("\\u");
                    AppendHexDigits(out, unit, 4);
            }
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
                   name[i + 1] <= 0xDFFF) {
            // Joins the two halves of a pair into one code point: D83D DE00 gives 0x10000 + (0x3D
            // << 10) + 0x200 = 0x1F600. The low half is then skipped, or the next round would
            // write it again as a lone one.
            platform::AppendUtf8(out, 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (name[i + 1] - 0xDC00));
            ++i;
        } else if (unit >= 0xD800 && unit <= 0xDFFF) {
            // Half of no pair: on Linux a byte that is not UTF-8 (\udcXX), on Windows
            // a unit that the name really holds.
            out.append("\\u");
            AppendHexDigits(out, unit, 4);
        } else {
            platform::AppendUtf8(out, unit);
        }
    }
    out.push_back('"');
}

void AppendJsonName(std::string& out, std::string_view name) { AppendJsonString(out, platform::DecodeName(name)); }

void AppendShownName(std::string& out, std::string_view name) {
    std::size_t plain = 0;  // the start of the bytes not written yet, all shown as they are
    for (std::size_t i = 0; i < name.size(); ++i) {
        // Unsigned, because where char is signed the bytes from 0x80 up would be negative, fall
        // below 0x20 and be escaped, which would break up every UTF-8 letter beyond ASCII.
        const auto value = static_cast<unsigned char>(name[i]);
        if (value >= 0x20 && value != 0x7F) continue;
        // Plain bytes are copied in runs, not one by one. For a, tab, b this writes a, then \x09,
        // and moves plain to 2; the append after the loop writes b.
        out.append(name.data() + plain, i - plain);
        out.append("\\x");
        AppendHexDigits(out, value, 2);
        plain = i + 1;
    }
    out.append(name.data() + plain, name.size() - plain);
}

// The streams stay the caller's and are not closed here. m_lastProgress starts at the present
// time, so a pass that ends within the first interval shows no progress line.
ConsoleOutput::ConsoleOutput(const OutputOptions& options, std::u16string folderPath, std::FILE* out, std::FILE* err)
    : m_options(options),
      m_folderPath(std::move(folderPath)),
      m_out(out),
      m_err(err),
      m_lastProgress(std::chrono::steady_clock::now()),
      m_previewRenamed(Tr("rename     {1} -> {2}")),
      m_previewUnchanged(Tr("unchanged  {1}")),
      m_previewFailed(Tr("fail       {1} -> {2}: {3}")) {}

// A preview's line, its placeholders filled in place: a preview of a large folder
// writes one for each file, and a string of its own for each would cost time.
void ConsoleOutput::AppendPreviewLine(std::string_view pattern, std::string_view oldName, std::string_view newName,
                                      const std::u16string& description) {
    for (std::size_t at = 0; at < pattern.size(); ++at) {
        // A placeholder is exactly three characters, and the size check keeps the look ahead
        // inside the pattern. Braces around anything but 1, 2 or 3 are copied as they stand. What
        // is filled in is not scanned again, so a file named {2} shows under its own name.
        if (pattern[at] == '{' && at + 2 < pattern.size() && pattern[at + 2] == '}') {
            const char which = pattern[at + 1];
            if (which == '1' || which == '2' || which == '3') {
                if (which == '1') AppendShownName(m_line, oldName);
                else if (which == '2') AppendShownName(m_line, newName);
                else m_line.append(platform::EncodeName(description));
                at += 2;
                continue;
            }
        }
        m_line.push_back(pattern[at]);
    }
    m_line.push_back('\n');
}

// The form decides where a line goes. JSON objects and preview lines go to out, failures among
// them; in a real pass a failure goes to err and the other files to out. --quiet drops the lines
// of files that did not fail, never those of failures.
void ConsoleOutput::File(std::int32_t place, std::int32_t count, std::string_view oldName, std::string_view newName,
                         FileStatus status, platform::FileErrorCause cause) {
    m_count = count;
    // An undo that finds a file no longer as the pass left it fails that file, for a
    // cause of its own.
    const bool changed = status == FileStatus::changed;
    // Stays empty unless the file failed. It is UTF-16 because DescribeFailure gives that, so the
    // sentence for a changed file is decoded to match and encoded again when written as plain
    // text.
    std::u16string text;
    if (changed) {
        std::string shown;
        AppendShownName(shown, oldName);
        text = platform::DecodeName(
            FormatText(Tr("\"{1}\" was renamed, removed or changed after that pass; it is left as it is."), {shown}));
    } else if (status == FileStatus::failed) {
        // m_folderPath ends with its separator, so adding the name gives the whole path.
        text = DescribeFailure(cause, m_folderPath + platform::DecodeName(oldName));
    }

    // m_line is a member so that its memory can serve again for the next file.
    m_line.clear();
    const bool failed = status == FileStatus::failed || changed;
    if (m_options.json) {
        if (!m_options.quiet || failed) {
            m_line.append("{\"old\":");
            AppendJsonName(m_line, oldName);
            m_line.append(",\"new\":");
            AppendJsonName(m_line, newName);
            m_line.append(",\"status\":\"").append(StatusName(status)).append("\"");
            if (failed) {
                // cause counts only for a file that failed outright; for a changed one it is
                // ignored and the fixed word stands in its place.
                m_line.append(",\"cause\":\"")
                    .append(changed ? "changedSince" : platform::FileErrorCauseName(cause))
                    .append("\",\"message\":");
                AppendJsonString(m_line, text);
            }
            m_line.append("}\n");
            Write(m_out, m_line);
        }
    } else if (m_options.dryRun) {
        if (failed) {
            AppendPreviewLine(m_previewFailed, oldName, newName, text);
            Write(m_out, m_line);
        } else if (!m_options.quiet) {
            AppendPreviewLine(status == FileStatus::renamed ? m_previewRenamed : m_previewUnchanged, oldName, newName,
                              text);
            Write(m_out, m_line);
        }
    } else if (failed) {
        m_line.append(platform::EncodeName(text)).append("\n");
        Write(m_err, m_line);
    } else if (!m_options.quiet) {
        AppendShownName(m_line, oldName);
        m_line.append(" -> ");
        AppendShownName(m_line, newName);
        m_line.append("\n");
        Write(m_out, m_line);
    }
    // place counts from 0, so the first of 5 files shows 1 / 5. This comes after the file's line,
    // since writing that line may clear the progress line.
    if (m_options.progress) ShowProgress(place + 1, count);
}

void ConsoleOutput::Stopped(std::int32_t place, std::int32_t count, StopReason reason) {
    // Set here as well as in File, because a pass stopped before its first file may never call
    // File, and Finish still needs the total.
    m_count = count;
    m_stopped = true;
    m_stopReason = reason;
    (void)place;  // the counts of the outcomes add up to it
}

void ConsoleOutput::Finish(const PassCounts& counts) {
    // Write leaves the progress line alone when out is no terminal, so without this call a summary
    // sent to a file would leave it standing on the terminal.
    ClearProgress();
    std::string line;
    // The files never tried: of 10 files with 3 renamed, 2 unchanged and 1 failed, 4 are left. It
    // is used only for a stopped pass.
    const std::int32_t untouched = m_count - counts.renamed - counts.unchanged - counts.failed;
    // --quiet is not asked here, so the JSON summary is always written, as the last object on out.
    if (m_options.json) {
        line.append("{\"summary\":true,\"dry_run\":").append(m_options.dryRun ? "true" : "false");
        line.append(",\"files\":");
        AppendNumber(line, m_count);
        line.append(",\"renamed\":");
        AppendNumber(line, counts.renamed);
        line.append(",\"unchanged\":");
        AppendNumber(line, counts.unchanged);
        line.append(",\"failed\":");
        AppendNumber(line, counts.failed);
        if (m_stopped) {
            // A stop on a failure is no interruption: the failure says why.
            line.append(m_stopReason == StopReason::requested ? ",\"interrupted\":true" : ",\"stopped\":\"folderFailed\"");
            line.append(",\"untouched\":");
            AppendNumber(line, untouched);
        } else if (m_options.dryRun) {
            line.append(",\"note\":");
            AppendJsonString(line, platform::DecodeName(Unforeseeable()));
        }
        line.append("}\n");
        Write(m_out, line);
    } else if (m_stopped) {
        // Said on standard error even for a preview: it is no outcome of the pass.
        const auto count = static_cast<unsigned long>(m_count);
        const char* pattern =
            m_options.dryRun
                ? TrPlural("Preview interrupted after {2} of {1} file ({3} would be renamed, {4} unchanged, {5} would "
                           "fail); the other {6} not previewed.",
                           "Preview interrupted after {2} of {1} files ({3} would be renamed, {4} unchanged, {5} would "
                           "fail); the other {6} not previewed.",
                           count)
            : m_stopReason == StopReason::folderFailed
                ? TrPlural("Stopped after {2} of {1} file ({3} renamed, {4} unchanged, {5} failed): the folder cannot be "
                           "written to, so the other {6} were not tried.",
                           "Stopped after {2} of {1} files ({3} renamed, {4} unchanged, {5} failed): the folder cannot be "
                           "written to, so the other {6} were not tried.",
                           count)
                : TrPlural("Interrupted after {2} of {1} file ({3} renamed, {4} unchanged, {5} failed); the other {6} "
                           "left untouched.",
                           "Interrupted after {2} of {1} files ({3} renamed, {4} unchanged, {5} failed); the other {6} "
                           "left untouched.",
                           count);
        // {2} is the number of files tried, the total less the untouched: 10 - 4 = 6 in a pass
        // that left 4 of 10.
        line = FormatText(pattern, {Number(m_count), Number(m_count - untouched), Number(counts.renamed),
                                    Number(counts.unchanged), Number(counts.failed), Number(untouched)});
        line.push_back('\n');
        Write(m_err, line);
    } else if (m_options.dryRun) {
        line = FormatText(TrPlural("Preview: {1} file, {2} would be renamed, {3} unchanged, {4} would fail.",
                                   "Preview: {1} files, {2} would be renamed, {3} unchanged, {4} would fail.",
                                   static_cast<unsigned long>(m_count)),
                          {Number(m_count), Number(counts.renamed), Number(counts.unchanged), Number(counts.failed)});
        line.append("\n").append(Unforeseeable()).append("\n");
        // A preview's summary belongs to its result, so it goes to out and is written even with
        // --quiet. The summary of a real pass, below, goes to err and obeys --quiet.
        Write(m_out, line);
    } else if (!m_options.quiet) {
        line = FormatText(TrPlural("{1} file: {2} renamed, {3} unchanged, {4} failed.",
                                   "{1} files: {2} renamed, {3} unchanged, {4} failed.",
                                   static_cast<unsigned long>(m_count)),
                          {Number(m_count), Number(counts.renamed), Number(counts.unchanged), Number(counts.failed)});
        line.push_back('\n');
        Write(m_err, line);
    }
    // The pending text has to enter the stream before the stream is flushed, or it would stay in
    // the stream's buffer.
    FlushOut();
    std::fflush(m_out);
    std::fflush(m_err);
}

void ConsoleOutput::Write(std::FILE* stream, const std::string& text) {
    // The progress line is on err, so it is in the way of err's text, and of out's only when out
    // is a terminal too. Lines kept for a file leave it standing.
    if (m_progressShown && (stream == m_err || m_options.outIsTerminal)) ClearProgress();
    // Pending lines reach out later than err's text, which is not held back, so the two streams
    // keep their order only within themselves.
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
    // Calls that come too early draw nothing and leave m_lastProgress alone, so the interval runs
    // from the last line drawn: ten a second at most.
    if (now - m_lastProgress < kProgressInterval) return;
    m_lastProgress = now;
    // Lines still in out's buffer have to reach the terminal first, or they would later land on
    // the progress line.
    if (m_options.outIsTerminal) std::fflush(m_out);
    std::string line = "\r";
    // The carriage return goes back to the start of the line, and the code at the end erases what
    // a longer line left behind. There is no newline, so the next drawing replaces this one, and
    // the flush below makes it appear at once.
    line.append(std::to_string(done)).append(" / ").append(std::to_string(count)).append("\033[K");
    WriteText(m_err, line);
    std::fflush(m_err);
    m_progressShown = true;
}

void ConsoleOutput::ClearProgress() {
    // Without this check the erasing code would also go to an err that has no progress line, such
    // as a log file.
    if (!m_progressShown) return;
    WriteText(m_err, "\r\033[K");
    std::fflush(m_err);
    m_progressShown = false;
}

}  // namespace quillmark::cli
