#pragma once
// Shared by the host start-up and page bridge tests: a scene with the UI camera, the two views
// and a kit that serves no sockets, driven frame by frame, with a fixed display.
#include "host/platform/CrashHelp.h"
#include "host/platform/CrashReporter.h"
#include "host/startup/EmptyCatalogue.h"
#include "host/files/FilePaths.h"
#include "host/screen/INativeScreenSize.h"
#include "host/startup/MainView.h"
#include "host/startup/ModalView.h"
#include "host/screen/NativeScreenUtils.h"
#include "host/startup/InterfaceControllerBase.h"
#include "host/startup/UserInterface.h"
#include "host/tests/NullMicrophoneDevice.h"

#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "native/CallbackQueue.h"
#include "native/NativeEventHandler.h"
#include "viewkit/FakePage.h"
#include "viewkit/ViewKit.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <unistd.h>

namespace qv {
// The manuscript subsystem above the host has the real preview and manuscript controllers; the
// host's tests link without it and add these in their place.
class PreviewController : public InterfaceControllerBase {
public:
    void OnReadyForBindings(std::int64_t, const std::string&, bool) override {}
};
class ManuscriptController : public InterfaceControllerBase {
public:
    void OnReadyForBindings(std::int64_t, const std::string&, bool) override {}
};
class ShareController : public InterfaceControllerBase {
public:
    void OnReadyForBindings(std::int64_t, const std::string&, bool) override {}
};
// The creator has the real creator controller.
class CharacterCreatorController : public InterfaceControllerBase {
public:
    void OnReadyForBindings(std::int64_t, const std::string&, bool) override {}
};
// The platform services have the real store controller.
class ProductsController : public InterfaceControllerBase {
public:
    static inline int initialized = 0;
    void OnReadyForBindings(std::int64_t, const std::string&, bool) override {}
};
// The platform services have the sign-in pages', the sign-in and the ads controllers.
class ThirdPartyController : public InterfaceControllerBase {
public:
    std::string interceptURL;
    void OnReadyForBindings(std::int64_t, const std::string&, bool) override {}
};
class AuthController : public InterfaceControllerBase {
public:
    void OnReadyForBindings(std::int64_t, const std::string&, bool) override {}
};
class AdController : public InterfaceControllerBase {
public:
    void OnReadyForBindings(std::int64_t, const std::string&, bool) override {}
};
} // namespace qv

namespace qv::testing {

class FixedScreen : public INativeScreenSize {
public:
    FixedScreen(int width, int height, float scale = 1.0f) : width_(width), height_(height), scale_(scale) {}
    ScreenData GetSize(bool) override {
        ScreenData d;
        d.pointWidth = width_;
        d.pointHeight = height_;
        d.scaleFactor = scale_;
        d.pixelWidth = static_cast<int>(static_cast<float>(width_) * scale_);
        d.pixelHeight = static_cast<int>(static_cast<float>(height_) * scale_);
        return d;
    }

private:
    int width_;
    int height_;
    float scale_;
};

inline viewkit::ViewKit::Options NoServer() {
    viewkit::ViewKit::Options o;
    o.serve = false;
    return o;
}

// The kit, the scene and its loop, with the display set to width x height.
class KitScene : public ::testing::Test {
protected:
    explicit KitScene(int width = 1920, int height = 1080) : kit(NoServer()), loop(scene), stepper(loop) {
        NativeScreenUtils::SetProvider(std::make_unique<FixedScreen>(width, height));
        dataDir = std::filesystem::temp_directory_path() / ("qv-startup-test-" + std::to_string(::getpid()));
        FilePaths::SetPersistentDataPath(dataDir.string());
        NativeEventHandler_Reset();
        native::CallbackQueue::Shared().Clear();
        native::CallbackQueue::Shared().DrainOnEngineMainThread();
        kit.Start();
    }
    ~KitScene() override {
        loop.Quit();
        kit.Shutdown();
        NativeScreenUtils::SetProvider(nullptr);
        CrashHelp::SetLogCallback(nullptr);
        CrashHelp::SetBreadcrumbCallback(nullptr);
        CrashReporter::Stop();
        FilePaths::SetPersistentDataPath("");
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
        NativeEventHandler_Reset();
        native::CallbackQueue::Shared().Clear();
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            stepper.Step(1);
            kit.Update();
        }
    }

