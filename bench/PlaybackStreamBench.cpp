// The shipped template "A Morning Visit" playing, streamed to a connected page at 1280 x 720 as the
// user sees it: the program's own scene and services, its frames paced at 60 per second, the real
// loopback server, and a page that opens the template through its calls, plays it, decodes every
// picture and asks for the next (one frame in flight). Reports the frames per second the page got
// beside the floors they are held against: the goal (30), the program's own frame rate while
// streaming, and the rate of compressing alone.
#include "app/ProgramFolders.h"
#include "app/ProgramScene.h"
#include "app/ProgramServices.h"

#include "content/ContentMeta.h"
#include "host/files/FilePaths.h"
#include "host/startup/UserInterface.h"
#include "render/LinuxRecorder.h"

#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Guid.h"
#include "engine/JpegCodec.h"
#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/Rect.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "native/CallbackQueue.h"
#include "viewkit/FrameStream.h"
#include "viewkit/ViewKit.h"

#include <utility> // before Asio: its coroutine support needs std::exchange
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;
using Clock = std::chrono::steady_clock;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;
// Reported beside the measured rate for comparison; the benchmark does not fail below it.
constexpr double GOAL_FPS = 30.0;
// Sets the Pacer's period, 1/60 s or about 16.7 ms.
constexpr double PROGRAM_FPS = 60.0;

// The page: its socket lives on a thread of its own, as a browser's does. Pictures are decoded and
// answered with "frameShown" there; the program's answers and events are kept for the bench.
class Page {
public:
    // Connects and shakes hands on the caller's thread, blocking, so the server must already be
    // listening. After the thread starts, the socket and the outbox are used from that thread,
    // apart from the final clean-up.
    Page(std::uint16_t port, const std::string& hello) : ws_(ioc_) {
        beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port));
        // Turns off the delay that gathers small packets, so short answers such as "frameShown"
        // leave at once.
        beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true));
        // Sends the Origin header a browser would send for a page loaded from this server.
        const std::string origin = "http://127.0.0.1:" + std::to_string(port);
        ws_.set_option(websocket::stream_base::decorator(
            [origin](websocket::request_type& req) { req.set(beast::http::field::origin, origin); }));
        ws_.handshake("127.0.0.1:" + std::to_string(port), "/__qv/ws");
        ws_.text(true);
        // Queued before the thread starts: run() returns as soon as the context has no work, and
        // this pending read keeps it going.
        Read();
        thread_ = std::thread([this] { ioc_.run(); });
        Send(hello);
    }
    // The close is posted because the socket belongs to the other thread. It makes the pending
    // read and write finish with an error, their handlers then start nothing new, run() is left
    // without work and the join can return.
    ~Page() {
        net::post(ioc_, [this] {
            beast::error_code ec;
            beast::get_lowest_layer(ws_).socket().close(ec);
        });
        thread_.join();
    }
    // Callable from the bench's thread: the text moves to the socket thread, which is where the
    // outbox is touched, so the outbox needs no lock.
    void Send(std::string text) {
        net::post(ioc_, [this, text = std::move(text)]() mutable {
            outbox_.push_back(std::move(text));
            // A size of one means nothing was being written. Otherwise a write is in flight, and
            // its handler will reach this message in turn; the stream allows one write at a time.
            if (outbox_.size() == 1) WriteNext();
        });
    }
    // Returns the id at once without waiting. The answer is picked up later by asking Result for
    // that id.
    std::int64_t Call(const std::string& name, const engine::Json& args) {
        const std::int64_t id = nextId_++;
        Send(engine::Json{{"type", "call"}, {"id", id}, {"name", name}, {"args", args}}.dump());
        return id;
    }
    // Empty until the answer has arrived. An answer whose value is null still gives a filled
    // optional holding null, so the two cases stay apart.
    std::optional<engine::Json> Result(std::int64_t id) const {
        std::lock_guard lock(mutex_);
        const auto it = results_.find(id);
        return it == results_.end() ? std::nullopt : std::optional<engine::Json>(it->second);
    }
    // The data of a settled promise: (resolved, data).
    std::optional<std::pair<bool, engine::Json>> Settled(std::int64_t promise) const {
        std::lock_guard lock(mutex_);
        const auto it = promises_.find(promise);
        return it == promises_.end() ? std::nullopt : std::optional(it->second);
    }
    // Counts grow from the start of the connection and are not reset, so a caller notices a new
    // event by comparing with a count it kept.
    int EventCount(const std::string& name) const {
        std::lock_guard lock(mutex_);
        const auto it = eventCounts_.find(name);
        return it == eventCounts_.end() ? 0 : it->second;
    }
    bool Ready() const { return ready_.load(); }
    std::int64_t Frames() const { return frames_.load(); }
    std::size_t FrameBytes() const { return frameBytes_.load(); }

