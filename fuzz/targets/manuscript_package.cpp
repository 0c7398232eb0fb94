// Manuscript packages (".quor") as the import unpacks them into a fresh folder. Whatever the
// archive holds, nothing is written outside that folder, no link is made, every file reported is
// inside it, the bounds hold, and a refused package leaves the folder empty.
#include "fuzz/FuzzSupport.h"
#include "fuzz/UnpackScratch.h"

#include "manuscript/ManuscriptPackageArchive.h"

#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr std::int64_t kMaxTotal = 16 << 20;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {.maxLen = 256 * 1024});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const qvfuzz::UnpackScratch scratch("import/unpacked");
    const fs::path& root = scratch.Root();
    const fs::path& out = scratch.Folder();
    const fs::path package = qvfuzz::WriteScratch("in.quor", {data, size});

    qv::ManuscriptPackageArchive::Limits limits;
    limits.maxEntries = 256;
    limits.maxEntryBytes = 8 << 20;
    limits.maxTotalBytes = kMaxTotal;
    const auto result = qv::ManuscriptPackageArchive::Unpack(package.string(), out.string(), limits);

    const std::size_t topLevel = qvfuzz::UnpackScratch::CheckOnly(root, {package, root / "import"}, "written outside the folder: ");
    qvfuzz::Check(topLevel == 2, "the package or the folder went missing");
    const std::size_t importEntries = qvfuzz::UnpackScratch::CheckOnly(root / "import", {out}, "written beside the folder: ");
    qvfuzz::Check(importEntries == 1, "the folder went missing");

    const qvfuzz::UnpackScratch::Written written = scratch.CheckUnpacked();
    if (!result.success) {
        qvfuzz::Check(fs::is_empty(out), "a refused package left files behind");
        qvfuzz::Check(!result.message.empty(), "a package was refused without a message");
        return 0;
    }
    qvfuzz::Check(written.bytes <= kMaxTotal, "more bytes unpacked than the bound");
    qvfuzz::Check(written.files == result.files.size(), "the files reported are not the files written");
    for (const auto& file : result.files) {
        qvfuzz::Check(file && scratch.Inside(file->FullName()), "a reported file lies outside the folder");
    }
    return 0;
}
