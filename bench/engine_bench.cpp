// The engine's side of the benchmarks: the folder listing and a whole pass in
// Replace mode, timed the same way as the bare loops of bare_loops.cpp.
//
//   quillmark_engine_bench list <folder> [repetitions]
//       ListFolderFiles once to warm up, then <repetitions> times (9 by default);
//       prints list_ms=<median> files=<n>
//   quillmark_engine_bench pass <folder> <find> <replace>
//       lists the folder (not timed), then times one RunBatch in Replace mode
//       with a report that does nothing; prints pass_ms=<time> files=<n> left=<n>,
//       left being the files that still hold <find> afterwards
//   quillmark_engine_bench peak <folder> <find> <replace>
//       the listing and the pass as a user runs them, in this process alone;
//       prints peak_mb=<largest resident size in MiB> files=<n> left=<n>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "engine/batch_run.h"
#include "engine/folder_listing.h"
#include "platform/file_system.h"

namespace {

using namespace quillmark;
using bench::CountArgument;
using bench::Fail;
using bench::Median;
using bench::Stopwatch;

class SilentReport final : public RenameReport {
public:
    void ReportProgress(std::int32_t, std::int32_t) override {}
    void ReportFailure(const std::u16string&, const std::u16string&) override {}
};

std::u16string FolderPathOf(const char* folder) { return FolderPathFrom(platform::DecodeName(folder)); }

RenameParams ReplaceParams(const char* find, const char* put) {
    RenameParams params;
    params.mode = RenameMode::Replace;
    params.findText = platform::DecodeName(find);
    params.replaceText = platform::DecodeName(put);
    return params;
}

// Lists the folder again and counts the names that still hold the text.
std::size_t NamesHolding(const std::u16string& folderPath, const std::u16string& text, FileNameList& list) {
    ListFolderFiles(folderPath, list);
    std::size_t holding = 0;
    for (const std::u16string& name : list) {
        if (name.find(text) != std::u16string::npos) ++holding;
    }
    return holding;
}

int TimeListing(const char* folder, long repetitions) {
    const std::u16string folderPath = FolderPathOf(folder);
    FileNameList list;
    std::int32_t count = ListFolderFiles(folderPath, list);  // warm-up
    std::vector<double> times;
    for (long i = 0; i < repetitions; ++i) {
        FileNameList fresh;  // a first listing, as after a folder choice
        Stopwatch watch;
        count = ListFolderFiles(folderPath, fresh);
        times.push_back(watch.Milliseconds());
    }
    std::printf("list_ms=%.3f files=%d\n", Median(times), count);
    return 0;
}

int TimePass(const char* folder, const char* find, const char* put) {
    const std::u16string folderPath = FolderPathOf(folder);
    const RenameParams params = ReplaceParams(find, put);
    FileNameList list;
    std::int32_t count = ListFolderFiles(folderPath, list);
    SilentReport report;
    Stopwatch watch;
    RunBatch(folderPath, list, params, report);
    double elapsed = watch.Milliseconds();
    std::size_t left = NamesHolding(folderPath, params.findText, list);
    std::printf("pass_ms=%.3f files=%d left=%zu\n", elapsed, count, left);
    return 0;
}

int MeasurePeak(const char* folder, const char* find, const char* put) {
    const std::u16string folderPath = FolderPathOf(folder);
    const RenameParams params = ReplaceParams(find, put);
    FileNameList list;
    std::int32_t count = ListFolderFiles(folderPath, list);
    SilentReport report;
    RunBatch(folderPath, list, params, report);
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);  // ru_maxrss is in KiB on Linux
    std::size_t left = NamesHolding(folderPath, params.findText, list);
    std::printf("peak_mb=%.1f files=%d left=%zu\n", static_cast<double>(usage.ru_maxrss) / 1024.0, count, left);
    return 0;
}

[[noreturn]] void Usage() {
    Fail("usage: quillmark_engine_bench list <folder> [repetitions]\n"
         "       quillmark_engine_bench pass <folder> <find> <replace>\n"
         "       quillmark_engine_bench peak <folder> <find> <replace>");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) Usage();
    const std::string command = argv[1];
    if (command == "list" && argc <= 4) return TimeListing(argv[2], CountArgument(argc, argv, 3, 9));
    if (command == "pass" && argc == 5) return TimePass(argv[2], argv[3], argv[4]);
    if (command == "peak" && argc == 5) return MeasurePeak(argv[2], argv[3], argv[4]);
    Usage();
}