private:
    void WriteNext() {
        // The buffer points into the front string, so that string stays queued until the write is
        // over. Appending to a deque leaves references to its elements valid, so messages may be
        // added meanwhile.
        ws_.async_write(net::buffer(outbox_.front()), [this](beast::error_code ec, std::size_t) {
            if (ec) return;
            outbox_.pop_front();
            if (!outbox_.empty()) WriteNext();
        });
    }
    void Read() {
        ws_.async_read(buffer_, [this](beast::error_code ec, std::size_t) {
            if (ec) return;
            // Takes a copy of the message as a string, so the buffer can be emptied before the
            // next read fills it.
            Handle(beast::buffers_to_string(buffer_.data()), ws_.got_binary());
            buffer_.consume(buffer_.size());
            Read();
        });
    }
    // Runs on the socket thread. Pictures update the atomics and take no lock; text messages fill
    // the maps the bench reads, so they take one.
    void Handle(const std::string& data, bool binary) {
        if (binary) {
            // Decoded as the page's createImageBitmap does, then drawn and answered.
            const auto picture = engine::JpegCodec::Decode(std::span(reinterpret_cast<const std::uint8_t*>(data.data()), data.size()));
            benchmark::DoNotOptimize(picture);
            // Stored before the frame count goes up, so a reader that sees the new count sees a
            // size at least as recent.
            frameBytes_.store(data.size());
            ++frames_;
            // Queued after the decoding, so with one frame in flight the page's decoding time also
            // limits the rate. Being on the socket thread already, it goes straight to the outbox.
            outbox_.push_back(R"({"type":"frameShown"})");
            if (outbox_.size() == 1) WriteNext();
            return;
        }
        // Exceptions are off, so malformed text gives a discarded value, which is not an object
        // and is ignored below.
        const engine::Json m = engine::Json::parse(data, nullptr, false);
        if (!m.is_object()) return;
        const std::string type = m.value("type", std::string());
        std::lock_guard lock(mutex_);
        if (type == "ping") {
            outbox_.push_back(R"({"type":"pong"})");
            if (outbox_.size() == 1) WriteNext();
        } else if (type == "ready") {
            ready_.store(true);
        } else if (type == "result" && m.contains("id")) {
            // A missing value is stored as null, so the call still counts as answered.
            results_[m["id"].get<std::int64_t>()] = m.value("value", engine::Json());
        } else if (type == "event") {
            const std::string name = m.value("name", std::string());
            ++eventCounts_[name];
            if ((name == "_promiseResolved" || name == "_promiseRejected") && m.contains("args") && !m["args"].empty()) {
                // The event's first argument is a string that itself holds JSON, hence the second
                // parse. The id in it is the promise's, not the call's.
                const engine::Json payload = engine::Json::parse(m["args"][0].get<std::string>(), nullptr, false);
                if (payload.is_object() && payload.contains("id")) {
                    // The flag is true for a resolved promise and false for a rejected one;
                    // missing data becomes null.
                    promises_[payload["id"].get<std::int64_t>()] = {name == "_promiseResolved", payload.value("data", engine::Json())};
                }
            }
        }
    }

    // The stream is constructed from this context, so the context must be declared first, which
    // also makes it outlive the stream.
    net::io_context ioc_;
    websocket::stream<beast::tcp_stream> ws_;
    beast::flat_buffer buffer_;
    std::deque<std::string> outbox_;
    std::thread thread_;
    std::atomic<std::int64_t> nextId_{1};
    std::atomic<bool> ready_{false};
    std::atomic<std::int64_t> frames_{0};
    std::atomic<std::size_t> frameBytes_{0};
    mutable std::mutex mutex_;
    std::map<std::int64_t, engine::Json> results_;
    std::map<std::int64_t, std::pair<bool, engine::Json>> promises_;
    std::map<std::string, int> eventCounts_;
};

