/*
 * Unpacks a voice archive into the folder that holds it, staging everything first so that errors
 * before the final move leave the items already there untouched. UnzipProcess calls Extract, which
 * tests the archive and its entry names, writes the entries under "new" in a StagingFolder, and
 * then has MoveIntoPlace swap the top-level items in by rename, with the old ones parked under
 * "old". Results and errors travel in one UnzipOutcome. An archive found damaged, holding a
 * refused entry or colliding with what is on disk is deleted; one stopped by cancellation, lack of
 * space or a failed write is kept.
 */
#include "content/UnzipVoiceContent.h"

#include "engine/AtomicFileWriter.h"
#include "engine/Guid.h"
#include "engine/JsonParse.h"

#include <zip.h>

#include <sys/stat.h>

#include <algorithm>
#include <exception>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <string_view>
#include <system_error>

namespace qv {
namespace {

namespace fs = std::filesystem;

struct ZipCloser {
    // The archive is only ever read here, so it is closed with zip_discard, which writes nothing
    // back.
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

// Gives null when libzip cannot open the file. The error code is dropped, so callers report the
// failure in their own words.
ZipPtr Open(const fs::path& archive, int flags) {
    int error = 0;
    return ZipPtr(zip_open(archive.c_str(), flags, &error));
}

// A relative path that takes no parent step; an absolute one, or one with "..", is refused.
bool SafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    std::size_t start = 0;
    // Compares whole steps, so "a..b" passes while "a/../b" does not. With a trailing slash, as in
    // "a/", start reaches 2, equal to size(), and the last step is an empty string; substr still
    // accepts that position.
    while (start <= name.size()) {
        std::size_t end = name.find('/', start);
        if (end == std::string_view::npos) end = name.size();
        if (name.substr(start, end - start) == "..") return false;
        start = end + 1;
    }
    return !fs::path(name).lexically_normal().empty();
}

// Links, devices and pipes are refused; only files and folders are written.
bool PlainEntry(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
    // The upper 16 bits are read as a Unix file mode, which holds only for entries marked as made
    // on Unix; others are not judged by type.
    if (system != ZIP_OPSYS_UNIX) return true;
    // A link with mode 0120777 gives type 0120000 and is refused. Type 0 means the entry recorded
    // permissions but no file type, which is accepted.
    const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG || type == S_IFDIR;
}

// The first step of an entry's name: the file or folder it puts beside the archive.
std::string TopName(std::string_view name) {
    // Normalising first makes "./voice/a.wav" give "voice", the same top-level item as
    // "voice/a.wav". A name such as "./" normalises to "." and gives an empty result, which
    // RefusedEntry treats as a refusal.
    const fs::path normal = fs::path(name).lexically_normal();
    if (normal.empty()) return "";
    const std::string top = normal.begin()->string();
    return top == "." || top == ".." || top == "/" ? std::string() : top;
}

// Voice meta files are small; a larger one names no voice.
constexpr std::uintmax_t kMaxMetaBytes = 1 << 20;

// The entries' stated sizes, summed; -1 when the archive holds more than the limits allow.
std::int64_t StatedTotal(zip_t* archive, const UnzipLimits& limits) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > limits.maxEntries) return -1;
    std::int64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) return -1;
        // The size is checked before the cast and the sum, so neither can overflow: with the
        // default 2 GiB limit, total stays below 4 GiB even before the check that follows the
        // addition. An entry that states no size fails the whole archive.
        if (!(stat.valid & ZIP_STAT_SIZE) || stat.size > static_cast<zip_uint64_t>(limits.maxTotalBytes)) return -1;
        total += static_cast<std::int64_t>(stat.size);
        if (total > limits.maxTotalBytes) return -1;
    }
    return total;
}

