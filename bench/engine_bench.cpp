// Our side of the benchmarks: the listing for a pass and a whole pass in Replace
// mode, timed the same way as the bare loops of bare_loops.cpp.
//
//   quillmark_engine_bench list <folder> [repetitions]
//       ListFolder once to warm up, then <repetitions> times (9 by default);
//       prints list_ms=<median> files=<n>
//   quillmark_engine_bench pass <folder> <find> <replace>
//       lists the folder (not timed), then times one RunPass in Replace mode
//       with a sink that does nothing and no journal; prints pass_ms=<time> files=<n> left=<n>,
//       left being the files that still hold <find> afterwards
//   quillmark_engine_bench peak <folder> <find> <replace>
//       the listing and the pass as a user runs them, in this process alone;
//       prints peak_mb=<largest resident size in MiB> files=<n> left=<n>
#include <sys/resource.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_support.h"
#include "pass/listing.h"
#include "pass/pass.h"
#include "platform/file_system.h"

namespace {

using namespace quillmark;
using bench::CountArgument;
using bench::Fail;
using bench::Median;
using bench::Stopwatch;

class SilentSink final : public PassSink {
public:
    void File(std::int32_t, std::int32_t, std::string_view, std::string_view, FileStatus,
              platform::FileErrorCause) override {}
};

// The listing for a pass; its count of files.
std::int32_t List(const std::u16string& folderPath, FolderListing& listing) {
    ListFolder(folderPath, listing, platform::Leftovers::mend);
    return listing.files.size();
}

std::u16string FolderPathOf(const char* folder) { return platform::FolderPathFrom(platform::DecodeName(folder)); }

RenameParams ReplaceParams(const char* find, const char* put) {
    RenameParams params;
    params.mode = RenameMode::Replace;
    params.findText = platform::DecodeName(find);
    params.replaceText = platform::DecodeName(put);
    return params;
}

// Lists the folder again and counts the names that still hold the text.
std::size_t NamesHolding(const std::u16string& folderPath, const std::u16string& text, FolderListing& listing) {
    List(folderPath, listing);
    const std::string bytes = platform::EncodeName(text);
    std::size_t holding = 0;
    listing.files.ForEach([&](std::string_view name) {
        if (name.find(bytes) != std::string_view::npos) ++holding;
    });
    return holding;
}

int TimeListing(const char* folder, long repetitions) {
    const std::u16string folderPath = FolderPathOf(folder);
    FolderListing listing;
    std::int32_t count = List(folderPath, listing);  // warm-up
    std::vector<double> times;
    for (long i = 0; i < repetitions; ++i) {
        FolderListing fresh;  // a first listing, as after a folder choice
        Stopwatch watch;
        count = List(folderPath, fresh);
        times.push_back(watch.Milliseconds());
    }
    std::printf("list_ms=%.3f files=%d\n", Median(times), count);
    return 0;
}

int TimePass(const char* folder, const char* find, const char* put) {
    const std::u16string folderPath = FolderPathOf(folder);
    const RenameParams params = ReplaceParams(find, put);
    FolderListing list;
    std::int32_t count = List(folderPath, list);
    SilentSink sink;
    Stopwatch watch;
    RunPass(folderPath, list.files, params, sink);
    double elapsed = watch.Milliseconds();
    std::size_t left = NamesHolding(folderPath, params.findText, list);
    std::printf("pass_ms=%.3f files=%d left=%zu\n", elapsed, count, left);
    return 0;
}

int MeasurePeak(const char* folder, const char* find, const char* put) {
    const std::u16string folderPath = FolderPathOf(folder);
    const RenameParams params = ReplaceParams(find, put);
    FolderListing list;
    std::int32_t count = List(folderPath, list);
    SilentSink sink;
    RunPass(folderPath, list.files, params, sink);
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
