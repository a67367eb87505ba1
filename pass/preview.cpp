/*
 * Runs a pass in the model alone: the listing's entries fill a forecast, then each file in list
 * order gets its new name, a foreseen cause and one call to the sink. The forecast keeps the
 * folder's own names in one set and those of other folders that new names lead into in a map,
 * looked up once per identity.
 */
#include "pass/preview.h"

#include "pass/interruption.h"

namespace quillmark {

RenameForecast::RenameForecast(std::u16string_view folderPath, std::size_t expectedEntries)
    : m_folderPath(folderPath), m_folder(platform::EncodeName(folderPath)) {
    m_main.names.Reserve(expectedEntries);  // a rename takes one name out as it puts one in
    m_main.path = m_folder;
    m_main.maxName = platform::MaxNameBytes(folderPath);
    // True only once the caller has added every entry: from then on a name not in the set counts
    // as free, without asking the disk.
    m_main.complete = true;
}

// The reference stays good while later paths are added, since an unordered_map never moves its
// elements.
const platform::FolderIdentity& RenameForecast::Identify(const std::string& path) {
    auto found = m_identities.find(path);
    if (found != m_identities.end()) return found->second;
    return m_identities.emplace(path, platform::IdentifyFolder(platform::DecodeName(path))).first->second;
}

RenameForecast::KnownFolder& RenameForecast::FolderAt(const platform::FolderIdentity& identity,
                                                      const std::string& path) {
    // Must be set before FoldsLetterCase below, which reads its mount.
    if (!m_mainIdentity) m_mainIdentity = platform::IdentifyFolder(m_folderPath);
    // A path that leads back to the pass's folder must share its names, or renames through either
    // spelling would miss each other.
    if (identity == *m_mainIdentity) return m_main;
    auto [place, added] = m_others.try_emplace(FolderKey{identity.mount, identity.device, identity.node});
    if (added) {
        place->second.path = path;
        place->second.maxName = platform::MaxNameBytes(platform::DecodeName(path));
        place->second.foldCase = FoldsLetterCase(identity, path);
    }
    return place->second;
}

PassCounts PreviewPass(const std::u16string& folderPath, const FolderListing& listing, const RenameParams& params,
                       PassSink& sink, const std::atomic<bool>* cancel) {
    const std::int32_t count = listing.files.size();
    RenameForecast forecast(folderPath, static_cast<std::size_t>(count) + listing.others.size());
    listing.files.ForEach([&forecast](std::string_view name) { forecast.AddExistingEntry(name); });
    for (const std::string& name : listing.others) forecast.AddExistingEntry(name);

    PassCounts counts;
    std::int32_t i = 0;
    listing.files.ForEach([&](std::string_view oldBytes) {
        if (StopRequested() || (cancel != nullptr && cancel->load(std::memory_order_relaxed))) return false;
        const std::string newBytes = platform::EncodeName(MakeNewName(params, platform::DecodeName(oldBytes), i));
        // Called once per file and in order, since a foreseen success changes the names that later
        // files meet.
        const platform::FileErrorCause cause = forecast.Foresee(oldBytes, newBytes);
        FileStatus status = FileStatus::failed;
        if (cause != platform::FileErrorCause::none) {
            ++counts.failed;
        } else if (newBytes == oldBytes) {
            status = FileStatus::unchanged;
            ++counts.unchanged;
        } else {
            status = FileStatus::renamed;
            ++counts.renamed;
        }
        sink.File(i, count, oldBytes, newBytes, status, cause);
        ++i;
        return true;
    });
    // With 5 files and a stop after 3, i is 3, the place of the first file left; a stop asked for
    // after the last file leaves i equal to count and goes unreported.
    if (i < count) {
        counts.stopped = true;
        sink.Stopped(i, count, StopReason::requested);
    }
    return counts;
}

}  // namespace quillmark
