#pragma once
// Internal: the kit's HTTP and WebSocket server on 127.0.0.1. The transport stays in Server.cpp.
#include "viewkit/PageConnection.h"
#include "viewkit/ResourceResponse.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace viewkit {

class Server {
public:
    struct Hooks {
        std::string token;
        std::function<void(std::shared_ptr<ResourceResponse>)> resource;
        std::function<std::shared_ptr<PageLink>(std::shared_ptr<PageConnection>)> connect;
        std::string kitScript;
        std::function<bool()> takeCacheClear;
        std::size_t outgoingLimit = 64 * 1024 * 1024;
        std::size_t maxStrangers = 64;
        std::chrono::milliseconds strangerTimeout{10000};
    };

    explicit Server(Hooks hooks);
    ~Server();
    Server(const Server&) = delete;
    Server& operator=(const Server&) = delete;

    bool Start(std::uint16_t port);
    // Closes every connection and joins the server's thread.
    void Stop();
    std::uint16_t Port() const;
    // Accepts that failed (no descriptors left, ...); each is followed by a pause.
    std::uint64_t AcceptFailures() const;
    // Connections closed at once because too many others had not shown the token.
    std::uint64_t StrangersTurnedAway() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace viewkit
