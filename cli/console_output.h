// What quillmark-cli writes: a line per file (text or JSON), a progress line on a
// terminal, and the summary.
#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "pass/pass.h"

namespace quillmark::cli {

// A name in JSON: valid UTF-8 as it is, every byte that is not (U+DC80 + byte in
// the engine's names) as the escape \udcXX, which scripts turn back into the byte.
void AppendJsonString(std::string& out, std::u16string_view name);

// A name in JSON from its bytes on disk.
void AppendJsonName(std::string& out, std::string_view name);

// A name for people: its bytes, with control characters shown as \xHH so that a
// name always stays on its line.
void AppendShownName(std::string& out, std::string_view name);

struct OutputOptions {
    bool dryRun = false;
    bool json = false;
    bool quiet = false;
    bool progress = false;  // a progress line on err (a terminal)
    bool outIsTerminal = false;
};

class ConsoleOutput : public PassSink {
public:
    // folderPath: the folder of the pass, with its separator at the end, which the
    // words for a failed file name it in.
    ConsoleOutput(const OutputOptions& options, std::u16string folderPath, std::FILE* out, std::FILE* err);

    void File(std::int32_t place, std::int32_t count, std::string_view oldName, std::string_view newName,
              FileStatus status, platform::FileErrorCause cause) override;

    void Stopped(std::int32_t place, std::int32_t count, StopReason reason) override;

    // The summary of the counts that the pass returned; call once after the pass. A
    // pass cut short before its last file (Stopped) always gets one, saying how far it
    // got, even with --quiet. counts.stopped is not asked: a pass whose last file
    // ended it for the whole folder tried every file, and gets the usual summary.
    void Finish(const PassCounts& counts);

private:
    void AppendPreviewLine(std::string_view pattern, std::string_view oldName, std::string_view newName,
                           const std::u16string& description);
    void Write(std::FILE* stream, const std::string& text);
    void FlushOut();
    void ShowProgress(std::int32_t done, std::int32_t count);
    void ClearProgress();

    OutputOptions m_options;
    std::u16string m_folderPath;
    std::FILE* m_out;
    std::FILE* m_err;
    std::int32_t m_count = 0;  // the files of the pass, as the sink hears it
    bool m_stopped = false;
    StopReason m_stopReason = StopReason::requested;
    bool m_progressShown = false;
    std::chrono::steady_clock::time_point m_lastProgress{};
    std::string m_line;
    std::string m_pending;  // lines for out, written in large pieces when out is no terminal
    // A preview's lines in the user's language, looked up once for the whole pass.
    const char* m_previewRenamed;
    const char* m_previewUnchanged;
    const char* m_previewFailed;
};

}  // namespace quillmark::cli
