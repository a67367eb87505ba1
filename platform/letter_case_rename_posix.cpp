// The POSIX rename that changes only the letter case of a name, through a temporary
// name and a record of both names, and the mending of such a rename that a kill cut
// short, which a listing for a pass does.
#include "platform/letter_case_rename_posix.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <thread>

#include "platform/crc32.h"
#include "platform/rename_posix.h"
#include "platform/system_calls_posix.h"

namespace quillmark::platform {
namespace posix {
namespace {

using Method = FileRenamer::Method;

// The working names of a rename that changes only the letter case of a name:
// ".quillmark-" + 16 hex digits + ".rec" for the record of the two names, and the
// same + ".tmp" for the file between its two names. A rename never gives a file
// such a name, and only a record in the form that this program writes (checked
// whole, with its CRC) makes the two its own: the listing leaves out only those,
// and the mending touches nothing else.
constexpr std::string_view kWorkPrefix = ".quillmark-";
constexpr std::size_t kTokenDigits = 16;
constexpr std::string_view kRecordSuffix = ".rec";
constexpr std::string_view kTemporarySuffix = ".tmp";

}  // namespace

WorkingName KindOfName(std::string_view name) {
    if (name.size() != kWorkPrefix.size() + kTokenDigits + 4 || !name.starts_with(kWorkPrefix)) return WorkingName::none;
    for (char digit : name.substr(kWorkPrefix.size(), kTokenDigits)) {
        if (!((digit >= '0' && digit <= '9') || (digit >= 'a' && digit <= 'f'))) return WorkingName::none;
    }
    const std::string_view suffix = name.substr(kWorkPrefix.size() + kTokenDigits);
    if (suffix == kRecordSuffix) return WorkingName::record;
    if (suffix == kTemporarySuffix) return WorkingName::temporary;
    return WorkingName::none;
}

namespace {

std::string_view TokenOf(std::string_view workingName) { return workingName.substr(kWorkPrefix.size(), kTokenDigits); }

std::string WorkingPath(const std::string& folder, std::string_view token, std::string_view suffix) {
    std::string path = folder;
    path.append(kWorkPrefix).append(token).append(suffix);
    return path;
}

// A single name of a folder: no separator, not "." or "..", not empty (a zero byte
// cannot be in it: it ends each name of a record).
bool IsSingleName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos && name.size() <= 4096;
}

// A record: the form's name, then the token of its working names, the old name,
// the new name and the CRC-32 of all that in eight hex digits, each ended by a
// zero byte. It is written once, whole, before the file leaves its old name, and
// never changed: some FUSE drivers (fusefat) cannot write into a file at an offset
// after its first write, so a record that noted its steps in place would be
// damaged there.
constexpr std::string_view kRecordForm = "quillmark-letter-case-rename 1";
constexpr std::size_t kLongestRecord = kRecordForm.size() + kTokenDigits + 2 * 4096 + 8 + 5;

std::string RecordContent(std::string_view token, std::string_view oldName, std::string_view newName) {
    std::string content(kRecordForm);
    content.push_back('\0');
    content.append(token).push_back('\0');
    content.append(oldName).push_back('\0');
    content.append(newName).push_back('\0');
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(Crc32(content)));
    content.append(crc, 8).push_back('\0');
    return content;
}

struct Record {
    std::string oldName;
    std::string newName;
};

// The record, when the content is whole and in this program's form, for the token
// of its own file name, and both names are single names of the folder that differ
// in letter case alone, as the records of this program's renames do.
std::optional<Record> ParseRecord(std::string_view content, std::string_view token) {
    std::string_view fields[5];
    std::size_t at = 0;
    for (std::string_view& field : fields) {
        const std::size_t end = content.find('\0', at);
        if (end == std::string_view::npos) return std::nullopt;
        field = content.substr(at, end - at);
        at = end + 1;
    }
    if (at != content.size()) return std::nullopt;
    if (fields[0] != kRecordForm || fields[1] != token || fields[4].size() != 8) return std::nullopt;
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(Crc32(content.substr(0, at - 9))));
    if (fields[4] != std::string_view(crc, 8)) return std::nullopt;
    const std::string_view oldName = fields[2];
    const std::string_view newName = fields[3];
    if (!IsSingleName(oldName) || !IsSingleName(newName)) return std::nullopt;
    if (KindOfName(oldName) != WorkingName::none || KindOfName(newName) != WorkingName::none) return std::nullopt;
    if (!SameNameButForLetterCase(oldName, newName)) return std::nullopt;
    return Record{std::string(oldName), std::string(newName)};
}

