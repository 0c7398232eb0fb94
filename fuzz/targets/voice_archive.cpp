// Voice archives as a content install unpacks them beside themselves. Whatever the archive
// holds, nothing is written outside the archive's folder, no link is made, and every voice meta
// file reported was written inside it.
#include "fuzz/FuzzSupport.h"
#include "fuzz/UnpackScratch.h"

#include "content/UnzipVoiceContent.h"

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
    const qvfuzz::UnpackScratch scratch("Voices/calyra");
    const fs::path& root = scratch.Root();
    const fs::path& folder = scratch.Folder();
    const fs::path archive = qvfuzz::WriteScratch("Voices/calyra/voice.zip", {data, size});

    qv::UnzipLimits limits;
    limits.maxEntries = 256;
    limits.maxTotalBytes = kMaxTotal;
    const qv::UnzipOutcome outcome = qv::UnzipProcess(archive, limits);

    qvfuzz::UnpackScratch::CheckOnly(root, {root / "Voices"}, "written outside the content folder: ");
    qvfuzz::UnpackScratch::CheckOnly(root / "Voices", {folder}, "written beside the archive's folder: ");
    const std::int64_t total = scratch.CheckUnpacked(archive).bytes;
    qvfuzz::Check(total <= kMaxTotal, "more bytes unpacked than the bound");
    if (!outcome.valid) {
        qvfuzz::Check(!outcome.error.empty(), "an archive was refused without a reason");
        qvfuzz::Check(total == 0, "a refused archive wrote files");
    }
    for (const auto& meta : outcome.voiceMetaFiles) {
        qvfuzz::Check(scratch.Inside(meta) && fs::is_regular_file(meta), "a reported voice meta file is not inside the folder");
    }
    return 0;
}
