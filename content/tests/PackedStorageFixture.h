#pragma once
// A packed-assets root and a save folder under one folder, installed as the program's folders, and
// a frame loop over a scene: what the catalogue tests stand on.
#include "content/tests/PackedAssetsIndex.h"
#include "engine/FrameStepper.h"
#include "engine/Json.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "host/files/FilePaths.h"
#include "host/files/InternalFileHandle.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace qv::test {

class PackedStorageFixture : public ::testing::Test {
protected:
    void InstallStorage(const std::filesystem::path& under) {
        packed = under / "packed";
        save = under / "save";
        std::filesystem::create_directories(packed);
        std::filesystem::create_directories(save);
        FilePaths::SetPersistentDataPath(save.string());
        FilePaths::SetApplicationSavePath(save.string());
        InternalFileHandle::SetPackedAssetsRoot(packed.string());
        loop = std::make_unique<engine::Loop>(scene);
        stepper = std::make_unique<engine::FrameStepper>(*loop);
    }
    void ReleaseStorage() {
        scene.DestroyAll();
        stepper.reset();
        loop.reset();
        InternalFileHandle::SetPackedAssetsRoot("");
        FilePaths::SetPersistentDataPath("");
    }

    // The packed tree's index as it is now, written where the program reads it; the root installed.
    engine::Json WritePackedIndex() {
        const engine::Json tree = IndexOf(packed, packed);
        std::filesystem::create_directories(packed / "Index");
        std::ofstream(packed / InternalFileHandle::ASSETS_INDEX_FILE, std::ios::binary | std::ios::trunc) << tree.dump();
        InternalFileHandle::SetPackedAssetsRoot(packed.string());
        return tree;
    }

    void Frames(int n = 1) { stepper->Step(n); }

    std::filesystem::path packed;
    std::filesystem::path save;
    engine::Scene scene;
    std::unique_ptr<engine::Loop> loop;
    std::unique_ptr<engine::FrameStepper> stepper;
};

} // namespace qv::test
