// The bare system-call loops that the engine's figures are held against, and the
// maker of the folders they run on:
//
//   quillmark_bare make <folder> <count> [prefix] [suffix]
//       creates the folder and <count> empty files named prefix + 7 digits + suffix
//       (IMG_0000001.jpg and on by default); prints made=<count>
//   quillmark_bare readdir <folder> [repetitions]
//       a plain opendir/readdir loop over the folder that keeps the names and sorts
//       them by their bytes, as a listing in name order must, once to warm up and
//       then <repetitions> times (9 by default); prints readdir_ms=<median> files=<n>
//   quillmark_bare rename <folder> <find> <replace>
//       reads the folder's names and sorts them by their bytes (not timed), then
//       renames each file with one
//       renameat2(RENAME_NOREPLACE) over full paths made of the folder, "/" and
//       the name, with every <find> in the name replaced by <replace>;
//       prints rename_ms=<time> files=<n> failed=<n>
//   quillmark_bare rename-plain <folder> <find> <replace>
//       the same with plain rename(2), for file systems that refuse the flag
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.h"

namespace {

using quillmark::bench::CountArgument;
using quillmark::bench::Fail;
using quillmark::bench::Median;
using quillmark::bench::Stopwatch;

bool IsDots(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

int MakeFiles(const std::string& folder, long count, const std::string& prefix, const std::string& suffix) {
    if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) Fail("cannot create " + folder + ": " + std::strerror(errno));
    int folderFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) Fail("cannot open " + folder + ": " + std::strerror(errno));
    std::string name;
    char digits[24];
    for (long i = 1; i <= count; ++i) {
        std::snprintf(digits, sizeof digits, "%07ld", i);
        name.assign(prefix).append(digits).append(suffix);
        int fd = openat(folderFd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd < 0) Fail("cannot create " + name + " in " + folder + ": " + std::strerror(errno));
        close(fd);
    }
    close(folderFd);
    std::printf("made=%ld\n", count);
    return 0;
}

// One plain pass of readdir over the folder: the names of the entries that are not
// folders, sorted by their bytes.
std::vector<std::string> ListNames(const std::string& folder) {
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) Fail("cannot open " + folder + ": " + std::strerror(errno));
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        if (!IsDots(entry->d_name) && entry->d_type != DT_DIR) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

long CountFiles(const std::string& folder) { return static_cast<long>(ListNames(folder).size()); }

int TimeReaddir(const std::string& folder, long repetitions) {
    long files = CountFiles(folder);  // warm-up
    std::vector<double> times;
    for (long i = 0; i < repetitions; ++i) {
        Stopwatch watch;
        files = CountFiles(folder);
        times.push_back(watch.Milliseconds());
    }
    std::printf("readdir_ms=%.3f files=%ld\n", Median(times), files);
    return 0;
}

void AppendReplaced(std::string& out, std::string_view name, std::string_view find, std::string_view put) {
    if (find.empty()) {
        out.append(name);
        return;
    }
    std::size_t from = 0;
    for (std::size_t at = name.find(find); at != std::string_view::npos; at = name.find(find, from)) {
        out.append(name.substr(from, at - from)).append(put);
        from = at + find.size();
    }
    out.append(name.substr(from));
}

int TimeRenames(const std::string& folder, std::string_view find, std::string_view put, bool plain) {
    const std::vector<std::string> names = ListNames(folder);

    const std::string folderPath = folder + "/";
    std::string from = folderPath;
    std::string to = folderPath;
    long failed = 0;
    Stopwatch watch;
    for (const std::string& name : names) {
        from.resize(folderPath.size());
        from.append(name);
        to.resize(folderPath.size());
        AppendReplaced(to, name, find, put);
        const int result = plain ? rename(from.c_str(), to.c_str())
                                 : renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        if (result != 0) ++failed;
    }
    double elapsed = watch.Milliseconds();
    std::printf("rename_ms=%.3f files=%zu failed=%ld\n", elapsed, names.size(), failed);
    return 0;
}

[[noreturn]] void Usage() {
    Fail("usage: quillmark_bare make <folder> <count> [prefix] [suffix]\n"
         "       quillmark_bare readdir <folder> [repetitions]\n"
         "       quillmark_bare rename <folder> <find> <replace>\n"
         "       quillmark_bare rename-plain <folder> <find> <replace>");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) Usage();
    const std::string command = argv[1];
    const std::string folder = argv[2];
    if (command == "make" && argc >= 4 && argc <= 6) {
        return MakeFiles(folder, CountArgument(argc, argv, 3, 0), argc > 4 ? argv[4] : "IMG_",
                         argc > 5 ? argv[5] : ".jpg");
    }
    if (command == "readdir" && argc <= 4) return TimeReaddir(folder, CountArgument(argc, argv, 3, 9));
    if (command == "rename" && argc == 5) return TimeRenames(folder, argv[3], argv[4], false);
    if (command == "rename-plain" && argc == 5) return TimeRenames(folder, argv[3], argv[4], true);
    Usage();
}
