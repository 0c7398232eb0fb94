// Serves the loopback avatar platform until interrupted, with one character ("demo") and a
// contents text, for trying the client by hand with the QV_DOVINA_*_HOST settings.
#include "tools/dovina_peer/DovinaPlatformPeer.h"

#include <csignal>
#include <cstdio>
#include <thread>

namespace {
volatile std::sig_atomic_t stop = 0;
}

int main() {
    qv::DovinaPlatformPeer peer;
    peer.SetCharacter("demo", R"({"Name":"Demo","IsMale":false,"Properties":[{"name":"Hair","value":"@HAIR_01"}]})");
    if (!peer.Start()) {
        std::fprintf(stderr, "no port on 127.0.0.1\n");
        return 1;
    }
    std::signal(SIGINT, [](int) { stop = 1; });
    std::signal(SIGTERM, [](int) { stop = 1; });
    std::printf("Dovina peer: %s\n", peer.Address().c_str());
    std::fflush(stdout);
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    peer.Stop();
    return 0;
}