// Reads one entry through the buffer, handing each block to sink; false on a read error, on more
// bytes than the entry states, or when sink refuses a block.
template <class Sink> bool ReadEntry(zip_t* archive, zip_uint64_t index, std::vector<char>& buffer, Sink&& sink) {
    zip_stat_t stat;
    if (zip_stat_index(archive, index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) return false;
    EntryPtr entry(zip_fopen_index(archive, index, 0));
    if (!entry) return false;
    zip_uint64_t read = 0;
    while (true) {
        // Reading goes on until zip_fread returns 0, even when the stated size has been reached,
        // because libzip compares the checksum at the end of the data and reports a mismatch as a
        // negative result.
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (n == 0) break;
        read += static_cast<zip_uint64_t>(n);
        // Checked before the block goes to sink, so bytes beyond the stated size are never handed
        // on and the limits summed by StatedTotal also bound what is written.
        if (read > stat.size) return false;
        if (!sink(buffer.data(), static_cast<std::size_t>(n))) return false;
    }
    return read == stat.size;
}

void DeleteArchive(const fs::path& archive, UnzipOutcome& outcome) {
    std::error_code ec;
    fs::remove(archive, ec);
    // Removing a file that is already gone is no error, so that counts as deleted too. An error
    // set earlier is kept, since it tells why the archive was being deleted.
    outcome.archiveDeleted = !ec && !fs::exists(archive, ec);
    if (!outcome.archiveDeleted && outcome.error.empty()) outcome.error = "the archive could not be deleted";
}

// The first refused entry of the archive, or nothing: every entry must be a plain file or folder
// with a relative name that takes no parent step.
std::optional<std::string> RefusedEntry(zip_t* archive) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        const char* rawName = zip_get_name(archive, index, 0);
        // An entry whose name cannot be read becomes an empty string, which SafeEntryName refuses.
        // The caller must therefore test whether the optional holds a value, not whether the text
        // is empty.
        const std::string name = rawName ? rawName : "";
        if (!SafeEntryName(name) || !PlainEntry(archive, index) || TopName(name).empty()) return name;
    }
    return std::nullopt;
}

