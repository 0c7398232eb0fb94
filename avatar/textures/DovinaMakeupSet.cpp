/*
 * Unpacks a zip of makeup images into one asset result per property. Create opens the archive over
 * the caller's bytes, checks every entry's name and size in a first pass, and reads and decodes
 * the accepted entries in a second. FlagOfEntryName decides which property an entry belongs to;
 * files that match none are skipped but still count towards the limits. The results stay in one
 * map until ReleaseMakeupDependencies or Dispose releases them.
 */
#include "avatar/textures/DovinaMakeupSet.h"

#include "avatarclient/metadata/DovinaEditablePropertyAttribute.h"
#include "engine/Log.h"

#include <zip.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace qv {
namespace {

// Discarding closes the archive without writing anything back, which suits one that is only read.
struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

// A name that stays inside the archive's own folder.
bool PlainName(std::string_view name) {
    if (name.empty() || name.size() > DovinaMakeupSet::kMaxNameLength) return false;
    if (name.front() == '/' || name.find('\\') != std::string_view::npos || name.find(':') != std::string_view::npos) return false;
    std::size_t start = 0;
    // Walks the parts between slashes: "a/../b" gives "a", ".." and "b" and is refused, while
    // "..b" passes. When no slash is left, end is the name's length, so start moves past it and
    // the loop stops.
    while (start <= name.size()) {
        const std::size_t end = std::min(name.find('/', start), name.size());
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// Fills out with exactly size bytes. zip_fread may return fewer than asked, hence the loop; an
// error or an early end fails the entry.
bool ReadEntry(zip_t* archive, zip_uint64_t index, std::uint64_t size, std::vector<std::uint8_t>& out) {
    std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive, index, 0));
    if (!entry) return false;
    out.assign(static_cast<std::size_t>(size), 0);
    std::uint64_t read = 0;
    while (read < size) {
        const zip_int64_t n = zip_fread(entry.get(), out.data() + read, size - read);
        if (n <= 0) return false;
        read += static_cast<std::uint64_t>(n);
    }
    // An entry longer than its header says is refused, not cut.
    std::uint8_t extra = 0;
    return zip_fread(entry.get(), &extra, 1) == 0;
}

} // namespace

// "face/EyeShadow_01.png" is cut to "EyeShadow_01.png", then "EyeShadow_01", then "EyeShadow". A
// name such as "_01.png" leaves nothing and gives none.
std::optional<DovinaPropertyFlag> DovinaMakeupSet::FlagOfEntryName(std::string_view name) {
    const std::size_t slash = name.find_last_of('/');
    if (slash != std::string_view::npos) name.remove_prefix(slash + 1);
    const std::size_t dot = name.find('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    name = name.substr(0, name.find('_'));
    if (name.empty()) return std::nullopt;
    // Starts at 1, so the flag at index 0 is never matched.
    for (std::size_t i = 1; i < kDovinaPropertyFlagCount; ++i) {
        const std::string_view flagName = kDovinaPropertyFlagNames[i];
        if (flagName.size() != name.size()) continue;
        if (std::equal(flagName.begin(), flagName.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            })) {
            return DovinaPropertyFlagAt(i);
        }
    }
    return std::nullopt;
}

std::shared_ptr<DovinaMakeupSet> DovinaMakeupSet::Create(std::span<const std::uint8_t> zipBytes) {
    if (zipBytes.empty()) return nullptr;
    zip_error_t error;
    zip_error_init(&error);
    // The 0 leaves the buffer with the caller: libzip neither copies nor frees it, so zipBytes
    // must last as long as archive does.
    zip_source_t* source = zip_source_buffer_create(zipBytes.data(), zipBytes.size(), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return nullptr;
    }
    std::unique_ptr<zip_t, ZipCloser> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    zip_error_fini(&error);
    if (!archive) {
        // An opened archive owns its source, but after a failed open the source is still the
        // caller's to free.
        zip_source_free(source);
        return nullptr;
    }
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0 || static_cast<std::uint64_t>(count) > kMaxEntries) {
        engine::Log::Warning("A makeup set with " + std::to_string(count) + " entries was refused");
        return nullptr;
    }

    // Every name and size is checked before anything is decoded.
    struct Accepted {
        zip_uint64_t index;
        std::uint64_t size;
        DovinaPropertyFlag flag;
    };
    std::vector<Accepted> accepted;
    std::uint64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        if (zip_stat_index(archive.get(), index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE)) {
            return nullptr;
        }
        const std::string_view name = stat.name;
        if (!PlainName(name)) {
            engine::Log::Warning("A makeup set with the entry name '" + std::string(name.substr(0, 64)) + "' was refused");
            return nullptr;
        }
        if (name.back() == '/') continue;
        if (stat.size > kMaxEntryBytes) {
            engine::Log::Warning("A makeup set with an entry of " + std::to_string(stat.size) + " bytes was refused");
            return nullptr;
        }
        // 256 entries at the 16 MiB bound would make 4 GiB, hence a separate limit on the sum.
        // Each size is bounded just above, so the addition cannot wrap.
        if ((total += stat.size) > kMaxTotalBytes) {
            engine::Log::Warning("A makeup set of more than " + std::to_string(kMaxTotalBytes) + " bytes was refused");
            return nullptr;
        }
        if (auto flag = FlagOfEntryName(name)) accepted.push_back({index, stat.size, *flag});
    }

    auto set = std::make_shared<DovinaMakeupSet>();
    std::vector<std::uint8_t> bytes;
    for (const Accepted& entry : accepted) {
        // On failure the half-filled set is destroyed, and its destructor releases the results
        // gathered so far.
        if (!ReadEntry(archive.get(), entry.index, entry.size, bytes)) return nullptr;
        auto result = DovinaRequestResult::FromBytes(bytes, DovinaAssetRequest::AssetType::TextureWithChunk, true);
        auto& slot = set->results_[entry.flag];
        // "Lips_01.png" and "Lips_02.png" share one slot: the later entry wins and the earlier
        // result is released.
        if (slot) slot->SafeRelease();
        slot = std::move(result);
    }
    return set;
}

DovinaMakeupSet::~DovinaMakeupSet() { Dispose(); }

DovinaAssetRequest::Result DovinaMakeupSet::GetRequestResult(DovinaPropertyFlag flag) const {
    auto it = results_.find(flag);
    return it == results_.end() ? nullptr : it->second;
}

void DovinaMakeupSet::ReleaseMakeupDependencies() {
    for (auto it = results_.begin(); it != results_.end();) {
        const auto* attribute = DovinaEditablePropertyAttribute::Declared(it->first);
        const bool makeup = attribute && attribute->group == DovinaPropertyGroupFlag::Makeup && it->first != DovinaPropertyFlag::EyeLash;
        if (!makeup) {
            ++it;
            continue;
        }
        if (it->second) it->second->SafeRelease();
        // erase returns the next element, which is why the loop header does not advance the
        // iterator.
        it = results_.erase(it);
    }
}

void DovinaMakeupSet::Dispose() {
    for (auto& [flag, result] : results_) {
        if (result) result->SafeRelease();
    }
    // Emptying the map keeps a second Dispose, such as the destructor's, from releasing a result
    // twice.
    results_.clear();
}

} // namespace qv
