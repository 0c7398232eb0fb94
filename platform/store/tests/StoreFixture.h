/*
 * Drives the store in tests one frame at a time. SetUp installs the screen size, the view kit and
 * the event hub; StartStore then builds the catalogue, view, controller and page on top of them
 * and has to run before the page helpers are used. Nothing advances by itself: Frame steps the
 * engine loop and the kit, and the RunUntil helpers repeat it until a condition holds. Results are
 * read back from the events the page has recorded. TearDown starts with the page and ends with the
 * base fixture.
 */
#pragma once
// The store controller on a real main view and the real content catalogue, the page as the view
// kit's fake page, and a loopback server with the files to fetch.
#include "platform/download/tests/DownloadFixture.h"

#include "host/events/ApplicationEventHandler.h"
#include "host/screen/INativeScreenSize.h"
#include "host/screen/NativeScreenUtils.h"
#include "host/startup/ApplicationEventServiceProvider.h"
#include "host/startup/MainView.h"
#include "platform/store/ProductsController.h"
#include "viewkit/FakePage.h"
#include "viewkit/ViewKit.h"

namespace qv::test {

class StoreScreen : public INativeScreenSize {
public:
    // Points and pixels are equal at scale 1, so a size reads the same in either unit; the
    // argument makes no difference.
    ScreenData GetSize(bool) override {
        ScreenData d;
        d.pointWidth = d.pixelWidth = 1280;
        d.pointHeight = d.pixelHeight = 720;
        d.scaleFactor = 1.f;
        return d;
    }
};

// The kit takes its options in the constructor's initialiser list, where no statement can set a
// field, so a function prepares them.
inline viewkit::ViewKit::Options Unserved() {
    viewkit::ViewKit::Options o;
    o.serve = false;
    return o;
}

class StoreFixture : public CatalogueFixture {
protected:
    StoreFixture() : kit(Unserved()) {}

    void SetUp() override {
        CatalogueFixture::SetUp();
        NativeScreenUtils::SetProvider(std::make_unique<StoreScreen>());
        kit.Start();
        // The hub is a member of this fixture and is handed over by address, so TearDown has to
        // withdraw it before the fixture is destroyed.
        ApplicationEventServiceProvider::ProvideApplicationEventService(&hub);
    }
    void TearDown() override {
        // The page was built on the kit, so it goes while the kit still runs.
        page.reset();
        ProductsController::ShutdownStoreController();
        ApplicationEventServiceProvider::ProvideApplicationEventService(nullptr);
        ContentServiceProvider::ProvideContentService(nullptr);
        kit.Shutdown();
        NativeScreenUtils::SetProvider(nullptr);
        CatalogueFixture::TearDown();
    }
    // The catalogue over what is stored, the download API, the controller and the bound page.
    void StartStore() {
        Start();
        ContentServiceProvider::ProvideContentService(catalogue);
        ProductsController::InitializeStoreController();
        view = scene.CreateObject("MainView")->AddComponent<MainView>();
        view->Init();
        view->CreateView("?q=1");
        // The view may need some frames to appear. At most five are run, and the assertion below
        // ends StartStore if there is still none; an assertion leaves only this method, not the
        // calling test.
        for (int i = 0; i < 5 && !view->viewCreated; ++i) Frame();
        ASSERT_NE(view->GetView(), nullptr);
        controller = scene.CreateObject("Controllers")->AddComponent<ProductsController>();
        controller->SetupViews(view, nullptr);
        page = std::make_unique<viewkit::FakePage>(kit);
        page->OpenAndUpdate(*view->GetView());
        ASSERT_TRUE(page->IsReady());
    }

    void Frame() {
        // The step is 1/30 s however much real time has passed, so waiting tests run faster than
        // the clock.
        loop->RunFrame(1.f / 30.f);
        kit.Update();
    }
    // The condition is tested before the first frame, so one that already holds costs no frame.
    // The limit is real time on a steady clock, not engine time.
    template <class F>
    bool RunUntil(F done, std::chrono::seconds limit = std::chrono::seconds(30)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (done()) return true;
            Frame();
            // The pause leaves processor time to the threads that do the downloading and serving.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // The last frame may have met the condition just as the time ran out, so it is tested once
        // more.
        return done();
    }
    // Settled means all four hold in the same frame; one alone can be true between two stages of
    // an install. The API pointer is read once, so the controller must be initialised before and
    // not shut down during the wait.
    bool RunUntilSettled() {
        DownloadAPIBase* api = ProductsController::downloadAPI.get();
        return RunUntil([this, api] {
            return !api->IsRunningSessions() && api->UnfinishedSessions() == 0 && !catalogue->IsLoadingContent() &&
                   api->PendingInstallSteps() == 0;
        });
    }

    // The page's call; its error text (empty when it was answered) and answer.
    viewkit::FakePage::CallResult Call(const std::string& name, engine::Json args) { return page->Call(name, std::move(args)); }

    // The payloads of one event on the page, parsed.
    std::vector<engine::Json> Payloads(const std::string& name) const {
        std::vector<engine::Json> out;
        for (const auto& e : page->EventsNamed(name)) out.push_back(engine::Json::parse(e.args.at(0).get<std::string>()));
        return out;
    }
    // Repeated "downloading" reports are folded into one, since their number depends on timing;
    // other repeats are kept. The reports downloading, downloading, failed, failed give
    // downloading, failed, failed.
    std::vector<std::string> StatusesOf(const std::string& id) const {
        std::vector<std::string> out;
        for (const engine::Json& state : Payloads("bundleStatusChanged")) {
            if (state.value("productId", std::string()) != id) continue;
            const std::string status = state.value("status", std::string());
            if (out.empty() || out.back() != status || status != "downloading") out.push_back(status);
        }
        return out;
    }
    // A promise call: settles it within the limit; ("", null) when it did not.
    std::pair<std::string, engine::Json> Promise(const std::string& name, engine::Json args) {
        const auto result = Call(name, std::move(args));
        EXPECT_TRUE(result.error.empty()) << name << ": " << result.error;
        if (!result.error.empty()) return {};
        // The answer is a string that itself holds JSON, hence the second parse.
        const std::int64_t id = engine::Json::parse(result.value.get<std::string>()).at("jsPromiseId").get<std::int64_t>();
        std::pair<std::string, engine::Json> done;
        RunUntil([&] {
            // The whole record is searched each time, so a promise settled during the call itself
            // is found too. The id tells it from other promises.
            for (const auto& e : page->Events()) {
                if (e.name != "_promiseResolved" && e.name != "_promiseRejected") continue;
                const engine::Json payload = engine::Json::parse(e.args.at(0).get<std::string>());
                if (payload.at("id") == id) {
                    done = {e.name, payload.at("data")};
                    return true;
                }
            }
            return false;
        });
        return done;
    }

    // Members are destroyed in reverse order, so the page, declared last, goes before the kit even
    // if TearDown did not run.
    viewkit::ViewKit kit;
    ApplicationEventHandler hub;
    LoopbackServer server;
    MainView* view = nullptr;
    ProductsController* controller = nullptr;
    std::unique_ptr<viewkit::FakePage> page;
};

} // namespace qv::test
