/*
 * Writes a list of files into a zip package with libzip and unpacks such a package into an empty
 * folder. For export, ManuscriptEntries pairs entry names with file handles and Write turns the
 * pairs into an archive. Unpack works in two passes: the first checks the table and builds a plan,
 * the second writes files from that plan alone. Write reports failure by throwing, whereas Unpack
 * catches what its second pass throws, empties the folder and returns a refusal with the reason.
 */
#include "manuscript/ManuscriptPackageArchive.h"

#include "manuscript/Manuscript.h"

#include "engine/Log.h"
#include "host/files/IFileWrapper.h"
#include "host/files/NormalFileHandle.h"

#include <zip.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <stdexcept>

#include <sys/stat.h>

namespace qv {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t CHUNK = 4096;

// Discarding frees the archive without writing pending changes. That suits both users: Unpack only
// reads, and a Write that throws midway must not produce a half-filled package.
struct ArchiveCloser {
    void operator()(zip_t* archive) const {
        if (archive) zip_discard(archive);
    }
};
using ArchivePtr = std::unique_ptr<zip_t, ArchiveCloser>;

// In Unpack the entry is declared after the archive and inside the loop, so it is closed before
// the archive it reads from is discarded.
struct EntryCloser {
    void operator()(zip_file_t* file) const {
        if (file) zip_fclose(file);
    }
};

std::string ZipError(zip_t* archive) {
    zip_error_t* error = archive ? zip_get_error(archive) : nullptr;
    return error ? zip_error_strerror(error) : "unknown error";
}

// Removes what is in the folder but keeps the folder itself. Errors are swallowed, as this runs
// while another failure is being reported.
void EmptyFolder(const fs::path& folder) {
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder, ec)) fs::remove_all(item.path(), ec);
}

ManuscriptPackageArchive::UnpackResult Refuse(const std::string& message) {
    engine::Log::Error("Refusing manuscript package: " + message);
    return {false, message, {}};
}

} // namespace

// Backslashes are turned first so that the later steps need to look for "/" only: "C:\a\b.wav"
// becomes "C:/a/b.wav", then "/a/b.wav", then "a/b.wav".
std::string ManuscriptPackageArchive::CleanEntryName(std::string name) {
    for (char& c : name) {
        if (c == '\\') c = '/';
    }
    if (name.size() >= 2 && name[1] == ':') name.erase(0, 2);
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
    return name;
}

std::vector<ManuscriptPackageArchive::Entry> ManuscriptPackageArchive::ManuscriptEntries(const Manuscript& manuscript,
                                                                                         IFileWrapper& store) {
    std::vector<Entry> entries;
    const std::string& id = manuscript.ID;
    if (FileHandlePtr document = store.FindFile("", id + Manuscript::ManuscriptObjectDefix)) {
        // The name comes from the store's handle, while the content is read from the manuscript's
        // own FilePath when it has one.
        entries.push_back({document->Name(), manuscript.FilePath ? manuscript.FilePath : document});
    }
    if (FileHandlePtr thumbnail = store.FindFile("", id + Manuscript::ManuscriptThumbnailDefix)) {
        entries.push_back({thumbnail->Name(), thumbnail});
    }
    // The id is used as a folder name from here on. One that fails the check still yields the
    // document and the thumbnail, without the folder's files.
    if (IsSafeRelativePath(id, false)) {
        for (const char* pattern : {"*.wav", "*.phonemes", "*.png", "*.jpg", "*.jpeg"}) {
            for (const FileHandlePtr& file : store.ListFiles(id, pattern)) {
                entries.push_back({id + "/" + CleanEntryName(file->Name()), file});
            }
        }
    }
    return entries;
}

