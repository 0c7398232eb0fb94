// The 3D view on its way to the page at 1280 x 720: frames streamed per second and the delay from
// the end of the render to the picture decoded on the page's side, through the real loopback
// server (one frame in flight, each acknowledged as the page does): read back, compressed, sent,
// received and decoded. A moving band changes every picture, so none is skipped as unchanged.
#include "engine/Graphics.h"
#include "engine/JpegCodec.h"
#include "engine/Log.h"
#include "engine/Rect.h"
#include "engine/Texture.h"
#include "viewkit/FrameStream.h"
#include "viewkit/View.h"
#include "viewkit/ViewKit.h"

#include <utility> // before Asio: its coroutine support needs std::exchange
#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace net = boost::asio;
using tcp = net::ip::tcp;

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 720;

// A picture with the smooth areas and edges of a rendered scene.
std::vector<engine::Color32> Scenery() {
    std::vector<engine::Color32> px(static_cast<std::size_t>(WIDTH) * HEIGHT);
    for (int y = 0; y < HEIGHT; ++y) {
        for (int x = 0; x < WIDTH; ++x) {
            const auto v = static_cast<std::uint8_t>(127 + 120 * std::sin(x * 0.02) * std::cos(y * 0.015));
            const bool edge = ((x / 64) + (y / 48)) % 2 == 0;
            px[static_cast<std::size_t>(y) * WIDTH + x] = engine::Color32(v, edge ? 200 : 60, static_cast<std::uint8_t>(x * 255 / WIDTH), 255);
        }
    }
    return px;
}

class Page {
public:
    Page(std::uint16_t port, const std::string& token, std::uint64_t view) : ws_(ioc_) {
        beast::get_lowest_layer(ws_).connect(tcp::endpoint(net::ip::make_address_v4("127.0.0.1"), port));
        // As browsers do.
        beast::get_lowest_layer(ws_).socket().set_option(tcp::no_delay(true));
        const std::string origin = "http://127.0.0.1:" + std::to_string(port);
        ws_.set_option(websocket::stream_base::decorator(
            [origin](websocket::request_type& req) { req.set(beast::http::field::origin, origin); }));
        ws_.handshake("127.0.0.1:" + std::to_string(port), "/__qv/ws");
        Send(R"({"type":"hello","view":)" + std::to_string(view) + R"(,"token":")" + token + "\"}");
    }
    void Send(const std::string& text) {
        ws_.text(true);
        ws_.write(net::buffer(text));
    }
    // The next picture; the program's text messages on the way are answered or passed over.
    std::string ReadFrame() {
        for (;;) {
            beast::flat_buffer buffer;
            ws_.read(buffer);
            std::string data = beast::buffers_to_string(buffer.data());
            if (ws_.got_binary()) return data;
            if (data.find("\"ping\"") != std::string::npos) Send(R"({"type":"pong"})");
        }
    }

private:
    net::io_context ioc_;
    websocket::stream<beast::tcp_stream> ws_;
};

void BM_StreamFrames(benchmark::State& state) {
    engine::Log::SetConsoleLevel(engine::LogLevel::Error);
    engine::Graphics::Initialize();
    engine::Graphics::SetScreenSize(WIDTH, HEIGHT);
    viewkit::ViewKit kit;
    if (!kit.Start()) {
        state.SkipWithError("the kit cannot listen");
        return;
    }
    kit.Update();
    viewkit::ViewListener listener(WIDTH, HEIGHT);
    viewkit::ViewSettings settings;
    settings.page = "qvui://UserInterface/index.html";
    viewkit::View* view = kit.CreateView(settings, listener);
    kit.Update();
    Page page(kit.Port(), kit.Token(), view->Id());
    while (!view->IsReadyForBindings()) kit.Update();

    // Four pictures, each with the band elsewhere, drawn in turn: every frame differs from the last
    // and the render itself costs one blit.
    const std::vector<engine::Color32> scenery = Scenery();
    std::vector<std::unique_ptr<engine::Texture2D>> pictures;
    for (int i = 0; i < 4; ++i) {
        auto picture = std::make_unique<engine::Texture2D>(WIDTH, HEIGHT, engine::TextureFormat::RGBA32, false);
        std::vector<engine::Color32> px = scenery;
        std::fill_n(px.begin() + static_cast<std::ptrdiff_t>(WIDTH) * (100 + i * 150), WIDTH * 8, engine::Color32(255, 255, 255, 255));
        picture->SetPixels32(px);
        picture->Apply(false);
        pictures.push_back(std::move(picture));
    }
    engine::Texture2D readback(WIDTH, HEIGHT, engine::TextureFormat::RGBA32, false);

    double delayMs = 0.0;
    std::size_t bytes = 0;
    std::size_t next = 0;
    for (auto _ : state) {
        engine::Graphics::Blit(pictures[next++ % pictures.size()].get(), nullptr);
        engine::Graphics::Finish();
        const auto rendered = std::chrono::steady_clock::now();

        engine::RenderTexture::SetActive(nullptr);
        readback.ReadPixels(engine::Rect(0.0f, 0.0f, WIDTH, HEIGHT), 0, 0, false);
        if (!kit.PresentFrame(WIDTH, HEIGHT, readback.GetRawTextureData())) {
            state.SkipWithError("the frame was not sent");
            break;
        }
        const std::string jpeg = page.ReadFrame();
        const auto picture = engine::JpegCodec::Decode(std::span(reinterpret_cast<const std::uint8_t*>(jpeg.data()), jpeg.size()));
        benchmark::DoNotOptimize(picture);
        delayMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - rendered).count();
        bytes += jpeg.size();
        // The page draws it and asks for the next.
        page.Send(R"({"type":"frameShown"})");
        while (!kit.WantsFrame()) std::this_thread::yield();
    }
    state.counters["frames_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["delay_ms"] = state.iterations() ? delayMs / static_cast<double>(state.iterations()) : 0.0;
    state.counters["jpeg_kB"] = state.iterations() ? static_cast<double>(bytes) / 1024.0 / static_cast<double>(state.iterations()) : 0.0;
    kit.Shutdown();
}
BENCHMARK(BM_StreamFrames)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_CompressFrame(benchmark::State& state) {
    const std::vector<engine::Color32> scenery = Scenery();
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(scenery.data()), scenery.size() * 4);
    for (auto _ : state) benchmark::DoNotOptimize(viewkit::FrameStream::Compress(WIDTH, HEIGHT, bytes));
}
BENCHMARK(BM_CompressFrame)->Unit(benchmark::kMillisecond);

} // namespace
