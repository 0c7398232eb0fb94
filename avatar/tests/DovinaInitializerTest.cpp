// The avatar initializer: the internal archive and the body's KD tree from the synthetic body, the
// registry of contexts and its two passes per frame, and a failed internal archive reaching every
// loader that waits.
#include "avatar/context/DovinaContextBase.h"
#include "avatar/body/DovinaInitializer.h"
#include "avatar/files/FastKDTree.h"
#include "avatarclient/bundles/AssetBundleRef.h"
#include "avatarclient/requests/DovinaAssetPump.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/requests/DovinaStreamingAssets.h"
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "tools/archive/AssetArchiveWriter.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"
#include "tools/dovina_body/SyntheticDovinaDefaultClothes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <chrono>
#include <random>
#include <thread>

namespace qv {
namespace {

namespace fs = std::filesystem;

std::vector<std::string>& Events() {
    static std::vector<std::string> events;
    return events;
}

class RecordingContext : public DovinaContextBase {
public:
    std::string label;
    void UpdateContext(bool) override { Events().push_back("update " + label); }

protected:
    void RestoreModifiers() override { Events().push_back("restore " + label); }
};

class DovinaInitializerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() / ("qv-initializer-" + std::to_string(std::random_device{}()));
        fs::create_directories(root_ / "streaming" / DovinaStreamingAssets::DOVINA_STREAMING_ASSET_DIRECTORY);
        fs::create_directories(root_ / "resources" / "dovina");
        DovinaStreamingAssets::SetStreamingAssetsFolder((root_ / "streaming").string());
        previousResources_ = engine::Resources::Root();
        engine::Resources::SetRoot(root_ / "resources");
        DovinaAssetRequest::SetTemporaryCachePath((root_ / "cache").string());
        DovinaAssetRequest::SetAssetCachePath("");
        DovinaAssetRequest::ResetForNewRun();
        DovinaInitializer::ResetForNewRun();
        Events().clear();
        // The kit's routines run one step per frame on the pump, as in the program.
        scene_.CreateObject("pump")->AddComponent<DovinaAssetPump>();
    }
    void TearDown() override {
        scene_.DestroyAll();
        DovinaInitializer::ResetForNewRun();
        DovinaAssetRequest::ResetForNewRun();
        DovinaStreamingAssets::SetStreamingAssetsFolder("");
        engine::Resources::SetRoot(previousResources_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path InternalArchive() const {
        return root_ / "streaming" / DovinaStreamingAssets::DOVINA_STREAMING_ASSET_DIRECTORY / DovinaInitializer::InternalResourceAssetBundleName;
    }
    void WriteInternalArchive() const {
        qv::tools::AssetArchiveWriter w;
        for (const char* name : {"body", "eye", "eyelash"}) {
            w.AddText(std::string("assets/dovina-sdk/resources-internal/") + name + ".mat", "material", std::string("{\"name\":\"") + name + "\"}");
        }
        w.Save(InternalArchive());
    }
    RecordingContext* AddContext(const std::string& label) {
        auto* context = scene_.CreateObject(label)->AddComponent<RecordingContext>();
        context->label = label;
        return context;
    }

    fs::path root_;
    fs::path previousResources_;
    engine::Scene scene_;
    engine::Loop loop_{scene_};
    engine::FrameStepper stepper_{loop_};
};

TEST_F(DovinaInitializerTest, LoadsTheInternalArchiveAndTheBodysKDTreeOnce) {
    WriteInternalArchive();
    const auto body = SyntheticDovinaBody::Make();
    std::ofstream(root_ / "resources" / "dovina" / "body_kdtree.bytes", std::ios::binary)
        .write(reinterpret_cast<const char*>(body.kdTreeBytes.data()), static_cast<std::streamsize>(body.kdTreeBytes.size()));

    DovinaInitializer* initializer = DovinaInitializer::Instance(scene_);
    EXPECT_EQ(DovinaInitializer::Instance(scene_), initializer) << "one initializer";
    EXPECT_EQ(initializer->GetObject().Name(), "Dovina Initializer");
    for (int frame = 0; frame < 2000 && !initializer->IsInitialized(); ++frame) {
        stepper_.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(initializer->IsInitialized()) << initializer->InitializationError().value_or("");
    auto internal = DovinaInitializer::InternalAssetBundle();
    ASSERT_TRUE(internal && internal->IsLoaded());
    EXPECT_TRUE(internal->AssetBundle->Contains("assets/dovina-sdk/resources-internal/eyelash.mat"));

    const FastKDTree* tree = DovinaInitializer::BaseModelVertexKDTree();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree, DovinaInitializer::BaseModelVertexKDTree()) << "built once";
    EXPECT_EQ(tree->datas().size(), body.mesh->Vertices().size());
    const auto& vertices = body.mesh->Vertices();
    for (std::size_t i = 0; i < vertices.size(); i += 7) {
        const int nearest = tree->FindNearest(vertices[i]);
        ASSERT_GE(nearest, 0);
        EXPECT_LT((vertices[static_cast<std::size_t>(nearest)] - vertices[i]).Magnitude(), 1e-5f) << i;
    }
}

TEST_F(DovinaInitializerTest, AnAssetReachingTheInternalArchiveByItsContentDoesNotUnloadIt) {
    WriteInternalArchive();
    DovinaInitializer* initializer = DovinaInitializer::Instance(scene_);
    for (int frame = 0; frame < 2000 && !initializer->IsInitialized(); ++frame) {
        stepper_.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(initializer->IsInitialized()) << initializer->InitializationError().value_or("");
    auto internal = DovinaInitializer::InternalAssetBundle();
    ASSERT_TRUE(internal && internal->IsLoaded());
    // The same bytes under another name share the loaded archive; the asset it lacks releases it again.
    for (const char* path : {"#dovina_streamingassets/DOVINA-INTERNAL#nothing", "#./dovina_streamingassets/DOVINA-INTERNAL#"}) {
        auto request = DovinaAssetRequest::Create(path, DovinaAssetRequest::AssetType::TemplateObject);
        for (int frame = 0; frame < 2000 && request->keepWaiting(); ++frame) {
            stepper_.Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_FALSE(request->keepWaiting()) << path;
        if (request->GetResult()) request->GetResult()->SafeRelease();
        EXPECT_TRUE(internal->IsLoaded()) << path;
    }
    EXPECT_TRUE(internal->AssetBundle->Contains("assets/dovina-sdk/resources-internal/eyelash.mat"));
}

TEST_F(DovinaInitializerTest, AMissingOrCorruptInternalArchiveFailsEveryWaitingLoaderAlike) {
    for (bool corrupt : {false, true}) {
        DovinaInitializer::ResetForNewRun();
        DovinaAssetRequest::ResetForNewRun();
        scene_.DestroyAll();
        scene_.CreateObject("pump")->AddComponent<DovinaAssetPump>();
        if (corrupt) std::ofstream(InternalArchive(), std::ios::binary) << "QVAsset but not really";
        DovinaInitializer* initializer = DovinaInitializer::Instance(scene_);
        std::vector<std::string> heard;
        for (int i = 0; i < 3; ++i) {
            initializer->WhenInitialized([&heard](const std::optional<std::string>& error) { heard.push_back(error.value_or("ok")); });
        }
        // The failure reaches every waiting loader in one and the same frame.
        int frames = 0;
        while (heard.empty() && frames < 2000) {
            stepper_.Step();
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(heard.size(), 3u) << "corrupt " << corrupt << " after " << frames << " frames";
        EXPECT_EQ(heard[0].rfind(DovinaInitializer::kInternalArchiveFailure, 0), 0u) << heard[0];
        EXPECT_EQ(heard[0], heard[1]);
        EXPECT_EQ(heard[1], heard[2]);
        EXPECT_NE(heard[0].find(corrupt ? "invalid asset bundle file" : "bundle file not founded"), std::string::npos) << heard[0];
        EXPECT_FALSE(initializer->IsInitialized());
        // A loader that comes later hears the same at once.
        std::string late;
        initializer->WhenInitialized([&late](const std::optional<std::string>& error) { late = error.value_or("ok"); });
        EXPECT_EQ(late, heard[0]);
    }
}

TEST_F(DovinaInitializerTest, ASecondInitializerWaitsForTheFirstAndSharesItsOutcome) {
    WriteInternalArchive();
    DovinaInitializer* first = DovinaInitializer::Instance(scene_);
    auto* second = scene_.CreateObject("second")->AddComponent<DovinaInitializer>();
    EXPECT_FALSE(second->IsSingletoneInstance());
    std::vector<std::string> order;
    first->WhenInitialized([&order](const std::optional<std::string>&) { order.push_back("first"); });
    second->WhenInitialized([&order](const std::optional<std::string>&) { order.push_back("second"); });
    for (int frame = 0; frame < 2000 && !second->IsInitialized(); ++frame) {
        stepper_.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(second->IsInitialized());
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
}

TEST_F(DovinaInitializerTest, WaitInitializeHoldsUntilInitialisedOrFailedAndTheLoadingEventsCarryKeyAndDescription) {
    DovinaInitializer* initializer = DovinaInitializer::Instance(scene_);
    std::function<bool()> failing = initializer->WaitInitialize();
    std::function<bool()> expired = initializer->WaitInitialize(0.0);
    EXPECT_TRUE(failing()) << "not initialised yet";
    EXPECT_FALSE(expired()) << "its time is up";
    // No internal archive: the wait ends with the failure rather than holding for ever.
    for (int frame = 0; frame < 2000 && failing(); ++frame) {
        stepper_.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_FALSE(failing());
    EXPECT_TRUE(initializer->InitializationError().has_value());

    DovinaInitializer::ResetForNewRun();
    DovinaAssetRequest::ResetForNewRun();
    scene_.DestroyAll();
    scene_.CreateObject("pump")->AddComponent<DovinaAssetPump>();
    WriteInternalArchive();
    initializer = DovinaInitializer::Instance(scene_);
    std::function<bool()> wait = initializer->WaitInitialize();
    for (int frame = 0; frame < 2000 && wait(); ++frame) {
        stepper_.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(initializer->IsInitialized());
    EXPECT_FALSE(wait());

    std::vector<std::string> heard;
    initializer->ShowLoading("k", "nothing to listen yet");
    initializer->OnShowLoading = [&](const std::string& key, const std::string& text) { heard.push_back("show " + key + " " + text); };
    initializer->OnHideLoading = [&](const std::string& key, const std::string& text) { heard.push_back("hide " + key + " " + text); };
    initializer->ShowLoading("hair", "the hair");
    initializer->HideLoading("hair", "done");
    EXPECT_EQ(heard, (std::vector<std::string>{"show hair the hair", "hide hair done"}));
}

TEST_F(DovinaInitializerTest, TheRegistryReusesFreedSlotsLowestFirst) {
    std::vector<RecordingContext*> contexts;
    for (int i = 0; i < 9; ++i) contexts.push_back(AddContext("c" + std::to_string(i)));
    for (int i = 0; i < 9; ++i) EXPECT_EQ(contexts[static_cast<std::size_t>(i)]->ContextRegistryId, i);
    EXPECT_EQ(DovinaInitializer::RegistryLength(), 16u);
    contexts[5]->SetEnabled(false);
    contexts[2]->SetEnabled(false);
    EXPECT_EQ(DovinaInitializer::RegisteredContext(2), nullptr);
    auto* first = AddContext("new1");
    auto* second = AddContext("new2");
    auto* third = AddContext("new3");
    EXPECT_EQ(first->ContextRegistryId, 2);
    EXPECT_EQ(second->ContextRegistryId, 5);
    EXPECT_EQ(third->ContextRegistryId, 9);
    scene_.DestroyImmediate(&second->GetObject());
    EXPECT_EQ(DovinaInitializer::RegisteredContext(5), nullptr) << "a destroyed context leaves its slot";
    DovinaInitializer::RemoveContext(second);
    DovinaInitializer::RemoveContext(nullptr);
    EXPECT_EQ(DovinaInitializer::RegistryLength(), 16u) << "never shrinks";
}

TEST_F(DovinaInitializerTest, EachFrameRestoresEveryContextThenUpdatesThemInSlotOrder) {
    WriteInternalArchive();
    DovinaInitializer::Instance(scene_);
    auto* a = AddContext("a");
    auto* b = AddContext("b");
    auto* manual = AddContext("m");
    manual->expressionManualUpdate = true;
    stepper_.Step(); // every component starts
    Events().clear();
    stepper_.Step();
    EXPECT_EQ(Events(), (std::vector<std::string>{"restore a", "restore b", "update a", "update b", "update m"}));
    EXPECT_EQ(a->LastUpdatedFrame, engine::Time::FrameCount());
    EXPECT_EQ(b->ContextRegistryId, 1);

    // A context enabled after the per-frame pass is restored and updated in the late pass.
    Events().clear();
    DovinaInitializer* initializer = DovinaInitializer::Instance(scene_);
    initializer->Update();
    AddContext("late");
    initializer->LateUpdate();
    EXPECT_EQ(Events(), (std::vector<std::string>{"restore a", "restore b", "update a", "update b", "update m", "restore late", "update late"}));
}

TEST_F(DovinaInitializerTest, ResourcePathsResolveOnceAndDefaultClothesComeFromTheResources) {
    const std::string topBundle = SyntheticDovinaDefaultClothes::Files().at("dovina/TOP_00.bytes");
    std::ofstream(root_ / "resources" / "dovina" / "TOP_00.bytes", std::ios::binary) << topBundle;
    EXPECT_EQ(DovinaInitializer::BASE_MODEL_RESOURCE(), "dovina/DovinaBaseModel");
    DovinaInitializer::SetCustomResources(DovinaBaseResources("x/Body", "x/Top", "x/Bottom", "Mixer"));
    EXPECT_EQ(DovinaInitializer::BASE_MODEL_RESOURCE(), "dovina/DovinaBaseModel") << "the first answer stays";
    EXPECT_EQ(DovinaInitializer::DEFAULT_CLOTH_BOTTOM_RESOURCE(), "x/Bottom") << "paths not yet read take the replacement";
    DovinaInitializer::SetCustomResources(std::nullopt);

    engine::Object* top = DovinaInitializer::DefaultClothTop();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->Name(), "TOP_00");
    EXPECT_FALSE(top->ActiveSelf());
    EXPECT_NE(top->GetComponentInChildren<engine::SkinnedMeshRenderer>(true), nullptr) << "the bundle's garment";
    EXPECT_EQ(DovinaInitializer::DefaultClothTop(), top);
    // Gone with its scene's objects, it is made again from the bundle still held.
    scene_.DestroyImmediate(top);
    engine::Object* again = DovinaInitializer::DefaultClothTop();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->Name(), "TOP_00");
    EXPECT_EQ(DovinaInitializer::DefaultClothBottom(), nullptr) << "a path naming no resource yields nothing";
}

} // namespace
} // namespace qv
