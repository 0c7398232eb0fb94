// Voice archives as a content install unpacks them beside themselves. Whatever the archive
// holds, nothing is written outside the archive's folder, no link is made, and every voice meta
// file reported was written inside it.
#include "fuzz/FuzzSupport.h"

#include "content/UnzipVoiceContent.h"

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
    const fs::path folder = root / "Voices" / "calyra";
    fs::create_directories(folder);
    const fs::path archive = qvfuzz::WriteScratch("Voices/calyra/voice.zip", {data, size});
    const fs::path base = fs::canonical(folder);

    // The seed corpus holds an entry with this absolute name.
    const fs::path absolute = "/tmp/qv_fuzz_absolute.txt";
    std::error_code gone;
    fs::remove(absolute, gone);
    qv::UnzipLimits limits;
    limits.maxEntries = 256;
    limits.maxTotalBytes = kMaxTotal;
    const qv::UnzipOutcome outcome = qv::UnzipProcess(archive, limits);

    for (const auto& entry : fs::directory_iterator(root)) {
        qvfuzz::Check(entry.path() == root / "Voices", "written outside the content folder: " + entry.path().string());
    }
    for (const auto& entry : fs::directory_iterator(root / "Voices")) {
        qvfuzz::Check(entry.path() == folder, "written beside the archive's folder: " + entry.path().string());
    }
    qvfuzz::Check(!fs::exists(absolute), "an entry with an absolute name was written where it names");
    std::int64_t total = 0;
    for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it) {
        qvfuzz::Check(!it->is_symlink(), "a link was unpacked: " + it->path().string());
        if (it->is_regular_file() && it->path() != archive) total += static_cast<std::int64_t>(it->file_size());
    }
    qvfuzz::Check(total <= kMaxTotal, "more bytes unpacked than the bound");
    if (!outcome.valid) {
        qvfuzz::Check(!outcome.error.empty(), "an archive was refused without a reason");
        qvfuzz::Check(total == 0, "a refused archive wrote files");
    }
    for (const auto& meta : outcome.voiceMetaFiles) {
        qvfuzz::Check(Inside(base, meta) && fs::is_regular_file(meta), "a reported voice meta file is not inside the folder");
    }
    return 0;
}