std::string RandomToken() {
    static std::mutex mutex;
    static std::mt19937_64 random{std::random_device{}() ^ (static_cast<std::uint64_t>(getpid()) << 32)};
    std::uint64_t value = 0;
    {
        std::lock_guard lock(mutex);
        value = random();
    }
    char digits[kTokenDigits + 1];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
    return digits;
}

// Removes a record of ours, closed just before, and makes sure that its name is gone.
// A FUSE driver hears of a close only after close() has returned (the kernel sends
// it on without waiting), and a share that still holds the file open meanwhile
// refuses to remove it (smbnetfs over SMB: EBUSY): the record would stay, seen by
// every user of the share. So a removal refused as busy is tried again, for up to
// half a second, and one reported done is held done only once the name is gone.
void RemoveRecord(const std::string& record) {
    std::chrono::milliseconds pause(1);
    for (int attempt = 1;; ++attempt) {
        if (Calls().unlink(record.c_str()) != 0 && errno != ENOENT && errno != EBUSY) return;
        struct stat info {};
        if (lstat(record.c_str(), &info) != 0 && errno == ENOENT) return;
        if (attempt == 10) return;
        std::this_thread::sleep_for(pause);
        pause *= 2;
    }
}

// The folder's own lock (flock, which FUSE keeps in the kernel when the driver has
// none): shared while a rename makes, locks and writes its record, exclusive while
// a listing sorts out and mends the working names, so that it never meets a record
// not yet locked and written.
class FolderLock {
public:
    FolderLock(const std::string& folder, int operation) {
        m_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_fd >= 0) flock(m_fd, operation);
    }
    ~FolderLock() { Release(); }
    void Release() {
        if (m_fd >= 0) close(m_fd);
        m_fd = -1;
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

private:
    int m_fd = -1;
};

}  // namespace

