// Serves the loopback avatar platform with the demo characters until interrupted, for the
// program's QV_DOVINA_*_HOST settings. Prints "Dovina peer: <address>" once listening. With
// --parent PID it also stops once that process is gone, so it never outlives whoever started it.
#include "tools/dovina_peer/DovinaDemoPlatform.h"
#include "tools/dovina_peer/DovinaPlatformPeer.h"

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {
volatile std::sig_atomic_t stop = 0;
}

int main(int argc, char** argv) {
    long parent = 0;
    if (argc == 3 && std::string(argv[1]) == "--parent") {
        char* end = nullptr;
        parent = std::strtol(argv[2], &end, 10);
        if (!end || *end || parent <= 1) {
            std::fprintf(stderr, "usage: dovinapeer [--parent PID]\n");
            return 2;
        }
    } else if (argc != 1) {
        std::fprintf(stderr, "usage: dovinapeer [--parent PID]\n");
        return 2;
    }
    qv::DovinaPlatformPeer peer;
    qv::DovinaDemoPlatform::Serve(peer);
    if (!peer.Start()) {
        std::fprintf(stderr, "no port on 127.0.0.1\n");
        return 1;
    }
    std::signal(SIGINT, [](int) { stop = 1; });
    std::signal(SIGTERM, [](int) { stop = 1; });
    std::printf("Dovina peer: %s\n", peer.Address().c_str());
    std::fflush(stdout);
    while (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (parent > 0 && ::kill(static_cast<pid_t>(parent), 0) != 0 && errno == ESRCH) break;
    }
    peer.Stop();
    return 0;
}
