// quorvane: the desktop program. Runs frames at about 60 per second until SIGINT/SIGTERM, or
// runs --frames N frames back to back; then quits the loop cleanly and exits 0.
#include "engine/Log.h"
#include "engine/Loop.h"
#include "engine/Scene.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler needs a lock-free flag");
std::atomic<bool> g_stop{false};

extern "C" void OnStopSignal(int) { g_stop.store(true); }

constexpr double FRAMES_PER_SECOND = 60.0;

int Usage() {
    std::fprintf(stderr, "usage: quorvane [--frames N]\n");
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
    std::int64_t frames = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc && ParseCount(argv[i + 1], frames)) {
            ++i;
        } else {
            return Usage();
        }
    }

    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    engine::Scene scene;
    engine::Loop loop(scene);
    engine::Log::Info("quorvane starting");

    const std::int64_t ran = frames > 0 ? loop.RunUntil(g_stop, frames, 0.0)
                                        : loop.RunUntil(g_stop, -1, FRAMES_PER_SECOND);
    loop.Quit();
    engine::Log::Info("quorvane stopped after " + std::to_string(ran) + " frames");
    return 0;
}
