#pragma once
// The ".quor" package as a zip archive: written from a manuscript's files, unpacked into a fresh
// folder. A package is outside data: its whole table is checked before anything is written, and
// one entry that would leave the folder, land on another, be anything but a file or a folder,
// or exceed the bounds refuses it all.
#include "host/files/IFileHandle.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

class IFileWrapper;
class Manuscript;

class ManuscriptPackageArchive {
public:
    struct Entry {
        std::string name;
        FileHandlePtr file;
    };
    struct Limits {
        std::size_t maxEntries = 4096;
        std::int64_t maxEntryBytes = 256ll << 20;
        std::int64_t maxTotalBytes = 1ll << 30;
    };
    struct UnpackResult {
        bool success = false;
        std::string message;
        // Every file written, in archive order.
        std::vector<FileHandlePtr> files;
    };

    // "\\" becomes "/", a leading drive or "/" goes.
    static std::string CleanEntryName(std::string name);
    // The document "<id>.quordoc", the thumbnail "<id>.png", then the "*.wav", "*.phonemes",
    // "*.png", "*.jpg" and "*.jpeg" files of the folder "<id>/", each when present.
    static std::vector<Entry> ManuscriptEntries(const Manuscript& manuscript, IFileWrapper& store);
    // Deflated at level 1 with each file's write time; a name written once is skipped after.
    // Throws on failure and leaves no file at path.
    static void Write(const std::string& path, const std::vector<Entry>& entries);
    // baseDirectory must exist and be empty. On refusal or failure it is left empty.
    static UnpackResult Unpack(const std::string& packagePath, const std::string& baseDirectory, const Limits& limits);
    static UnpackResult Unpack(const std::string& packagePath, const std::string& baseDirectory) {
        return Unpack(packagePath, baseDirectory, Limits{});
    }
};

} // namespace qv
