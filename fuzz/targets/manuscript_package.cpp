// Manuscript packages (".quor") as the import unpacks them into a fresh folder. Whatever the
// archive holds, nothing is written outside that folder, no link is made, every file reported is
// inside it, the bounds hold, and a refused package leaves the folder empty.
#include "fuzz/FuzzSupport.h"

#include "manuscript/ManuscriptPackageArchive.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMaxTotal = 16 << 20;

bool Inside(const fs::path& base, const fs::path& path) {
    std::error_code ec;
    const auto rel = fs::weakly_canonical(path, ec).lexically_relative(base);
    return !ec && !rel.empty() && *rel.begin() != "..";
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {.maxLen = 256 * 1024});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path& root = qvfuzz::ResetScratch();
    const fs::path package = qvfuzz::WriteScratch("in.quor", {data, size});
    const fs::path out = root / "import" / "unpacked";
    fs::create_directories(out);
    const fs::path base = fs::canonical(out);

    // The seed corpus holds an entry with this absolute name.
    const fs::path absolute = "/tmp/qv_fuzz_absolute.txt";
    std::error_code gone;
    fs::remove(absolute, gone);
    qv::ManuscriptPackageArchive::Limits limits;
    limits.maxEntries = 256;
    limits.maxEntryBytes = 8 << 20;
    limits.maxTotalBytes = kMaxTotal;
    const auto result = qv::ManuscriptPackageArchive::Unpack(package.string(), out.string(), limits);

    std::size_t topLevel = 0;
    for (const auto& entry : fs::directory_iterator(root)) {
        ++topLevel;
        qvfuzz::Check(entry.path() == package || entry.path() == root / "import", "written outside the folder: " + entry.path().string());
    }
    qvfuzz::Check(topLevel == 2, "the package or the folder went missing");
    std::size_t importEntries = 0;
    for (const auto& entry : fs::directory_iterator(root / "import")) {
        ++importEntries;
        qvfuzz::Check(entry.path() == root / "import" / "unpacked", "written beside the folder: " + entry.path().string());
    }
    qvfuzz::Check(importEntries == 1, "the folder went missing");

    qvfuzz::Check(!fs::exists(absolute), "an entry with an absolute name was written where it names");
    std::int64_t total = 0;
    std::size_t files = 0;
    for (auto it = fs::recursive_directory_iterator(out); it != fs::recursive_directory_iterator(); ++it) {
        qvfuzz::Check(!it->is_symlink(), "a link was unpacked: " + it->path().string());
        if (it->is_regular_file()) {
            ++files;
            total += static_cast<std::int64_t>(it->file_size());
        }
    }
    if (!result.success) {
        qvfuzz::Check(fs::is_empty(out), "a refused package left files behind");
        qvfuzz::Check(!result.message.empty(), "a package was refused without a message");
        return 0;
    }
    qvfuzz::Check(total <= kMaxTotal, "more bytes unpacked than the bound");
    qvfuzz::Check(files == result.files.size(), "the files reported are not the files written");
    for (const auto& file : result.files) {
        qvfuzz::Check(file && Inside(base, file->FullName()), "a reported file lies outside the folder");
    }
    return 0;
}
