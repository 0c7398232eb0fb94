/*
 * Runs a process that films one range of a manuscript's frames into a file. Parse turns arguments
 * into Options, and Run hands them to a Worker that goes through Start, Open and Record, steering
 * the program by calls on a FakePage. Standby is the other way in: it warms the process up, waits
 * for a job line on standard input and passes it to the same Parse and Run. The Worker waits by
 * stepping the engine loop until a condition holds, and a signal ends those waits through g_stop.
 */
#include "app/FilmSegmentWorker.h"

#include "app/ProgramFolders.h"
#include "app/ProgramScene.h"
#include "app/ProgramServices.h"

#include "content/ContentMeta.h"
#include "host/files/FilePaths.h"
#include "host/startup/MainView.h"
#include "host/startup/UserInterface.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/controller/ManuscriptController.h"

#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/JsonParse.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Time.h"
#include "native/CallbackQueue.h"
#include "native/QuitSignal.h"
#include "viewkit/FakePage.h"
#include "viewkit/ViewKit.h"

#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

namespace qv {

namespace {

// Set by the signal handler and never cleared, so once it is set, waits that are not yet fulfilled
// fail.
std::atomic<bool> g_stop{false};

// Takes the whole text as a decimal number from low to high. 12a fails because parsing stops
// before the end. An overflow shows only in errno, which strtol does not reset, hence the 0
// beforehand. On failure out is left alone.
bool ParseInt(const std::string& text, int low, int high, int& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || value < low || value > high) return false;
    out = static_cast<int>(value);
    return true;
}

// Returns false so that a caller can report and give up in one statement.
bool Fail(const std::string& message) {
    std::fprintf(stderr, "quorvane --film-segment: %s\n", message.c_str());
    std::fflush(stderr);
    return false;
}

// The worker's program, driven as its page would drive it.
class Worker {
public:
    // Keeps a reference to the options, so they have to outlive the worker.
    explicit Worker(const FilmSegmentWorker::Options& o) : options(o), loop(scene), kit(PageOptions()) {}

    int Run() {
        native::CallbackQueue::Shared().DrainOnEngineMainThread();
        native::QuitSignal::Install([](int) { g_stop.store(true); });
        // Each stage builds on the one before it, and the first failure skips the rest.
        const bool made = Start() && Open() && Record();
        if (made) {
            // The segment's file is complete and the recording waits on this process's end: what
            // is left to tear down the system takes back at once.
            std::fflush(nullptr);
            std::_Exit(0);
        }
        // Only a failed job is torn down step by step, with the page going before the kit it was
        // built on.
        loop.Quit();
        page.reset();
        kit.Shutdown();
        native::QuitSignal::Uninstall();
        return made ? 0 : 1;
    }

private:
    static viewkit::ViewKit::Options PageOptions() {
        viewkit::ViewKit::Options o;
        o.serve = false;
        return o;
    }

    void Frame() {
        // Unpaced while recording, like the program; a few milliseconds' rest otherwise.
        const bool recording = engine::Time::CaptureDeltaTime() > 0.0f;
        loop.RunUntil(never, 1, recording ? 0.0 : 240.0);
    }

    // The condition is tested before the stop flag and the deadline, so one that came true in the
    // last frame still counts when the time has run out, and one that already holds runs no frame.
    bool Until(const std::function<bool()>& done, double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done()) {
            if (g_stop.load() || loop.HasQuit() || std::chrono::steady_clock::now() > until) return false;
            Frame();
        }
        return true;
    }

    // ("resolved" | "rejected" | "pending", data) of the promise a call answered.
    std::pair<std::string, engine::Json> Answer(std::int64_t id) const {
        // Both events carry JSON text as their first argument, with the promise's id and data.
        // Events of other promises are passed over, and a payload without an id reads as -1, which
        // Settle never asks for.
        for (const char* kind : {"_promiseResolved", "_promiseRejected"}) {
            for (const auto& e : page->EventsNamed(kind)) {
                if (e.args.empty() || !e.args.at(0).is_string()) continue;
                const engine::Json payload = engine::ParseJson(e.args.at(0).get<std::string>(), false);
                if (payload.is_object() && payload.value("id", std::int64_t{-1}) == id) {
                    return {kind == std::string("_promiseResolved") ? "resolved" : "rejected", payload.value("data", engine::Json())};
                }
            }
        }
        return {"pending", nullptr};
    }