// Frames of the program's loop at its own pace.
class Pacer {
public:
    explicit Pacer(engine::Loop& loop) : loop_(loop) {}
    // Passes the loop the real time between the starts of two frames, so animation keeps to the
    // clock even when frames are late.
    void Frame() {
        const auto now = Clock::now();
        loop_.RunFrame(std::chrono::duration<float>(now - last_).count());
        last_ = now;
        ++frames_;
        // Deadlines advance by a fixed period, so small oversleeps do not add up. A frame of 10 ms
        // sleeps about 6.7 ms.
        next_ += period_;
        if (const auto after = Clock::now(); next_ < after) {
            // A late frame moves the deadline to now. After a 40 ms frame there is no sleep, and
            // also no burst of short frames to catch up.
            next_ = after;
        } else {
            std::this_thread::sleep_until(next_);
        }
    }
    template <class F>
    bool Until(F done, double seconds) {
        // The condition is tested before a frame runs, so no frame is spent if it already holds.
        // The time limit is looked at between frames, so a slow frame can overrun it. The closing
        // call tests the condition once more, so it must stand being repeated.
        const auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && Clock::now() < until) Frame();
        return done();
    }
    std::int64_t Frames() const { return frames_; }

private:
    engine::Loop& loop_;
    Clock::duration period_ = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / PROGRAM_FPS));
    Clock::time_point last_ = Clock::now();
    // Initialised from last_, so it has to be declared after it.
    Clock::time_point next_ = last_;
    std::int64_t frames_ = 0;
};

// Compressing a rendered 1280 x 720 picture alone, frames per second.
double CompressOnlyRate() {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(WIDTH) * HEIGHT * 4);
    // A row is 1280 x 4 = 5120 bytes, so the second term is the row number and the pattern changes
    // along and between rows. Byte 5120 becomes 0 ^ 1 = 1. A flat picture would compress far too
    // easily.
    for (std::size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<std::uint8_t>((i * 7) ^ (i / 5120));
    constexpr int ROUNDS = 20;
    const auto start = Clock::now();
    for (int i = 0; i < ROUNDS; ++i) benchmark::DoNotOptimize(viewkit::FrameStream::Compress(WIDTH, HEIGHT, rgba));
    return ROUNDS / std::chrono::duration<double>(Clock::now() - start).count();
}

// Gives "3" for key "qvview" in "?qvview=3&x=1", and an empty string when the key is absent. For
// the last value no "&" is found, and substr cuts the huge length down to the end of the string.
std::string QueryValue(const std::string& url, const std::string& key) {
    const std::size_t at = url.find(key + "=");
    if (at == std::string::npos) return {};
    const std::size_t from = at + key.size() + 1;
    return url.substr(from, url.find('&', from) - from);
}

std::string PathOf(const std::string& url) {
    const std::size_t scheme = url.find("://");
    const std::size_t slash = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (slash == std::string::npos) return "/";
    return url.substr(slash, url.find('?', slash) - slash);
}

