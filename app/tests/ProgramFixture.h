#pragma once
// The program started in-process as main.cpp starts it: a data folder of its own, the program's
// folders, content types and services, the view kit without a server and the host on the
// "UICamera". A fixture calls the steps in order and adds its own pieces between them; its
// TearDown undoes its own pieces, then calls this one.
#include "app/ProgramFolders.h"
#include "app/ProgramServices.h"

#include "content/ContentMeta.h"
#include "content/tests/PackedAssetsIndex.h"
#include "host/files/FilePaths.h"
#include "host/files/InternalFileHandle.h"
#include "host/startup/JSPromise.h"
#include "host/startup/MainView.h"
#include "host/startup/ModalView.h"
#include "host/startup/UserInterface.h"
#include "manuscript/RenderTime.h"
#include "render/CaptureRenderer.h"
#include "render/PreviewRenderer.h"
#include "render/Watermark.h"

#include "engine/Camera.h"
#include "engine/FrameStepper.h"
#include "engine/Guid.h"
#include "engine/Json.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "viewkit/FakePage.h"
#include "viewkit/ViewKit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qv::test {

class ProgramFixture : public ::testing::Test {
protected:
    static viewkit::ViewKit::Options InProcessPages() {
        viewkit::ViewKit::Options o;
        o.serve = false;
        return o;
    }

    // A temporary root with the persistent data folder, the cache and a manuscript store.
    void MakeDataFolders(const std::string& prefix, const std::string& persistent = "persistent") {
        root = std::filesystem::temp_directory_path() / (prefix + engine::Guid::NewGuid().ToString('N'));
        for (const std::string& folder : {persistent, std::string("cache"), std::string("store")}) {
            std::filesystem::create_directories(root / folder);
        }
        FilePaths::SetPersistentDataPath((root / persistent).string());
        FilePaths::SetTemporaryCachePath((root / "cache").string());
    }

    void InstallServices() {
        // The test binary sits in the build's app folder, beside the program: the same data folder.
        ASSERT_TRUE(ProgramFolders::Apply());
        RegisterContentTypes();
        ASSERT_TRUE(kit.Start());
        services = std::make_unique<ProgramServices>(scene);
        services->Install();
    }

    // The host's objects, configured by the program, and its start-up waited for (or only until
    // its page is served, while the catalogues still load). A fixture that plays some services'
    // parts itself leaves them missing.
    void StartHost(bool everyService = true, bool untilLoaded = true) {
        engine::Object* uiCamera = scene.CreateObject("UICamera");
        mainView = scene.CreateObject("MainView")->AddComponent<MainView>();
        scene.CreateObject("ModalView")->AddComponent<ModalView>();
        ui = uiCamera->AddComponent<UserInterface>();
        services->Configure(*ui);
        if (everyService) {
            ASSERT_EQ(services->Missing(*ui), std::vector<std::string>{});
        }
        if (!untilLoaded) return;
        Until([this] { return ui->ResourcesAndViewsDone(); }, 60);
        ASSERT_TRUE(ui->ResourcesAndViewsDone());
    }

    // The program's preview and capture cameras, its watermark and text plates, then the host:
    // the scene the program itself starts with.
    void StartWithCameras(bool untilLoaded = true) {
        engine::Object* previewCamera = scene.CreateObject("PreviewCamera");
        previewCamera->AddComponent<engine::Camera>();
        previewCamera->AddComponent<PreviewRenderer>();
        engine::Object* captureCamera = scene.CreateObject("CaptureCamera");
        captureCamera->AddComponent<engine::Camera>();
        captureCamera->AddComponent<CaptureRenderer>();
        Watermark::CreateIn(scene);
        services->InstallTextPlates(previewCamera->GetTransform());
        StartHost(true, untilLoaded);
    }

    // A fake page on the view, which is created first when it has none; the promises' answers
    // are read from it.
    void OpenPage(MainView& view) {
        if (!view.GetView()) {
            view.Init();
            view.CreateView("?q=1");
            for (int i = 0; i < 50 && !view.viewCreated; ++i) Frame();
        }
        ASSERT_NE(view.GetView(), nullptr);
        page = std::make_unique<viewkit::FakePage>(kit);
        page->OpenAndUpdate(*view.GetView());
    }

    void TearDown() override {
        page.reset();
        scene.DestroyAll();
        services.reset();
        loop.Quit();
        kit.Shutdown();
        InternalFileHandle::SetPackedAssetsRoot("");
        FilePaths::SetPersistentDataPath("");
        FilePaths::SetTemporaryCachePath("");
        RenderTime::SetCurrentTimeMS(0);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }

