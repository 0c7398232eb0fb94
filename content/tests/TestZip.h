#pragma once
// Zip archives for the content tests, written entry by entry so that hostile names, folders and
// links go in exactly as given.
#include <gtest/gtest.h>
#include <zip.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace qv::test {

struct ZipEntry {
    enum Kind { File, Folder, Link } kind = File;
    std::string name;
    std::string data;
};

// Entries in order, names exactly as given; a Link entry is a symbolic link to its data.
inline void WriteZip(const std::filesystem::path& path, const std::vector<ZipEntry>& entries) {
    std::filesystem::create_directories(path.parent_path());
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const ZipEntry& e : entries) {
        zip_int64_t index = -1;
        if (e.kind == ZipEntry::Folder) {
            index = zip_dir_add(zip, e.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source = zip_source_buffer(zip, e.data.data(), e.data.size(), 0);
            ASSERT_NE(source, nullptr);
            index = zip_file_add(zip, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
            if (index < 0) zip_source_free(source);
        }
        ASSERT_GE(index, 0) << e.name << ": " << zip_strerror(zip);
        if (e.kind == ZipEntry::Link) {
            const zip_uint32_t mode = (S_IFLNK | 0777u) << 16;
            ASSERT_EQ(zip_file_set_external_attributes(zip, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX, mode), 0);
        }
    }
    ASSERT_EQ(zip_close(zip), 0);
}

} // namespace qv::test
