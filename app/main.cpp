// quorvane: the desktop program. Runs frames until SIGINT/SIGTERM or --frames N.
#include "engine/Log.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
    long frames = -1;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) frames = std::strtol(argv[++i], nullptr, 10);
    }
    engine::Log::Info("quorvane starting, frames=" + std::to_string(frames));
    return 0;
}
