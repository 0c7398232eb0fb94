#pragma once
// The real creator item catalogue over a packed-assets folder and a save folder in a temporary
// tree, with item files written by the tools writer.
#include "characters/items/CharacterItemManager.h"
#include "characters/items/CreatorItemTypes.h"
#include "content/tests/PackedStorageFixture.h"
#include "engine/FrameStepper.h"
#include "engine/Guid.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "host/files/CachedAssetsPath.h"
#include "host/files/FilePaths.h"
#include "host/files/InternalFileHandle.h"
#include "tools/qcf/QcfCreatorItemFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace qv::test {

namespace fs = std::filesystem;

inline void WriteBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// An item file of one category with a sort index and the given export day.
inline tools::CreatorItemFileSpec ItemSpec(const std::string& id, std::int32_t sortIndex = 0, std::int32_t day = 1) {
    tools::CreatorItemFileSpec spec;
    spec.id = id;
    spec.objectName = id;
    spec.sortIndex = sortIndex;
    spec.icon = {{"main", {'<', 's', 'v', 'g', '/', '>'}}};
    spec.version->day = day;
    return spec;
}

class CreatorCatalogueFixture : public PackedStorageFixture {
protected:
    void SetUp() override {
        RegisterCreatorItemTypes();
        root = fs::temp_directory_path() / ("qv_items_" + engine::Guid::NewGuid().ToString('N'));
        InstallStorage(root);
    }
    void TearDown() override {
        ReleaseStorage();
        std::error_code ec;
        fs::remove_all(root, ec);
    }

    // Under "Content/items" of the packed tree, by its installed name.
    fs::path Packed(const std::string& id, const std::vector<std::uint8_t>& bytes, const std::string& sub = "") {
        const fs::path path = packed / FilePaths::BuiltInCCItemsPath / sub / tools::ContentFileName(id, bytes);
        WriteBytes(path, bytes);
        return path;
    }
    // In the creator item storage folder, by its installed name (or the name given).
    fs::path Stored(const std::string& id, const std::vector<std::uint8_t>& bytes, const std::string& name = "") {
        const fs::path path = fs::path(FilePaths::LocalCCItemsPath()) / (name.empty() ? tools::ContentFileName(id, bytes) : name);
        WriteBytes(path, bytes);
        return path;
    }

    bool RunUntilIdle(int frames = 600) {
        for (int i = 0; i < frames && catalogue && catalogue->IsLoadingContent(); ++i) Frames();
        return catalogue && !catalogue->IsLoadingContent();
    }

    // The catalogue over the packed tree as it is now, loaded to the end.
    void Start() {
        const engine::Json tree = WritePackedIndex();
        index = CachedAssetsPath::FromJson(tree);
        catalogue = scene.CreateObject("UICamera")->AddComponent<CharacterItemManager>();
        catalogue->Setup(index, false);
        catalogue->Initialize([this](float p) { lastProgress = p; }, [this](bool done) { readyCalls.push_back(done); },
                              false);
        ASSERT_TRUE(RunUntilIdle()) << "the start-up load did not end";
    }

    std::vector<std::string> Ids() const {
        std::vector<std::string> ids;
        for (const auto& [key, record] : catalogue->AvailableContent) ids.push_back(key);
        return ids;
    }

    fs::path root;
    std::shared_ptr<const CachedAssetsPath> index;
    CharacterItemManager* catalogue = nullptr;
    float lastProgress = 0.0f;
    std::vector<bool> readyCalls;
};

} // namespace qv::test