    // Calls and waits for the promise it answers; true when it resolved.
    bool Settle(const std::string& call, engine::Json args, double seconds, engine::Json* data = nullptr) {
        const viewkit::FakePage::CallResult result = page->Call(call, std::move(args));
        if (!result.error.empty()) return Fail(call + " failed: " + result.error);
        std::int64_t id = -1;
        // The answer is expected as JSON text such as {"jsPromiseId": 7}; anything else leaves id
        // at -1 and fails below.
        if (result.value.is_string()) {
            const engine::Json answer = engine::ParseJson(result.value.get<std::string>(), false);
            if (answer.is_object()) id = answer.value("jsPromiseId", std::int64_t{-1});
        }
        if (id < 0) return Fail(call + " answered no promise");
        std::pair<std::string, engine::Json> answer;
        // The lambda stores what it finds, so the state and data used below are those of the check
        // that ended the wait.
        const bool settled = Until([&] { return (answer = Answer(id)).first != "pending"; }, seconds);
        if (!settled) return Fail(call + " was not answered in time");
        // Handed over before the test for a refusal, so a rejected call fills data too.
        if (data) *data = answer.second;
        if (answer.first != "resolved") return Fail(call + " was refused: " + answer.second.dump());
        return true;
    }

    bool Start() {
        if (!ProgramFolders::Apply()) return Fail("the program's data folder is missing");
        // The job's folders are set before the services and the scene exist, so whatever these
        // read from the paths while being built comes from there.
        FilePaths::SetPersistentDataPath(options.dataFolder);
        FilePaths::SetTemporaryCachePath(options.cacheFolder);
        RegisterContentTypes();
        UserInterface::SetSplashDrawn(false);
        if (!kit.Start()) return Fail("the view kit did not start");
        services = std::make_unique<ProgramServices>(scene);
        services->Install();
        ui = ProgramScene::Build(scene, *services);
        if (const std::vector<std::string> missing = services->Missing(*ui); !missing.empty()) {
            return Fail("nobody installed the service " + missing.front());
        }
        FilmSegment::SetWorkerJob(options.segment);
        // Nobody sees a worker's screen: the host camera would only clear it every frame.
        if (engine::Object* host = scene.Find("UICamera")) {
            if (auto* camera = host->GetComponent<engine::Camera>()) camera->SetEnabled(false);
        }
        // Only the segment's frames are drawn (no page sees the others): the frames before it are
        // stepped instead.
        loop.SetRenderCallback([] {
            // The order of the conditions counts: RunPreRollFrame is asked only while recording,
            // and a frame for which it answers true is not drawn.
            if (engine::Time::CaptureDeltaTime() > 0.0f && !FilmSegment::RunPreRollFrame() && FilmSegment::Filming()) {
                engine::Camera::RenderAll();
            }
        });
        // Looked up anew on each pass, as the object may not exist yet. Once the wait succeeds it
        // is set and has a view, so it is used below without another check.
        MainView* mainView = nullptr;
        if (!Until([&] {
                engine::Object* object = scene.Find("MainView");
                mainView = object ? object->GetComponent<MainView>() : nullptr;
                return ui->ResourcesAndViewsDone() && mainView && mainView->GetView();
            }, FilmSegmentWorker::START_SECONDS)) {
            return Fail("the program did not start");
        }
        page = std::make_unique<viewkit::FakePage>(kit);
        page->OpenAndUpdate(*mainView->GetView());
        if (!Until([&] { return page->IsReady(); }, FilmSegmentWorker::START_SECONDS)) return Fail("the page did not start");
        const viewkit::FakePage::CallResult started = page->Call("UIInitialized");
        if (!started.error.empty()) return Fail("UIInitialized failed: " + started.error);
        return true;
    }

    // Null while there is no user interface or controller, so callers have to test the result.
    ManuscriptManager* Manager() const {
        return ui && ui->manuscriptController ? ui->manuscriptController->GetManuscriptManager() : nullptr;
    }