void ManuscriptPackageArchive::Write(const std::string& path, const std::vector<Entry>& entries) {
    std::error_code ec;
    // An earlier package is removed up front, so a throw further down does not leave the old file
    // looking like the new export.
    fs::remove(path, ec);
    engine::Log::Info("Exporting plot to path: " + path);
    int errorCode = 0;
    ArchivePtr archive(zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &errorCode));
    if (!archive) throw std::runtime_error("Unable to create the package " + path + " (" + std::to_string(errorCode) + ")");
    std::set<std::string> written;
    for (const Entry& entry : entries) {
        if (!entry.file || !entry.file->Exists() || entry.name.empty()) continue;
        // insert reports false in second when the name is already in the set; the first file of a
        // name is the one that is kept.
        if (!written.insert(entry.name).second) {
            engine::Log::Info("Skipping duplicated entry: " + entry.name);
            continue;
        }
        // Offset 0 and length -1 mean the whole file. libzip reads it when the archive is closed,
        // so the files must stay in place until zip_close below.
        zip_source_t* source = zip_source_file(archive.get(), entry.file->InternalPath().c_str(), 0, -1);
        if (!source) throw std::runtime_error("Unable to read " + entry.file->FullName() + ": " + ZipError(archive.get()));
        const zip_int64_t index = zip_file_add(archive.get(), entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            // The archive owns the source once zip_file_add succeeds. After a failure it is still
            // ours and has to be freed here.
            zip_source_free(source);
            throw std::runtime_error("Unable to add " + entry.name + ": " + ZipError(archive.get()));
        }
        zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1);
        const auto seconds =
            std::chrono::duration_cast<std::chrono::seconds>(entry.file->LastWriteTime().time_since_epoch()).count();
        zip_file_set_mtime(archive.get(), static_cast<zip_uint64_t>(index), static_cast<time_t>(seconds), 0);
    }
    // The packing happens in this call. When it fails the archive stays open, which lets the
    // message be read from it and leaves the freeing to ArchivePtr.
    if (zip_close(archive.get()) != 0) {
        const std::string message = ZipError(archive.get());
        fs::remove(path, ec);
        throw std::runtime_error("Unable to write the package " + path + ": " + message);
    }
    // A successful zip_close has already freed the archive; without the release ArchivePtr would
    // discard it a second time.
    archive.release();
}

