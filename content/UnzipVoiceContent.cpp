#include "content/UnzipVoiceContent.h"

#include "engine/AtomicFileWriter.h"

#include <zip.h>

#include <sys/stat.h>

#include <exception>
#include <string_view>
#include <system_error>

namespace qv {
namespace {

namespace fs = std::filesystem;

struct ZipCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
using ZipPtr = std::unique_ptr<zip_t, ZipCloser>;

struct EntryCloser {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};
using EntryPtr = std::unique_ptr<zip_file_t, EntryCloser>;

ZipPtr Open(const fs::path& archive, int flags) {
    int error = 0;
    return ZipPtr(zip_open(archive.c_str(), flags, &error));
}

// A relative path that takes no parent step; an absolute one, or one with "..", is refused.
bool SafeEntryName(std::string_view name) {
    if (name.empty() || name.front() == '/') return false;
    std::size_t start = 0;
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
    if (system != ZIP_OPSYS_UNIX) return true;
    const mode_t type = static_cast<mode_t>(attributes >> 16) & S_IFMT;
    return type == 0 || type == S_IFREG || type == S_IFDIR;
}

bool Inside(const fs::path& base, const fs::path& path) {
    const fs::path relative = path.lexically_relative(base);
    return !relative.empty() && *relative.begin() != "..";
}

// The entries' stated sizes, summed; -1 when the archive holds more than the limits allow.
std::int64_t StatedTotal(zip_t* archive, const UnzipLimits& limits) {
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > limits.maxEntries) return -1;
    std::int64_t total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0) return -1;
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
        const zip_int64_t n = zip_fread(entry.get(), buffer.data(), buffer.size());
        if (n < 0) return false;
        if (n == 0) break;
        read += static_cast<zip_uint64_t>(n);
        if (read > stat.size) return false;
        if (!sink(buffer.data(), static_cast<std::size_t>(n))) return false;
    }
    return read == stat.size;
}

void DeleteArchive(const fs::path& archive, UnzipOutcome& outcome) {
    std::error_code ec;
    fs::remove(archive, ec);
    outcome.archiveDeleted = !ec && !fs::exists(archive, ec);
    if (!outcome.archiveDeleted && outcome.error.empty()) outcome.error = "the archive could not be deleted";
}

void Extract(const fs::path& archive, const UnzipLimits& limits, const std::atomic<bool>* cancel,
             UnzipOutcome& outcome) {
    std::vector<char> buffer(kZipBufferSize);
    const fs::path target = fs::absolute(archive).lexically_normal().parent_path();
    if (!ValidateZipFile(archive, limits)) {
        outcome.error = "damaged, empty or oversized archive deleted";
        DeleteArchive(archive, outcome);
        return;
    }
    outcome.valid = true;
    ZipPtr zip = Open(archive, ZIP_RDONLY);
    if (!zip) {
        outcome.error = "the archive could not be opened again";
        return;
    }
    std::error_code ec;
    const std::int64_t total = StatedTotal(zip.get(), limits);
    const fs::space_info space = fs::space(target, ec);
    if (total < 0 || (!ec && static_cast<std::uintmax_t>(total) > space.available)) {
        outcome.error = "not enough space to unpack the archive; kept for a later attempt";
        return;
    }
    const fs::path root = fs::weakly_canonical(target, ec);
    if (ec) {
        outcome.error = "the target folder cannot be resolved: " + ec.message();
        return;
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        if (cancel && cancel->load()) {
            outcome.error = "stopped before the end; the archive is kept";
            return;
        }
        const auto index = static_cast<zip_uint64_t>(i);
        const char* rawName = zip_get_name(zip.get(), index, 0);
        const std::string name = rawName ? rawName : "";
        if (!SafeEntryName(name) || !PlainEntry(zip.get(), index)) {
            outcome.skipped.push_back(name);
            continue;
        }
        const bool isFolder = name.back() == '/';
        const fs::path destination = (target / fs::path(name)).lexically_normal();
        const fs::path folder = isFolder ? destination : destination.parent_path();
        fs::create_directories(folder, ec);
        if (ec) {
            outcome.error = "cannot create " + folder.string() + ": " + ec.message();
            return;
        }
        // A link already on disk may lead the folder elsewhere.
        const fs::path resolved = fs::weakly_canonical(folder, ec);
        if (ec || !Inside(root, resolved) || (!isFolder && destination == target)) {
            outcome.skipped.push_back(name);
            continue;
        }
        if (isFolder) continue;
        if (fs::is_directory(fs::symlink_status(destination, ec))) {
            outcome.skipped.push_back(name);
            continue;
        }
        engine::AtomicFileWriter writer(destination, ".unzip");
        if (!writer.Open()) {
            outcome.error = writer.Error();
            return;
        }
        const bool copied = ReadEntry(zip.get(), index, buffer, [&](const char* data, std::size_t size) {
            return !(cancel && cancel->load()) && writer.Write(data, size);
        });
        if (!copied || !writer.Commit()) {
            outcome.error = "writing " + destination.string() + " failed" +
                            (writer.Error().empty() ? std::string() : ": " + writer.Error());
            return;
        }
        if (name.find(".voicemeta") != std::string::npos) outcome.voiceMetaFiles.push_back(destination);
    }
    zip.reset();
    DeleteArchive(archive, outcome);
    outcome.complete = outcome.archiveDeleted;
}

} // namespace

bool ValidateZipFile(const std::filesystem::path& archive, const UnzipLimits& limits) {
    try {
        std::error_code ec;
        const auto size = fs::file_size(archive, ec);
        if (ec || size == 0) return false;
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