void BM_StreamPlayback(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    const std::filesystem::path data = std::filesystem::temp_directory_path() / ("qv-playback-bench-" + engine::Guid::NewGuid().ToString('N'));
    std::filesystem::create_directories(data / "persistent");
    std::filesystem::create_directories(data / "cache");
    // Pointed at the temporary folders before the services and the scene are built, so the program
    // finds an empty library of its own.
    qv::FilePaths::SetPersistentDataPath((data / "persistent").string());
    qv::FilePaths::SetTemporaryCachePath((data / "cache").string());
    // Used on the early exits as well as at the end. The error code keeps a failed removal from
    // throwing.
    const auto cleanUp = [&] {
        std::error_code ec;
        std::filesystem::remove_all(data, ec);
    };
    if (!qv::ProgramFolders::Apply()) {
        state.SkipWithError("no program data beside the bench");
        cleanUp();
        return;
    }
    std::string templateText;
    {
        std::ifstream in(qv::ProgramFolders::DataFolder() / "assets" / "Content" / "plots" / "template.welcome.quordoc");
        std::stringstream text;
        text << in.rdbuf();
        templateText = text.str();
    }
    // A file that could not be opened leaves the text empty, which fails to parse just as damaged
    // text does, so the check below covers both.
    const engine::Json templateDocument = engine::Json::parse(templateText, nullptr, false);
    if (!templateDocument.is_object()) {
        state.SkipWithError("the shipped template is not there");
        cleanUp();
        return;
    }

    {
        // This block ends the lives of the scene, the loop and the kit before the folders are
        // released and removed below.
        engine::Scene scene;
        engine::Loop loop(scene);
        qv::RegisterContentTypes();
        engine::Graphics::WarmUpShaders();
        native::CallbackQueue::Shared().DrainOnEngineMainThread();
        viewkit::ViewKit kit;
        // Has to succeed before a Page is made, since its constructor connects to the kit's port
        // at once.
        if (!kit.Start()) {
            state.SkipWithError("the kit cannot listen");
            cleanUp();
            return;
        }
        {
            qv::ProgramServices services(scene);
            services.Install();
            // The bench sits beside the built program, not in its folder.
            qv::LinuxRecorder::SetWorkerProgram((qv::ProgramFolders::DataFolder() / ".." / ".." / "app" / "quorvane").lexically_normal().string());
            qv::UserInterface* ui = qv::ProgramScene::Build(scene, services);
            // Drawing hangs on the loop, so the frames the Pacer runs also render the cameras.
            loop.SetRenderCallback([] { engine::Camera::RenderAll(); });
            std::string address;
            // The address is filled while frames run; the wait further down watches it turn
            // non-empty.
            ui->MainViewAddressReady.Subscribe([&address](const std::string& url) { address = url; });
            Pacer pacer(loop);

            // Holds the reason of a failed step. Steps record it here and do not return, so the
            // page, the scene and the kit are still taken down in order.
            std::string error;
            std::unique_ptr<Page> page;
            // Sends a promise call and runs frames until it settles; the data, or an error.
            const auto settle = [&](const std::string& name, const engine::Json& args) -> std::optional<engine::Json> {
                // A call is settled in two stages. Its direct answer is a string of JSON carrying
                // "jsPromiseId", and the outcome arrives later as an event for that id. Frames
                // must run during both waits, because the program does its work in them.
                const std::int64_t id = page->Call(name, args);
                std::optional<engine::Json> answer;
                pacer.Until([&] { return (answer = page->Result(id)).has_value(); }, 30.0);
                // An answer that is absent or not a string becomes null here and fails the next
                // check, which puts the answer itself into the error.
                const engine::Json promise = answer && answer->is_string() ? engine::Json::parse(answer->get<std::string>(), nullptr, false)
                                                                          : engine::Json();
                if (!promise.is_object() || !promise.contains("jsPromiseId")) {
                    error = name + " gave no promise: " + (answer ? answer->dump() : std::string("no answer"));
                    return std::nullopt;
                }
                const std::int64_t promiseId = promise["jsPromiseId"].get<std::int64_t>();
                std::optional<std::pair<bool, engine::Json>> settled;
                pacer.Until([&] { return (settled = page->Settled(promiseId)).has_value(); }, 120.0);
                if (!settled || !settled->first) {
                    error = name + (settled ? " was refused: " + settled->second.dump() : " did not settle");
                    return std::nullopt;
                }
                // The optional is filled even if the data is null, so callers can test it for
                // success.
                return settled->second;
            };

            std::string missing;
            // The first name opens the bracket and later ones add a comma; the bracket is closed
            // where the error is built, as in " (missing: a, b)".
            for (const std::string& name : services.Missing(*ui)) missing += (missing.empty() ? " (missing: " : ", ") + name;
            // With a service missing the condition is already decided, so the 60 second wait for
            // the address is skipped.
            if (!missing.empty() || !pacer.Until([&] { return !address.empty(); }, 60.0)) {
                error = "the program did not start" + (missing.empty() ? std::string() : missing + ")");
            } else {
                std::string view = QueryValue(address, "qvview");
                // std::stoull throws on text without digits, so anything that is not purely digits
                // is replaced by "0".
                if (view.empty() || view.find_first_not_of("0123456789") != std::string::npos) view = "0";
                page = std::make_unique<Page>(kit.Port(), engine::Json{{"type", "hello"}, {"view", std::stoull(view)}, {"path", PathOf(address)},
                                                                       {"token", kit.Token()}}.dump());
                page->Send(engine::Json{{"type", "viewport"}, {"width", WIDTH}, {"height", HEIGHT}, {"ratio", 1}, {"orientation", "landscape-primary"}}.dump());
                if (!pacer.Until([&] { return page->Ready(); }, 30.0)) error = "the page was not bound";
            }
            std::optional<engine::Json> made;
            // The library lists its manuscripts first, as the page's library does.
            if (error.empty() && settle("GetManuscripts", engine::Json::array({0}))) {
                // The feature configuration and the instructions travel as JSON text inside the
                // argument list, hence the two dumps.
                made = settle("AddManuscriptFromTemplate",
                              engine::Json::array({"A Morning Visit", templateDocument.value("featureConfig", engine::Json::object()).dump(),
                                                   templateDocument["contents"]["instructions"].dump()}));
            }
            // The && chain stops at the first failed step, whose reason is then in error. The id
            // comes from the manuscript just made.
            if (made && settle("ValidateManuscript", engine::Json::array({(*made)["id"]})) && settle("OpenManuscript", engine::Json::array({(*made)["id"]}))) {
                // The whole window is the preview: a 16:9 film fills 1280 x 720.
                page->Call("ResizePreviewWindow", engine::Json::array({0, 0, 1, 1}));
                // Waits for a picture newer than this count, so the stream is known to flow before
                // playing starts.
                const std::int64_t before = page->Frames();
                if (!pacer.Until([&] { return page->Frames() > before; }, 30.0)) error = "no picture before Play";
            }

            if (error.empty() && settle("PlayCurrentManuscript", engine::Json::array())) {
                int stops = page->EventCount("StopManuscriptPlaying");
                // The starting values are read once playing has been accepted, so opening the
                // template is not part of the rates.
                const std::int64_t framesAtStart = page->Frames();
                const std::int64_t loopAtStart = pacer.Frames();
                const auto start = Clock::now();
                for (auto _ : state) {
                    // An iteration lasts until the page has counted a new picture. If two arrive
                    // within one program frame they share an iteration, so page_fps is worked out
                    // from the counts and not from the iterations.
                    const std::int64_t seen = page->Frames();
                    while (page->Frames() == seen) {
                        pacer.Frame();
                        // The template ends after some seconds: it is played again.
                        if (page->EventCount("StopManuscriptPlaying") != stops) {
                            // The new count is kept first, so one stop leads to one replay.
                            stops = page->EventCount("StopManuscriptPlaying");
                            page->Call("PlayCurrentManuscript", engine::Json::array());
                        }
                    }
                }
                // Taken before the compression run below, which would otherwise stretch the
                // measured time.
                const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
                state.counters["page_fps"] = static_cast<double>(page->Frames() - framesAtStart) / seconds;
                state.counters["goal_fps"] = GOAL_FPS;
                state.counters["program_fps"] = static_cast<double>(pacer.Frames() - loopAtStart) / seconds;
                state.counters["compress_only_fps"] = CompressOnlyRate();
                // The size of the last picture received, not an average.
                state.counters["jpeg_kB"] = static_cast<double>(page->FrameBytes()) / 1024.0;
                state.SetLabel(engine::Graphics::DeviceName());
            }
            if (!error.empty()) state.SkipWithError(error.c_str());
            // The page goes first, joining its thread while the kit still runs. The scene is then
            // emptied while the services its objects were built with are alive; they end with this
            // block.
            page.reset();
            scene.DestroyAll();
        }
        loop.Quit();
        kit.Shutdown();
    }
    qv::FilePaths::SetPersistentDataPath("");
    qv::FilePaths::SetTemporaryCachePath("");
    // Comes last, when the scene and services that used the folder are gone.
    cleanUp();
}
// 300 pictures: ten seconds at the goal.
BENCHMARK(BM_StreamPlayback)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