// The voice id a meta file names; empty when it cannot be read.
std::string VoiceIdOf(const fs::path& meta) {
    std::error_code ec;
    const auto size = fs::file_size(meta, ec);
    // The size is tested before the file is read, so a huge file is never loaded into memory.
    if (ec || size > kMaxMetaBytes) return "";
    std::ifstream in(meta, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const engine::Json json = engine::ParseJson(text, false);
    if (!json.is_object()) return "";
    const auto id = json.find("id");
    return id != json.end() && id->is_string() ? id->get<std::string>() : "";
}

bool IsVoiceMeta(const fs::path& path) { return path.filename().string().find(".voicemeta") != std::string::npos; }

// The voices whose meta files lie in a file or folder already on disk; links are not followed.
std::set<std::string> VoicesIn(const fs::path& path) {
    std::set<std::string> ids;
    std::error_code ec;
    if (fs::is_regular_file(fs::symlink_status(path, ec))) {
        if (IsVoiceMeta(path)) ids.insert(VoiceIdOf(path));
    } else {
        for (auto it = fs::recursive_directory_iterator(path, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            std::error_code typeError;
            // is_regular_file follows links, so a link to a meta file would pass it; the
            // is_symlink test keeps such links out.
            if (it->is_regular_file(typeError) && !it->is_symlink(typeError) && IsVoiceMeta(it->path())) {
                ids.insert(VoiceIdOf(it->path()));
            }
        }
    }
    // Metas without a usable string id all yield "", which is no voice and must not be compared as
    // one.
    ids.erase("");
    return ids;
}

// What stops the staged top-level item from taking the place of the one on disk: a link or
// anything but a file or folder, the archive itself, or a meta file of a voice the archive does
// not hold. Empty when nothing stops it.
std::string Obstacle(const fs::path& destination, const fs::path& archive, const std::set<std::string>& voices) {
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(destination, ec);
    if (!fs::exists(status)) return "";
    // Equality works on the path text, so both sides must be built from the same absolute,
    // normalised archive path, as Extract does.
    if (destination == archive) return "it would replace the archive itself";
    if (!fs::is_regular_file(status) && !fs::is_directory(status)) {
        return destination.filename().string() + " on disk is not a plain file or folder";
    }
    // If the archive holds voice "a" and the folder on disk holds metas of "a" and "b", then "b"
    // is not in voices and the swap is refused, because replacing the folder would take "b" away.
    for (const std::string& id : VoicesIn(destination)) {
        if (!voices.count(id)) return "it would change " + destination.filename().string() + " of the voice " + id;
    }
    return "";
}

// Whether a file the archive wrote stands where it also puts a folder.
bool StagedFileInTheWay(const fs::path& staged, fs::path folder) {
    // Climbs from the folder towards staged, looking for a file on the way. After an entry "a" was
    // written as a file, the entry "a/b.wav" needs the folder "a", and the first step finds the
    // file there. The has_relative_path test ends the climb at the root should staged never be
    // met.
    for (; folder != staged && folder.has_relative_path(); folder = folder.parent_path()) {
        std::error_code ec;
        if (fs::is_regular_file(fs::symlink_status(folder, ec))) return true;
    }
    return false;
}

// A folder of its own beside the archive, removed with everything in it when dropped.
class StagingFolder {
public:
    explicit StagingFolder(const fs::path& target) {
        // create_directory returns false for a folder that already exists, so a name in use is
        // never adopted and another is drawn. After eight failures Path() stays empty, which the
        // caller must check. Lying beside the archive keeps the folder on the same file system in
        // the usual case, which rename needs.
        for (int attempt = 0; attempt < 8 && path_.empty(); ++attempt) {
            fs::path candidate = target / (std::string(kUnzipStagingPrefix) + engine::Guid::NewGuid().ToString('N').substr(0, 12));
            std::error_code ec;
            if (fs::create_directory(candidate, ec) && !ec) path_ = std::move(candidate);
        }
    }
    ~StagingFolder() {
        if (path_.empty()) return;
        std::error_code ec;
        fs::remove_all(path_, ec);
        if (ec) engine::Log::Warning("Cannot remove " + path_.string() + ": " + ec.message());
    }
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

// Puts each staged top-level item in its place, the old one moved aside first; a failure puts
// back what had moved, so the folder is as before.
bool MoveIntoPlace(const fs::path& staged, const fs::path& aside, const fs::path& target,
                   const std::vector<std::string>& items, std::string& error) {
    struct Moved {
        std::string name;
        bool hadOld = false;
        bool placed = false;
    };
    std::vector<Moved> moved;
    auto undo = [&] {
        // Undone in reverse order. The new item has to leave before the old one can return, so
        // when that first rename fails the old one is not moved. Errors here are logged only, as
        // the caller already gets the error that started the undo.
        for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
            std::error_code placedError;
            std::error_code oldError;
            if (it->placed) fs::rename(target / it->name, staged / it->name, placedError);
            if (it->hadOld && !placedError) fs::rename(aside / it->name, target / it->name, oldError);
            const std::error_code& ec = placedError ? placedError : oldError;
            if (ec) engine::Log::Error("Cannot put back " + (target / it->name).string() + ": " + ec.message());
        }
    };
    std::error_code ec;
    fs::create_directory(aside, ec);
    if (ec) {
        error = "cannot make " + aside.string() + ": " + ec.message();
        return false;
    }
    for (const std::string& name : items) {
        Moved step{name};
        const fs::path destination = target / name;
        if (fs::exists(fs::symlink_status(destination, ec))) {
            // An existing folder is replaced whole, not merged: files found only in the old one go
            // to aside and vanish with the staging folder. If this rename fails the item has not
            // moved, so it is not recorded and only earlier items are undone.
            fs::rename(destination, aside / name, ec);
            if (ec) {
                error = "cannot move " + destination.string() + " aside: " + ec.message();
                undo();
                return false;
            }
            step.hadOld = true;
        }
        fs::rename(staged / name, destination, ec);
        if (ec) {
            error = "cannot move " + destination.string() + " into place: " + ec.message();
            // Recorded with placed still false, so undo only brings the old item back. With items
            // A and B where B fails here, undo restores B's old one, then returns A's new one to
            // staged and restores A's old one.
            moved.push_back(step);
            undo();
            return false;
        }
        step.placed = true;
        moved.push_back(step);
    }
    return true;
}

void Extract(const fs::path& archive, const UnzipLimits& limits, const std::atomic<bool>* cancel,
             UnzipOutcome& outcome) {
    std::vector<char> buffer(kZipBufferSize);
    // Made absolute because a bare "voice.zip" has an empty parent path, which would leave no
    // target folder to work in.
    const fs::path archivePath = fs::absolute(archive).lexically_normal();
    const fs::path target = archivePath.parent_path();
    if (!ValidateZipFile(archive, limits)) {
        outcome.error = "damaged, empty or oversized archive deleted";
        DeleteArchive(archive, outcome);
        return;
    }
    ZipPtr zip = Open(archive, ZIP_RDONLY);
    if (!zip) {
        outcome.error = "the archive could not be opened again";
        return;
    }
    // One entry that could land outside its folder, or be a link, refuses the whole archive.
    if (const std::optional<std::string> refused = RefusedEntry(zip.get())) {
        outcome.skipped.push_back(*refused);
        outcome.error = "the entry \"" + *refused + "\" is not a plain file or folder inside the archive; archive deleted";
        zip.reset();
        DeleteArchive(archive, outcome);
        return;
    }
    outcome.valid = true;
    std::error_code ec;
    const std::int64_t total = StatedTotal(zip.get(), limits);
    const fs::space_info space = fs::space(target, ec);
    // When the free space cannot be queried, ec is set and the comparison is skipped; a disk that
    // is really full then shows up as a write error.
    if (total < 0 || (!ec && static_cast<std::uintmax_t>(total) > space.available)) {
        outcome.error = "not enough space to unpack the archive; kept for a later attempt";
        return;
    }
    const StagingFolder staging(target);
    if (staging.Path().empty()) {
        outcome.error = "cannot make a folder to unpack into beside " + archive.string();
        return;
    }
    const fs::path staged = staging.Path() / "new";
    const fs::path aside = staging.Path() / "old";
    std::vector<std::string> items;
    std::vector<std::string> metaNames;
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (cancel && cancel->load()) {
            outcome.error = "stopped before the end; the archive is kept";
            return;
        }
        const auto index = static_cast<zip_uint64_t>(i);
        const char* rawName = zip_get_name(zip.get(), index, 0);
        const std::string name = rawName ? rawName : "";
        const std::string top = TopName(name);
        if (top.empty()) continue;
        // Entries "voice/a.wav" and "voice/b.wav" give the single item "voice", which is later
        // moved with one rename.
        if (std::find(items.begin(), items.end(), top) == items.end()) items.push_back(top);
        // back() needs a non-empty name, which the check on top above ensures.
        const bool isFolder = name.back() == '/';
        const fs::path destination = (staged / fs::path(name)).lexically_normal();
        const fs::path folder = isFolder ? destination : destination.parent_path();
        std::error_code folderError;
        fs::create_directories(folder, folderError);
        std::error_code typeError;
        const bool fileInTheWay = folderError && StagedFileInTheWay(staged, folder);
        // Catches the clash in both orders: a file stored before a folder of the same name, and a
        // folder stored before the file. Stored this way the archive can never be unpacked, so it
        // is deleted rather than kept.
        if (fileInTheWay || (!isFolder && fs::is_directory(fs::symlink_status(destination, typeError)))) {
            outcome.error = "the entry \"" + name + "\" is both a file and a folder; archive deleted";
            zip.reset();
            DeleteArchive(archive, outcome);
            return;
        }
        if (folderError) {
            outcome.error = "cannot create " + folder.string() + ": " + folderError.message();
            return;
        }
        if (isFolder) continue;
        engine::AtomicFileWriter writer(destination, ".unzip");
        if (!writer.Open()) {
            outcome.error = writer.Error();
            return;
        }
        const bool copied = ReadEntry(zip.get(), index, buffer, [&](const char* data, std::size_t size) {
            // Testing cancel for each block lets a stop take effect inside a large entry, not just
            // between entries; returning false makes ReadEntry give up.
            return !(cancel && cancel->load()) && writer.Write(data, size);
        });
        if (!copied || !writer.Commit()) {
            outcome.error = "writing " + name + " failed" + (writer.Error().empty() ? std::string() : ": " + writer.Error());
            return;
        }
        if (name.find(".voicemeta") != std::string::npos &&
            std::find(metaNames.begin(), metaNames.end(), name) == metaNames.end()) {
            metaNames.push_back(name);
        }
    }
    zip.reset();
    // Whatever is already there may be replaced only when it belongs to no other voice.
    std::set<std::string> voices;
    // The ids come from the staged copies, since Obstacle must know the archive's voices before
    // anything in the target folder changes.
    for (const std::string& name : metaNames) voices.insert(VoiceIdOf(staged / name));
    voices.erase("");
    for (const std::string& item : items) {
        const std::string obstacle = Obstacle(target / item, archivePath, voices);
        if (!obstacle.empty()) {
            outcome.error = "refused: " + obstacle + "; archive deleted";
            DeleteArchive(archive, outcome);
            return;
        }
    }
    // The last point at which a stop is heeded; once the moves begin they run to the end or are
    // undone.
    if (cancel && cancel->load()) {
        outcome.error = "stopped before the end; the archive is kept";
        return;
    }
    std::string error;
    if (!MoveIntoPlace(staged, aside, target, items, error)) {
        outcome.error = error;
        return;
    }
    for (const std::string& name : metaNames) outcome.voiceMetaFiles.push_back((target / fs::path(name)).lexically_normal());
    DeleteArchive(archive, outcome);
    // If the archive remains on disk the outcome is not complete, and UnzipProcess then clears the
    // list of meta files.
    outcome.complete = outcome.archiveDeleted;
}

} // namespace

