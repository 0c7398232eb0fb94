// Page resource addresses as the page's view asks for them (qvui:, http: and file: addresses).
// The page folder holds a few files, a link to a folder outside it and a link to a file outside
// it. Whatever the address, the file answered is an existing regular file inside the page folder,
// links resolved.
#include "fuzz/FuzzSupport.h"

#include "host/platform/BuildSetting.h"
#include "host/platform/RuntimePlatform.h"
#include "host/files/CachedAssetsPath.h"
#include "host/resources/StaticUIAssetsProcessor.h"

#include <filesystem>
#include <fstream>
#include <memory>

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << text;
}

struct World {
    World() {
        const fs::path root = qvfuzz::Scratch();
        const fs::path packaged = root / "packaged";
        Write(packaged / "index.html", "<html></html>");
        Write(packaged / "build" / "app.js", "export {};");
        Write(packaged / "styles" / "app.css", "body{}");
        Write(root / "secret" / "key.txt", "secret");
        Write(root / "data" / "UserInterface-secret.txt", "beside the page folder");
        qv::StaticUIAssetsProcessor::Settings settings;
        settings.platform = qv::RuntimePlatform::LinuxPlayer;
        settings.buildSetting = qv::BuildSetting{};
        settings.cachedPaths = std::make_shared<const qv::CachedAssetsPath>("", true);
        settings.persistentDataPath = (root / "data").string();
        settings.packagedFolder = packaged.string();
        processor = std::make_unique<qv::StaticUIAssetsProcessor>(settings);
        const fs::path folder = processor->UIResourcesFolder();
        std::error_code ec;
        fs::create_directory_symlink(root / "secret", folder / "outside", ec);
        fs::create_symlink(root / "secret" / "key.txt", folder / "key.txt", ec);
        base = fs::canonical(folder);
    }
    std::unique_ptr<qv::StaticUIAssetsProcessor> processor;
    fs::path base;
};

World* g_world = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qvfuzz::Initialize(argc, argv, {.maxLen = 4096});
    g_world = new World();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    const auto path = g_world->processor->GetUIAssetPath(url);
    if (!path) return 0;
    std::error_code ec;
    const fs::path full = fs::canonical(*path, ec);
    qvfuzz::Check(!ec, "an answered file does not exist: " + *path);
    qvfuzz::Check(fs::is_regular_file(full, ec), "an answered path is not a regular file: " + *path);
    const auto rel = full.lexically_relative(g_world->base);
    qvfuzz::Check(!rel.empty() && *rel.begin() != "..", "an answered file lies outside the page folder: " + *path);
    return 0;
}
