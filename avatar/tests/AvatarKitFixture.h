#pragma once
// A scene with the avatar kit ready to start: the synthetic body's base-model resources, its
// default clothes and an internal archive in a scratch folder, the kit's routine pump, and a frame stepper.
#include "avatar/context/DovinaContext.h"
#include "avatar/body/DovinaInitializer.h"
#include "avatar/body/DovinaSharedBaseModel.h"
#include "avatarclient/bundles/AssetBundleRef.h"
#include "avatarclient/requests/DovinaAssetPump.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/requests/DovinaStreamingAssets.h"
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "tools/archive/AssetArchiveWriter.h"
#include "tools/dovina_body/SyntheticDovinaBaseModel.h"
#include "tools/dovina_body/SyntheticDovinaDefaultClothes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace qv {

class AvatarKitFixture : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() / ("qv-avatar-kit-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(root_ / "streaming" / DovinaStreamingAssets::DOVINA_STREAMING_ASSET_DIRECTORY);
        auto files = SyntheticDovinaBaseModel::Files();
        files.merge(SyntheticDovinaDefaultClothes::Files());
        for (const auto& [name, contents] : files) {
            const auto path = root_ / "resources" / name;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << contents;
        }
        DovinaStreamingAssets::SetStreamingAssetsFolder((root_ / "streaming").string());
        previousResources_ = engine::Resources::Root();
        engine::Resources::SetRoot(root_ / "resources");
        DovinaAssetRequest::SetTemporaryCachePath((root_ / "cache").string());
        DovinaAssetRequest::SetAssetCachePath("");
        DovinaAssetRequest::ResetForNewRun();
        DovinaInitializer::ResetForNewRun();
        DovinaSharedBaseModel::ForgetAll();
        scene_.CreateObject("pump")->AddComponent<DovinaAssetPump>();
    }
    void TearDown() override {
        scene_.DestroyAll();
        DovinaSharedBaseModel::ForgetAll();
        DovinaInitializer::ResetForNewRun();
        DovinaAssetRequest::ResetForNewRun();
        AssetBundleRef::ForgetLoadedBundles();
        DovinaStreamingAssets::SetStreamingAssetsFolder("");
        engine::Resources::SetRoot(previousResources_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    // The internal archive with the three materials, each naming a shader (empty: none).
    void WriteInternalArchive(const std::string& bodyShader = {}) const {
        qv::tools::AssetArchiveWriter w;
        for (const char* name : {"body", "eye", "eyelash"}) {
            std::string json = std::string("{\"name\":\"") + name + "\"";
            if (std::string(name) == "body" && !bodyShader.empty()) json += ",\"shader\":\"" + bodyShader + "\"";
            json += "}";
            w.AddText(std::string("assets/dovina-sdk/resources-internal/") + name + ".mat", "material", json);
        }
        w.Save(root_ / "streaming" / DovinaStreamingAssets::DOVINA_STREAMING_ASSET_DIRECTORY / DovinaInitializer::InternalResourceAssetBundleName);
    }
    // Steps frames (a millisecond apart, for the kit's worker threads) until done or the limit.
    bool StepUntil(const std::function<bool()>& done, int limit = 3000) {
        for (int frame = 0; frame < limit; ++frame) {
            if (done()) return true;
            stepper_.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    DovinaInitializer* ReadyInitializer() {
        DovinaInitializer* initializer = DovinaInitializer::Instance(scene_);
        EXPECT_TRUE(StepUntil([&] { return initializer->IsInitialized() || initializer->InitializationError(); }));
        EXPECT_TRUE(initializer->IsInitialized()) << initializer->InitializationError().value_or("");
        return initializer;
    }

    // A live avatar of the built-in base model wearing the description (none: the kit's default),
    // once its content has loaded; with assetsToo, also once it is initialised and its assets ready.
    DovinaContext* LiveAvatar(std::unique_ptr<DovinaMetadata> metadata = nullptr, bool assetsToo = false) {
        engine::Object* avatar = DovinaInitializer::InstantiateBaseModel(scene_, nullptr);
        EXPECT_NE(avatar, nullptr);
        if (!avatar) return nullptr;
        avatar->SetActive(true);
        auto* context = avatar->AddComponent<DovinaContext>();
        context->Initialize(std::move(metadata));
        EXPECT_TRUE(StepUntil([&] {
            return !context->IsContentLoading() && (!assetsToo || (context->IsInitialized() && !context->IsAssetPreparing()));
        }));
        return context;
    }

    std::filesystem::path root_;
    std::filesystem::path previousResources_;
    engine::Scene scene_;
    engine::Loop loop_{scene_};
    engine::FrameStepper stepper_{loop_};
};

} // namespace qv