RenameResult RenameLetterCase(const std::string& from, const std::string& to, Method method) {
    const std::string folder = ParentOf(from);
    const std::string oldName(LastComponent(from));
    const std::string newName(LastComponent(to));
    std::string token;
    std::string record;
    int recordFd = -1;
    std::string content;
    {
        // Held until the record is written, so that a listing never meets it half made.
        FolderLock shared(folder, LOCK_SH);
        for (int attempt = 0; attempt < 8 && recordFd < 0; ++attempt) {
            token = RandomToken();
            record = WorkingPath(folder, token, kRecordSuffix);
            recordFd = open(record.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
            if (recordFd < 0 && errno != EEXIST) break;
        }
        if (recordFd < 0) return RenameFailure(errno, from);
        flock(recordFd, LOCK_EX);
        content = RecordContent(token, oldName, newName);
        errno = 0;
        if (write(recordFd, content.data(), content.size()) != static_cast<ssize_t>(content.size())) {
            const int code = errno != 0 ? errno : ENOSPC;
            close(recordFd);  // before the unlink: FUSE keeps an open file that is unlinked under yet another name
            RemoveRecord(record);
            return RenameFailure(code, from);
        }
    }
    const auto dropRecord = [&] {
        close(recordFd);
        RemoveRecord(record);
    };

    // The temporary name belongs to this record alone, so a plain rename can take it.
    const std::string temporary = WorkingPath(folder, token, kTemporarySuffix);
    if (Calls().rename(from.c_str(), temporary.c_str()) != 0) {
        const int code = errno;
        dropRecord();
        return RenameFailure(code, from);
    }
    if (MoveWithoutReplacing(temporary, to, method) == 0) {
        dropRecord();
        return {};
    }
    const int code = errno;
    if (MoveWithoutReplacing(temporary, from, method) == 0) {
        dropRecord();
        return RenameFailure(code, from);
    }
    // Both names were taken in the meantime: the file stays under the temporary
    // name, and the record lets the next listing in this folder try again.
    close(recordFd);
    return RenameFailure(code, from);
}

namespace {

// What becomes of a record and its temporary file in a listing.
struct Settled {
    bool ours = false;         // a record of this program: both names are left out of the listing
    std::string fileName;      // where its file is (or, foreseen, will be) reported; empty for nowhere
    std::uint64_t fileId = 0;
    bool listedAlready = false;  // the file replaced the placeholder, which the search reported under that name
};

// Sorts out one record found in a folder, with the folder locked against new
// records. A record that is not whole and in this program's form is not ours, and
// it and its temporary name stay as they are, listed as ordinary files. A record
// that a live pass holds is left to that pass. Otherwise, in a listing that mends:
// the file under the temporary name goes under its new name, or its old one if the
// new is taken, never replacing anything but the pass's own placeholder; the record
// goes once the file has a name. A file that can go nowhere (both names taken)
// stays, and is listed, under the temporary name. A listing that foresees does the
// same in thought only; one that keeps changes nothing.
Settled SettleRecord(const std::string& folder, std::string_view recordName, Leftovers leftovers,
                     std::set<std::string>& claimed) {
    Settled settled;
    const std::string record = folder + std::string(recordName);
    // Open for writing too: where flock is carried by POSIX locks (NFS) a write lock
    // needs it. Never follow a link, never wait on a pipe.
    const int fd = open(record.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return settled;
    struct stat recordInfo {};
    if (fstat(fd, &recordInfo) != 0 || !S_ISREG(recordInfo.st_mode) ||
        recordInfo.st_size > static_cast<off_t>(kLongestRecord)) {
        close(fd);
        return settled;
    }
    const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0;  // a live pass holds it, or locks do not work here
    std::string content(static_cast<std::size_t>(recordInfo.st_size) + 1, '\0');
    std::size_t size = 0;
    for (ssize_t got; size < content.size() && (got = pread(fd, content.data() + size, content.size() - size,
                                                            static_cast<off_t>(size))) > 0;) {
        size += static_cast<std::size_t>(got);
    }
    content.resize(size);
    const std::string_view token = TokenOf(recordName);
    const std::optional<Record> parsed = ParseRecord(content, token);
    const std::string temporary = WorkingPath(folder, token, kTemporarySuffix);
    if (!parsed) {
        close(fd);
        // An empty record with no temporary file beside it is what a kill between
        // the record's creation and its write leaves (the file never left its name):
        // it holds nothing, and a listing for a pass removes it. A record of a live
        // pass, not yet written, is not met under the folder's lock; one held all the
        // same is left to its holder.
        struct stat beside {};
        if (size == 0 && (held || lstat(temporary.c_str(), &beside) != 0)) {
            settled.ours = true;
            if (!held && leftovers == Leftovers::mend) RemoveRecord(record);
        }
        return settled;
    }
    settled.ours = true;
    struct stat info {};
    // A rename of a pass only ever moves what the listing takes for a file.
    struct stat followed {};
    const bool fileThere = lstat(temporary.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) &&
                           !(S_ISLNK(info.st_mode) && stat(temporary.c_str(), &followed) == 0 && S_ISDIR(followed.st_mode));
    if (held || leftovers == Leftovers::keep) {
        close(fd);
        return settled;
    }
    if (!fileThere) {
        // The file never left its name, or reached its new one: nothing to mend.
        close(fd);
        if (leftovers == Leftovers::mend && lstat(temporary.c_str(), &info) != 0) RemoveRecord(record);
        return settled;
    }
    settled.fileId = info.st_ino;
    const std::string oldPath = folder + parsed->oldName;
    const std::string newPath = folder + parsed->newName;
    // The kill came between the reservation of the new name and the rename over it
    // when the new name holds an empty plain file no older than the record, which was
    // written before the file left its old name: the placeholder, made after it. An
    // empty file of someone else's is older, unless made in the instants after (and
    // then it is an empty file: a name lost, no content).
    // An SMB share stamps a file with the time its last handle closed, so a record
    // whose writer was killed carries the time of the kill, after the placeholder's.
    // There the folder ignores letter case, though, and then nothing but the file
    // itself can have stood under the new name before it left its old one: the old
    // name leads to the very same empty file (the same time to the nanosecond; a FUSE
    // driver may number each spelling of a name anew).
    const auto placeholderAtNewName = [&](Placeholder& found) {
        struct stat target {};
        if (lstat(newPath.c_str(), &target) != 0 || !S_ISREG(target.st_mode) || target.st_size != 0) return false;
        found = {true, target.st_dev, target.st_ino};
        const auto notBefore = [](const timespec& a, const timespec& b) {
            return a.tv_sec > b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec >= b.tv_nsec);
        };
        if (notBefore(target.st_mtim, recordInfo.st_mtim)) return true;
        struct stat old {};
        return lstat(oldPath.c_str(), &old) == 0 && S_ISREG(old.st_mode) && old.st_size == 0 &&
               old.st_mtim.tv_sec == target.st_mtim.tv_sec && old.st_mtim.tv_nsec == target.st_mtim.tv_nsec;
    };
    if (leftovers == Leftovers::foresee) {
        close(fd);
        struct stat other {};
        Placeholder found;
        auto freeName = [&](const std::string& name, const std::string& path) {
            return !claimed.contains(FoldLetterCase(name)) && lstat(path.c_str(), &other) != 0 && errno == ENOENT;
        };
        if (freeName(parsed->newName, newPath)) {
            settled.fileName = parsed->newName;
        } else if (!claimed.contains(FoldLetterCase(parsed->newName)) && placeholderAtNewName(found)) {
            settled.fileName = parsed->newName;
            settled.listedAlready = true;
        } else if (freeName(parsed->oldName, oldPath)) {
            settled.fileName = parsed->oldName;
        } else {
            settled.fileName = std::string(kWorkPrefix) + std::string(token) + std::string(kTemporarySuffix);
        }
        claimed.insert(FoldLetterCase(settled.fileName));
        return settled;
    }
    if (MoveWithoutReplacing(temporary, newPath, Method::noReplaceFlag) == 0) {
        settled.fileName = parsed->newName;
    } else {
        Placeholder found;
        if (errno == EEXIST && placeholderAtNewName(found)) {
            StopSignalsHeld stopsHeld;
            if (ReplacePlaceholder(temporary, newPath, found) == 0) {
                settled.fileName = parsed->newName;
                settled.listedAlready = true;
            }
        }
        if (settled.fileName.empty() && MoveWithoutReplacing(temporary, oldPath, Method::noReplaceFlag) == 0) {
            settled.fileName = parsed->oldName;
        }
    }
    close(fd);  // before the unlink: FUSE keeps an open file that is unlinked under yet another name
    if (settled.fileName.empty()) {
        settled.fileName = std::string(kWorkPrefix) + std::string(token) + std::string(kTemporarySuffix);
    } else {
        RemoveRecord(record);
    }
    return settled;
}

bool IsDirectoryAt(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

void SettleWorkingNames(const std::string& folder, const std::vector<SetAside>& setAside, Leftovers leftovers,
                        const EntryVisitor& visit) {
    // Under the folder's lock no rename makes a record: each record found is whole
    // and locked by its live pass, or left by a dead one.
    FolderLock exclusive(folder, LOCK_EX);
    std::set<std::string> claimed;  // names that a foreseen mending gives, in one letter case
    std::map<std::string, Settled, std::less<>> records;  // by token
    for (const SetAside& entry : setAside) {
        if (KindOfName(entry.name) != WorkingName::record) continue;
        records.emplace(std::string(TokenOf(entry.name)), SettleRecord(folder, entry.name, leftovers, claimed));
    }
    exclusive.Release();
    // A record of ours is left out, and so is its temporary name unless a folder has it.
    for (const SetAside& entry : setAside) {
        const auto found = records.find(TokenOf(entry.name));
        if (found == records.end() || !found->second.ours ||
            (KindOfName(entry.name) == WorkingName::temporary && entry.isDirectory)) {
            visit(entry.name, entry.isDirectory, entry.id);
        }
    }
    for (const auto& [token, settled] : records) {
        if (!settled.ours || settled.fileName.empty() || settled.listedAlready) continue;
        visit(settled.fileName, IsDirectoryAt(folder + settled.fileName), settled.fileId);
    }
}

}  // namespace posix

bool IsWorkingName(std::string_view name) { return posix::KindOfName(name) != posix::WorkingName::none; }

}  // namespace quillmark::platform