    void Frame() {
        stepper.Step(1);
        kit.Update();
        if (framePause.count() > 0) std::this_thread::sleep_for(framePause);
    }

    template <class F>
    bool Until(F done, double seconds = 120.0) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) Frame();
        return done();
    }

    // ("resolved" | "rejected" | "pending", data)
    std::pair<std::string, engine::Json> Answer(const JSPromise& promise) const {
        for (const char* kind : {"_promiseResolved", "_promiseRejected"}) {
            for (const auto& e : page->EventsNamed(kind)) {
                const engine::Json payload = engine::Json::parse(e.args.at(0).get<std::string>());
                if (payload["id"] == promise.Id()) return {kind == std::string("_promiseResolved") ? "resolved" : "rejected", payload["data"]};
            }
        }
        return {"pending", nullptr};
    }

    // The shipped assets linked into a packed root of this test's own, the creator items folder by
    // folder so that a test can add item files beside them; UsePackedAssets once the test's files are in.
    std::filesystem::path LinkShippedAssets() {
        namespace fs = std::filesystem;
        const fs::path shipped = ProgramFolders::DataFolder() / "assets";
        const fs::path packed = root / "packed";
        fs::create_directories(packed / "Content" / "items");
        for (const auto& entry : fs::directory_iterator(shipped)) {
            const std::string name = entry.path().filename().string();
            if (name == "Index") continue;
            if (name != "Content") {
                fs::create_directory_symlink(entry.path(), packed / name);
                continue;
            }
            for (const auto& content : fs::directory_iterator(entry.path())) {
                if (content.path().filename() == "items") {
                    for (const auto& category : fs::directory_iterator(content.path())) {
                        fs::create_directory_symlink(category.path(), packed / "Content" / "items" / category.path().filename());
                    }
                    continue;
                }
                fs::create_directory_symlink(content.path(), packed / "Content" / content.path().filename());
            }
        }
        return packed;
    }

    // Indexes the packed root and makes it the program's packed assets.
    static void UsePackedAssets(const std::filesystem::path& packed) {
        std::filesystem::create_directories(packed / "Index");
        std::ofstream(packed / InternalFileHandle::ASSETS_INDEX_FILE) << test::IndexOf(packed, packed).dump();
        InternalFileHandle::SetPackedAssetsRoot(packed.string());
    }

    // A manuscript document of the instructions; the header is read up to "contents", so an id
    // goes in front.
    static engine::Json Document(const engine::Json& instructions, const std::string& id = {}) {
        engine::Json document = engine::Json::object();
        if (!id.empty()) document["id"] = id;
        document.update({{"name", "Film"}, {"dateCreated", "01/02/2024 10:00:00"}, {"thumbnail", ""}, {"lengthSeconds", nullptr},
                         {"aspectRatio", "1"}, {"voicerecordings", engine::Json::array()},
                         {"contents", {{"selectedIndex", 0}, {"instructions", instructions}}}});
        return document;
    }
    void WriteDocument(const std::string& id, const engine::Json& document) const {
        std::ofstream(root / "store" / (id + ".quordoc")) << document.dump(2);
    }

    // The shipped room with both shipped characters side by side.
    static engine::Json LivingRoom(const std::string& guid) {
        return {{"type", "scene"},
                {"parameters",
                 {{"scene", {{"id", "scene.livingroom"}}},
                  {"actor1", {{"id", "actor.mira"}}},
                  {"location1", {{"id", "TwoLeft"}}},
                  {"actor2", {{"id", "actor.tomas"}}},
                  {"location2", {{"id", "TwoRight"}}},
                  {"hasUserTexture", "false"},
                  {"GUID", guid}}}};
    }
    // A line Mira speaks with her embedded voice.
    static engine::Json MirasLine(const std::string& text, const std::string& guid) {
        return {{"type", "dialogue"},
                {"parameters",
                 {{"character", {{"id", "actor.mira"}}},
                  {"expression", {{"id", "talk"}}},
                  {"text", {{"text", text}}},
                  {"isRecorded", false},
                  {"playRecording", false},
                  {"GUID", guid}}}};
    }

    std::filesystem::path root;
    // Speech and the microphone run on their own clocks: a fixture that waits on them lets real
    // time pass with each frame.
    std::chrono::microseconds framePause{0};
    viewkit::ViewKit kit{InProcessPages()};
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    std::unique_ptr<ProgramServices> services;
    UserInterface* ui = nullptr;
    MainView* mainView = nullptr;
    std::unique_ptr<viewkit::FakePage> page;
};

} // namespace qv::test