ManuscriptPackageArchive::UnpackResult ManuscriptPackageArchive::Unpack(const std::string& packagePath,
                                                                        const std::string& baseDirectory,
                                                                        const Limits& limits) {
    int errorCode = 0;
    // ZIP_CHECKCONS makes libzip run stricter consistency checks while opening and fail on a
    // package that does not pass them.
    ArchivePtr archive(zip_open(packagePath.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &errorCode));
    if (!archive) return Refuse("the file is no package (" + std::to_string(errorCode) + ")");
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    if (count < 0) return Refuse("the package's table cannot be read");
    if (static_cast<std::uint64_t>(count) > limits.maxEntries) return Refuse("it holds too many entries");

    // The whole table first: nothing is written for a package that is refused.
    struct Planned {
        zip_uint64_t index;
        std::string name;
        bool folder;
        // The unpacked size according to the table, 0 for a folder. The second pass holds the data
        // actually read to exactly this number.
        std::int64_t size;
    };
    std::vector<Planned> plan;
    std::set<std::string> names;
    std::int64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), static_cast<zip_uint64_t>(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
            !(stat.valid & ZIP_STAT_SIZE)) {
            return Refuse("an entry cannot be read");
        }
        std::string name = stat.name;
        const bool folder = !name.empty() && name.back() == '/';
        // Without its slash a folder "a/" has the same name as a file "a", so the set below
        // refuses a package holding both.
        if (folder) name.pop_back();
        if (!IsSafeRelativePath(name, true)) return Refuse("the entry \"" + std::string(stat.name) + "\" leaves the folder");
        if (!names.insert(name).second) return Refuse("the entry \"" + name + "\" comes twice");
        // Only files and folders: a link written out would point the next write anywhere.
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(archive.get(), static_cast<zip_uint64_t>(i), 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX) {
            // Unix keeps the file mode in the upper 16 bits. Attributes 0xA1FF0000 give the mode
            // 0xA1FF and the type 0xA000, a symbolic link, which is refused. A type of 0 means
            // none was recorded and passes.
            const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
            if (type != 0 && type != S_IFREG && type != S_IFDIR) {
                return Refuse("the entry \"" + name + "\" is no plain file");
            }
        }
        const auto size = static_cast<std::int64_t>(stat.size);
        // The unsigned comparison comes first because a size of 2^63 or more would turn negative
        // in the signed cast and pass the second test.
        if (!folder && (stat.size > static_cast<zip_uint64_t>(limits.maxEntryBytes) || size > limits.maxEntryBytes)) {
            return Refuse("the entry \"" + name + "\" is too large");
        }
        total += folder ? 0 : size;
        // Checked after each entry, so total exceeds its limit by at most one entry's size and
        // cannot overflow with the default limits. Four entries of 256 MiB make exactly 1 GiB and
        // pass; one more byte is refused.
        if (total > limits.maxTotalBytes) return Refuse("it is too large");
        plan.push_back({static_cast<zip_uint64_t>(i), name, folder, folder ? 0 : size});
    }
    // A file and a folder of one name, or a file used as a folder by another entry.
    for (const Planned& p : plan) {
        if (p.folder) continue;
        // The set is sorted, so the first name not below "a/" shows whether anything lies under
        // "a". With "a", "a.wav" and "a/b.wav" that is "a/b.wav", which starts with "a/", and the
        // file "a" is refused.
        if (names.lower_bound(p.name + "/") != names.end() && names.lower_bound(p.name + "/")->rfind(p.name + "/", 0) == 0) {
            return Refuse("the entry \"" + p.name + "\" is also a folder");
        }
    }

    const fs::path base(baseDirectory);
    std::error_code ec;
    // The cleanup after a failure deletes all that is in this folder, so it must hold nothing of
    // anyone else's at the start. A folder that cannot be examined is refused too.
    if (!fs::is_directory(base, ec) || !fs::is_empty(base, ec)) return Refuse("the folder to unpack into is not empty");
    UnpackResult result;
    try {
        for (const Planned& p : plan) {
            const fs::path target = base / fs::path(p.name);
            if (p.folder) {
                fs::create_directories(target);
                continue;
            }
            // A package need not list its folders: "x/a.wav" may come without an entry "x/".
            fs::create_directories(target.parent_path());
            // Catches names that differ in the table but are one file on disk, such as "A.wav" and
            // "a.wav" where case is ignored. symlink_status also sees a link whose target is
            // missing.
            if (fs::exists(fs::symlink_status(target))) throw std::runtime_error("the entry \"" + p.name + "\" is there already");
            std::unique_ptr<zip_file_t, EntryCloser> entry(zip_fopen_index(archive.get(), p.index, 0));
            if (!entry) throw std::runtime_error("the entry \"" + p.name + "\" cannot be opened: " + ZipError(archive.get()));
            std::ofstream out(target, std::ios::binary | std::ios::trunc);
            if (!out) throw std::runtime_error("unable to write " + target.string());
            char buffer[CHUNK];
            std::int64_t read = 0;
            for (;;) {
                // For a size of 5000 the reads give 4096, 904 and then 0, which ends the loop with
                // read at 5000.
                const zip_int64_t n = zip_fread(entry.get(), buffer, CHUNK);
                if (n < 0) throw std::runtime_error("the entry \"" + p.name + "\" is damaged");
                if (n == 0) break;
                read += n;
                // The table's size is the bound: a stream that runs past it is not trusted.
                if (read > p.size) throw std::runtime_error("the entry \"" + p.name + "\" is longer than it says");
                out.write(buffer, static_cast<std::streamsize>(n));
            }
            if (read != p.size) throw std::runtime_error("the entry \"" + p.name + "\" is shorter than it says");
            // Closing flushes the buffer, so a full disk may show only now. The stream keeps its
            // failed state, and the one test after this also covers the writes in the loop.
            out.close();
            if (!out) throw std::runtime_error("unable to write " + target.string());
            result.files.push_back(std::make_shared<NormalFileHandle>(target));
        }
    } catch (const std::exception& e) {
        // The output stream and the entry were closed when the exception left the loop, so no file
        // here is still held open by this function.
        EmptyFolder(base);
        return Refuse(e.what());
    }
    result.success = true;
    return result;
}

} // namespace qv
