// Serves the loopback avatar platform with the demo characters until interrupted, for the
// program's QV_DOVINA_*_HOST settings. Prints "Dovina peer: <address>" once listening. With
// --parent PID it also stops once that process is gone, so it never outlives whoever started it.
// With --hold-assets asset answers wait until the peer stops, and each asked asset is printed as
// "Dovina peer: asked <path>": a test can stop the platform while an avatar's assets load.
// --character HASH FILE also serves the description in FILE (at most 1 MB) as the character HASH.
#include "tools/dovina_peer/DovinaDemoPlatform.h"
#include "tools/dovina_peer/DovinaPlatformPeer.h"

#include <signal.h>
#include <sys/types.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <utility>
#include <string>
#include <thread>
#include <vector>

namespace {
volatile std::sig_atomic_t stop = 0;
}

int main(int argc, char** argv) {
    long parent = 0;
    bool hold = false;
    std::vector<std::pair<std::string, std::string>> described;
    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--hold-assets") {
            hold = true;
            continue;
        }
        if (option == "--character" && i + 2 < argc) {
            std::ifstream in(argv[i + 2], std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (!in.good() && !in.eof()) text.clear();
            if (text.empty() || text.size() > (1u << 20)) {
                std::fprintf(stderr, "cannot read the description %s\n", argv[i + 2]);
                return 2;
            }
            described.emplace_back(argv[i + 1], std::move(text));
            i += 2;
            continue;
        }
        char* end = nullptr;
        if (option == "--parent" && i + 1 < argc) parent = std::strtol(argv[++i], &end, 10);
        if (option != "--parent" || !end || *end || parent <= 1) {
            std::fprintf(stderr, "usage: dovinapeer [--parent PID] [--hold-assets] [--character HASH FILE]...\n");
            return 2;
        }
    }
    qv::DovinaPlatformPeer peer;
    qv::DovinaDemoPlatform::Serve(peer);
    for (const auto& [hash, text] : described) peer.SetCharacter(hash, text);
    peer.HoldAssets(hold);
    if (!peer.Start()) {
        std::fprintf(stderr, "no port on 127.0.0.1\n");
        return 1;
    }
    std::signal(SIGINT, [](int) { stop = 1; });
    std::signal(SIGTERM, [](int) { stop = 1; });
    std::printf("Dovina peer: %s\n", peer.Address().c_str());
    std::fflush(stdout);
    std::size_t told = 0;
    while (!stop) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (hold) {
            const std::vector<qv::DovinaPlatformPeer::Request> requests = peer.Requests();
            for (; told < requests.size(); ++told) {
                if (requests[told].path.rfind("/assets/", 0) == 0) std::printf("Dovina peer: asked %s\n", requests[told].path.c_str());
            }
            std::fflush(stdout);
        }
        if (parent > 0 && ::kill(static_cast<pid_t>(parent), 0) != 0 && errno == ESRCH) break;
    }
    peer.Stop();
    return 0;
}