    bool Open() {
        if (!Settle("GetManuscripts", {0}, FilmSegmentWorker::OPEN_SECONDS)) return false;
        if (!Settle("OpenManuscript", {options.manuscript}, FilmSegmentWorker::OPEN_SECONDS)) return false;
        // As the user waits for the editor: every instruction ready, its voices made.
        if (!Until([&] {
                ManuscriptManager* manager = Manager();
                Manuscript* m = manager ? manager->GetActiveManuscript() : nullptr;
                // A resolved OpenManuscript alone does not count as open: the right manuscript has
                // to be active, done with updates and background work, and longer than 0 ms.
                return m && m->ID == options.manuscript && m->IsCreated && !m->IsUpdating &&
                       !m->IsAnyInstructionDoingAsynchronousWork() && m->GetPlayTimeMS() > 0;
            }, FilmSegmentWorker::OPEN_SECONDS)) {
            return Fail("the manuscript " + options.manuscript + " did not open");
        }
        if (!Settle("SetRecordingResolution", {options.width, options.height}, FilmSegmentWorker::OPEN_SECONDS)) return false;
        if (options.burnedSubtitles && !Settle("EnableSubtitles", {1}, FilmSegmentWorker::OPEN_SECONDS)) return false;
        if (options.watermark) {
            // No promise is awaited here, unlike with the calls above; only an error of the call
            // itself ends the job.
            const viewkit::FakePage::CallResult mark = page->Call("SetWaterMark", {R"({"x":0.02,"y":0.02,"size":0.12})"});
            if (!mark.error.empty()) return Fail("SetWaterMark failed: " + mark.error);
        }
        return true;
    }

    bool Record() {
        engine::Json film;
        if (!Settle("StartRecording", engine::Json::array(), FilmSegmentWorker::RECORD_SECONDS, &film)) return false;
        const std::string path = film.is_object() ? film.value("filepath", std::string()) : std::string();
        std::error_code ec;
        // A resolved promise is not enough: the answered path has to equal the requested output
        // character for character and name a regular file. With the error code a failed lookup
        // counts as no file instead of throwing.
        if (path != options.segment.output || !std::filesystem::is_regular_file(path, ec)) {
            return Fail("the segment's file was not made: " + film.dump());
        }
        return true;
    }

    const FilmSegmentWorker::Options& options;
    // Members are built in this order and destroyed in reverse: the loop needs the scene, and the
    // page needs the kit.
    engine::Scene scene;
    engine::Loop loop;
    viewkit::ViewKit kit;
    std::unique_ptr<ProgramServices> services;
    UserInterface* ui = nullptr;
    std::unique_ptr<viewkit::FakePage> page;
    const std::atomic<bool> never{false};
};

} // namespace

// Expects error to be empty on entry, since the final check takes any text in it for a failure. An
// option given twice keeps its last value.
std::optional<FilmSegmentWorker::Options> FilmSegmentWorker::Parse(const std::vector<std::string>& arguments, std::string& error) {
    Options o;
    // -1 marks a missing --count, as a given one is at least 1. --first needs a flag of its own
    // because 0 is a valid frame.
    o.segment.count = -1;
    bool first = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& name = arguments[i];
        const bool hasValue = i + 1 < arguments.size();
        const std::string value = hasValue ? arguments[i + 1] : std::string();
        // Steps over the value just used, so that the loop does not read it as the next option.
        auto take = [&] { ++i; };
        // The options without a value are tested before hasValue, so they may stand last.
        if (name == "--last") {
            o.segment.last = true;
        } else if (name == "--burned-subtitles") {
            o.burnedSubtitles = true;
        } else if (name == "--watermark") {
            o.watermark = true;
        } else if (!hasValue) {
            error = name + " needs a value";
            return std::nullopt;
        } else if (name == "--manuscript") {
            o.manuscript = value, take();
        } else if (name == "--output") {
            o.segment.output = value, take();
        } else if (name == "--data") {
            o.dataFolder = value, take();
        } else if (name == "--cache") {
            o.cacheFolder = value, take();
        } else if (name == "--first") {
            if (!ParseInt(value, 0, 100'000'000, o.segment.first)) {
                error = "--first is not a frame: " + value;
                return std::nullopt;
            }
            first = true;
            take();
        } else if (name == "--count") {
            if (!ParseInt(value, 1, 100'000'000, o.segment.count)) {
                error = "--count is not a number of frames: " + value;
                return std::nullopt;
            }
            take();
        } else if (name == "--size") {
            // 640x360 splits at the first x into 640 and 360. A missing side is empty text, which
            // ParseInt refuses.
            const std::size_t x = value.find('x');
            if (x == std::string::npos || !ParseInt(value.substr(0, x), 2, MAX_SIDE, o.width) ||
                !ParseInt(value.substr(x + 1), 2, MAX_SIDE, o.height)) {
                error = "--size is not WIDTHxHEIGHT: " + value;
                return std::nullopt;
            }
            take();
        } else {
            error = "unknown argument " + name;
            return std::nullopt;
        }
    }
    const auto absolute = [](const std::string& path) { return !path.empty() && std::filesystem::path(path).is_absolute(); };
    if (o.manuscript.empty() || !first || o.segment.count < 0 || o.width == 0) {
        error = "--manuscript, --first, --count and --size are needed";
    } else if (!absolute(o.segment.output) || !absolute(o.dataFolder) || !absolute(o.cacheFolder)) {
        error = "--output, --data and --cache need absolute paths";
    }
    if (!error.empty()) return std::nullopt;
    return o;
}

