// quorvane: the desktop program. Starts the view kit on 127.0.0.1, builds the start-up scene and
// runs frames at about 60 per second (back to back while a film is recorded) until SIGINT/SIGTERM,
// or runs --frames N frames back to back, or records one segment of a film (--film-segment);
// then quits the loop cleanly and exits 0. Prints "UI address: <browser url>" once the main view
// exists, for a browser to open. Its read-only data is found beside the executable
// (ProgramFolders) and every service is installed by ProgramServices before the first frame.
#include "app/FilmSegmentWorker.h"
#include "app/ProgramFolders.h"
#include "app/ProgramScene.h"
#include "app/ProgramServices.h"
#include "render/FilmWorkerStandbys.h"

#include "content/ContentMeta.h"
#include "host/startup/UserInterface.h"

#include "engine/Camera.h"
#include "engine/Log.h"
#include "engine/Graphics.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "native/CallbackQueue.h"
#include "native/QuitSignal.h"
#include "viewkit/ViewKit.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace {

std::atomic<bool> g_stop{false};

constexpr double FRAMES_PER_SECOND = 60.0;
// Of each frame's time, what building shader variants may take until they are all built.
constexpr double WARM_UP_SECONDS_PER_FRAME = 0.006;

int Usage() {
    std::fprintf(stderr, "usage: quorvane [--frames N]\n       quorvane --film-segment ... (see app/FilmSegmentWorker.h)\n");
    return 2;
}

bool ParseCount(const char* text, std::int64_t& out) {
    if (!text || !*text) return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (errno != 0 || *end != '\0' || value <= 0) return false;
    out = value;
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], qv::FilmSegmentWorker::FLAG) == 0 &&
        std::strcmp(argv[2], qv::FilmWorkerStandbys::STANDBY_FLAG) == 0) {
        return qv::FilmSegmentWorker::Standby();
    }
    if (argc >= 2 && std::strcmp(argv[1], qv::FilmSegmentWorker::FLAG) == 0) {
        std::string error;
        const std::optional<qv::FilmSegmentWorker::Options> options =
            qv::FilmSegmentWorker::Parse(std::vector<std::string>(argv + 2, argv + argc), error);
        if (!options) {
            std::fprintf(stderr, "quorvane %s: %s\n", qv::FilmSegmentWorker::FLAG, error.c_str());
            return 2;
        }
        return qv::FilmSegmentWorker::Run(*options);
    }
    std::int64_t frames = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc && ParseCount(argv[i + 1], frames)) {
            ++i;
        } else {
            return Usage();
        }
    }

    qv::ProgramFolders::KeepShaderCache();
    if (!qv::ProgramFolders::Apply()) return 1;
    engine::Scene scene;
    engine::Loop loop(scene);
    engine::Log::Info("quorvane starting");
    qv::RegisterContentTypes();

    // Native and Java callbacks reach the main thread through the shared queue, drained each frame.
    native::CallbackQueue::Shared().DrainOnEngineMainThread();
    native::QuitSignal::Install([](int) { g_stop.store(true); });

    viewkit::ViewKit kit;
    if (!kit.Start()) {
        engine::Log::Error("quorvane: the view kit cannot listen on 127.0.0.1");
        native::QuitSignal::Uninstall();
        return 1;
    }

    qv::ProgramServices services(scene);
    services.Install();

    qv::UserInterface* ui = qv::ProgramScene::Build(scene, services);
    // The page is served first; the shader variants are built a few milliseconds a frame after
    // the cameras have drawn (a frame that needs one sooner builds it then).
    bool warmedUp = false;
    loop.SetRenderCallback([&warmedUp] {
        engine::Camera::RenderAll();
        if (!warmedUp) warmedUp = engine::Graphics::WarmUpShadersFor(WARM_UP_SECONDS_PER_FRAME);
    });
    if (const std::vector<std::string> missing = services.Missing(*ui); !missing.empty()) {
        std::string names;
        for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
        engine::Log::Error("quorvane: cannot start: nobody installed the service(s): " + names);
        kit.Shutdown();
        native::QuitSignal::Uninstall();
        return 1;
    }
    {
        std::string names;
        for (const std::string& name : services.Installed(*ui)) names += (names.empty() ? "" : ", ") + name;
        engine::Log::Info("quorvane: services installed: " + names);
    }
    bool announced = false;
    bool startUpFailed = false;
    ui->MainViewAddressReady.Subscribe([&announced, &startUpFailed, &services, ui](const std::string& url) {
        if (announced) return;
        announced = true;
        // What the start-up's components provide as they start is there once the view exists.
        if (const std::vector<std::string> missing = services.MissingAfterStartUp(*ui); !missing.empty()) {
            std::string names;
            for (const std::string& name : missing) names += (names.empty() ? "" : ", ") + name;
            engine::Log::Error("quorvane: cannot start: nobody installed the service(s): " + names);
            startUpFailed = true;
            g_stop.store(true);
            return;
        }
        std::string names;
        for (const std::string& name : services.InstalledAfterStartUp(*ui)) names += (names.empty() ? "" : ", ") + name;
        engine::Log::Info("quorvane: services installed at start-up: " + names);
        std::printf("UI address: %s\n", url.c_str());
        std::fflush(stdout);
    });

    const std::int64_t ran = frames > 0 ? loop.RunUntil(g_stop, frames, 0.0)
                                        : loop.RunUntil(g_stop, -1, FRAMES_PER_SECOND);
    loop.Quit();
    kit.Shutdown();
    native::QuitSignal::Uninstall();
    engine::Log::Info("quorvane stopped after " + std::to_string(ran) + " frames");
    return startUpFailed ? 1 : 0;
}