    std::filesystem::path dataDir;
    viewkit::ViewKit kit;
    engine::Scene scene;
    engine::Loop loop;
    engine::FrameStepper stepper;
};

// The microphone device start-up installs in the host tests; speech has the real one.
class FakeMicrophoneDevice : public NullMicrophoneDevice {
public:
    static inline int destroyed = 0;
    void DestroyDevice() override { ++destroyed; }
};

// KitScene with the start-up objects: "UICamera" (UserInterface), "MainView", "ModalView".
// The catalogue start-up adds in these tests: empty and loaded at once.
class TestContentCatalogue : public EmptyCatalogue<ContentBase> {
public:
    TestContentCatalogue() : EmptyCatalogue("TestContentCatalogue") {}
};

class TestCreatorCatalogue : public EmptyCatalogue<CCItem> {
public:
    TestCreatorCatalogue() : EmptyCatalogue("TestCreatorCatalogue") {}
};

class StartedHost : public KitScene {
protected:
    void SetUp() override {
        UserInterface::CreateMicrophoneDevice = [] { return std::make_unique<FakeMicrophoneDevice>(); };
        UserInterface::AddPreviewController = [](engine::Object& object) {
            auto* c = object.AddComponent<PreviewController>();
            return UserInterface::AddedController<PreviewController>{c, c};
        };
        UserInterface::AddManuscriptController = [](engine::Object& object) {
            auto* c = object.AddComponent<ManuscriptController>();
            return UserInterface::AddedController<ManuscriptController>{c, c};
        };
        UserInterface::AddShareController = [](engine::Object& object) -> InterfaceControllerBase* {
            return object.AddComponent<ShareController>();
        };
        UserInterface::AddCharacterCreatorController = [](engine::Object& object) -> InterfaceControllerBase* {
            return object.AddComponent<CharacterCreatorController>();
        };
        UserInterface::InitializeStoreController = [] { ++ProductsController::initialized; };
        UserInterface::AddProductsController = [](engine::Object& object) {
            auto* c = object.AddComponent<ProductsController>();
            return UserInterface::AddedController<ProductsController>{c, c};
        };
        UserInterface::AddThirdPartyController.add = [](engine::Object& object) -> InterfaceControllerBase* {
            return object.AddComponent<ThirdPartyController>();
        };
        UserInterface::AddThirdPartyController.setInterceptURL = [](InterfaceControllerBase& c, const std::string& url) {
            static_cast<ThirdPartyController&>(c).interceptURL = url;
        };
        UserInterface::AddAuthController = [](engine::Object& object) -> InterfaceControllerBase* {
            return object.AddComponent<AuthController>();
        };
        UserInterface::AddAdController = [](engine::Object& object) -> InterfaceControllerBase* {
            return object.AddComponent<AdController>();
        };
        UserInterface::CreateContentDatabase.create = [](engine::Object& object, std::shared_ptr<const CachedAssetsPath>) {
            return static_cast<IContentManager<ContentBase>*>(object.AddComponent<TestContentCatalogue>());
        };
        UserInterface::CreateCreatorDatabase.create = [](engine::Object& object, std::shared_ptr<const CachedAssetsPath>) {
            return static_cast<IContentManager<CCItem>*>(object.AddComponent<TestCreatorCatalogue>());
        };
        camera = scene.CreateObject("UICamera");
        mainView = scene.CreateObject("MainView")->AddComponent<MainView>();
        modalView = scene.CreateObject("ModalView")->AddComponent<ModalView>();
        ui = camera->AddComponent<UserInterface>();
        ui->uiFolder = QV_TEST_FIXTURES "/uipage";
    }
    // Runs frames until the main view exists and the kit has created it.
    void StartUntilView() {
        for (int i = 0; i < 20 && !(ui->ResourcesAndViewsDone() && mainView->GetView() && mainView->viewCreated); ++i) {
            Frames(1);
        }
        ASSERT_TRUE(ui->ResourcesAndViewsDone());
        ASSERT_NE(mainView->GetView(), nullptr);
    }
    // A page on the current main view, ready for bindings.
    std::unique_ptr<viewkit::FakePage> OpenPage() {
        auto page = std::make_unique<viewkit::FakePage>(kit);
        page->OpenAndUpdate(*mainView->GetView());
        return page;
    }

    engine::Object* camera = nullptr;
    MainView* mainView = nullptr;
    ModalView* modalView = nullptr;
    UserInterface* ui = nullptr;
};

} // namespace qv::testing