namespace {

// The job's line from standard input, waited for until the deadline; false at its end or when the
// line is too long.
bool ReadJobLine(double seconds, std::string& line) {
    // One deadline covers the whole line, so input that trickles in does not extend it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        if (left <= 0) return false;
        pollfd in{0, POLLIN, 0};
        // Waits at most a minute at a time, which keeps the cast to int in range; the loop goes on
        // until the deadline.
        const int ready = ::poll(&in, 1, static_cast<int>(std::min<long long>(left, 60'000)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) return false;
        if (ready == 0) continue;
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        line.append(buffer, static_cast<std::size_t>(n));
        if (const std::size_t end = line.find('\n'); end != std::string::npos) {
            // Whatever was read behind the first line break is dropped.
            line.resize(end);
            return true;
        }
        if (line.size() > FilmSegmentWorker::MAX_JOB_BYTES) return false;
    }
}

} // namespace

// Returns 1 when the process could not be set up, 0 when no job came, 2 when the job could not be
// understood, and otherwise what Run returns.
int FilmSegmentWorker::Standby() {
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // The death signal covers only a parent that dies after the prctl call. One that died earlier
    // shows as a changed parent ID.
    if (::getppid() != parent) return 1;
    // What every job needs first and nothing of the data folder: the program's own files and the
    // graphics driver.
    if (!ProgramFolders::Apply()) {
        Fail("the program's data folder is missing");
        return 1;
    }
    engine::Graphics::DeviceName();
    std::string line;
    // No job: the recording that started it has let it go, or its time ran out.
    if (!ReadJobLine(STANDBY_SECONDS, line)) return 0;
    const engine::Json job = engine::ParseJson(line, false);
    std::vector<std::string> arguments;
    if (job.is_array() && job.size() <= MAX_JOB_ARGUMENTS) {
        for (const engine::Json& argument : job) {
            // An element that is not text ends the loop early, so the counts below differ and the
            // whole job is refused.
            if (!argument.is_string()) break;
            arguments.push_back(argument.get<std::string>());
        }
    }
    if (arguments.empty() || arguments.size() != job.size()) {
        Fail("the job is not a list of arguments");
        return 2;
    }
    std::string error;
    const std::optional<Options> options = Parse(arguments, error);
    if (!options) {
        Fail(error);
        return 2;
    }
    return Run(*options);
}

int FilmSegmentWorker::Run(const Options& options) {
    // The range is inclusive: first 100 with a count of 50 reads as 100 to 149.
    engine::Log::Info("quorvane: recording frames " + std::to_string(options.segment.first) + " to " +
                      std::to_string(options.segment.first + options.segment.count - 1) + " of " + options.manuscript);
    // The worker ends with the recording that started it: a program that dies leaves none behind.
    const pid_t parent = ::getppid();
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (::getppid() != parent) return 1;
    Worker worker(options);
    return worker.Run();
}

} // namespace qv