bool ValidateZipFile(const std::filesystem::path& archive, const UnzipLimits& limits) {
    try {
        std::error_code ec;
        const auto size = fs::file_size(archive, ec);
        if (ec || size == 0) return false;
        // ZIP_CHECKCONS adds libzip's stricter consistency checks on opening. The stated sizes are
        // tested before any data is unpacked, so an oversized archive is turned down early.
        ZipPtr zip = Open(archive, ZIP_RDONLY | ZIP_CHECKCONS);
        if (!zip || StatedTotal(zip.get(), limits) < 0) return false;
        std::vector<char> buffer(kZipBufferSize);
        const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
        for (zip_int64_t i = 0; i < count; ++i) {
            if (!ReadEntry(zip.get(), static_cast<zip_uint64_t>(i), buffer,
                           [](const char*, std::size_t) { return true; })) {
                return false;
            }
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Must not run while an archive in the same folder is being unpacked, as it would delete the
// staging folder in use. A folder that cannot be listed gives an empty loop.
void RemoveUnzipLeftovers(const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code typeError;
        // is_directory follows links, so links are excluded separately. rfind with position 0
        // matches only names that begin with the prefix.
        if (!entry.is_directory(typeError) || entry.is_symlink(typeError) ||
            entry.path().filename().string().rfind(kUnzipStagingPrefix, 0) != 0) {
            continue;
        }
        std::error_code removeError;
        fs::remove_all(entry.path(), removeError);
        if (removeError) engine::Log::Warning("Cannot remove " + entry.path().string() + ": " + removeError.message());
    }
}

// Extract fills the outcome by reference, so fields set before an exception survive it, and
// unwinding still removes the staging folder.
UnzipOutcome UnzipProcess(const std::filesystem::path& archive, const UnzipLimits& limits,
                          const std::atomic<bool>* cancel) {
    UnzipOutcome outcome;
    try {
        Extract(archive, limits, cancel, outcome);
    } catch (const std::exception& e) {
        outcome.error = e.what();
    } catch (...) {
        outcome.error = "unknown failure";
    }
    if (!outcome.complete) outcome.voiceMetaFiles.clear();
    return outcome;
}

} // namespace qv
