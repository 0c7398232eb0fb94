#pragma once
// The scratch folder of an archive target: emptied, with the folder the archive unpacks into made
// below it, and the absolute name the seed corpus holds an entry for removed. After the unpacking
// it checks what every unpacking keeps: nothing at that absolute name, no link, nothing but the
// expected entries where the folder sits; and it counts what was written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace qvfuzz {

class UnpackScratch {
public:
    struct Written {
        std::size_t files = 0;
        std::int64_t bytes = 0;
    };

    // folder: where the archive unpacks, relative to the scratch folder.
    explicit UnpackScratch(const std::filesystem::path& folder);

    const std::filesystem::path& Root() const { return root_; }
    const std::filesystem::path& Folder() const { return folder_; }
    // The path resolved lies inside the folder.
    bool Inside(const std::filesystem::path& path) const;

    // Fails unless `where` holds only entries of `allowed`; returns how many it holds. what: the
    // failure's words, followed by the path.
    static std::size_t CheckOnly(const std::filesystem::path& where, std::initializer_list<std::filesystem::path> allowed,
                                 const std::string& what);
    // Fails on a file at the absolute name or a link below the folder; the regular files below
    // it, leaving out `except`.
    Written CheckUnpacked(const std::filesystem::path& except = {}) const;

    static constexpr const char* ABSOLUTE_NAME = "/tmp/qv_fuzz_absolute.txt";

private:
    std::filesystem::path root_;
    std::filesystem::path folder_;
    std::filesystem::path base_;
};

} // namespace qvfuzz
