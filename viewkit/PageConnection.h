#pragma once
// The two directions between the kit and one page. A transport (the WebSocket server, or the
// in-process fake page) implements PageConnection and feeds what the page says into its PageLink.
#include "engine/Json.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace viewkit {

namespace detail {
struct Inbox;
}

class PageConnection {
public:
    virtual ~PageConnection() = default;
    // One JSON message to the page. Called from the main thread; must not block.
    virtual void Send(std::string text) = 0;
    // One binary message (a frame of the 3D view). Any thread; must not block. A transport
    // without binary messages drops it.
    virtual void SendBinary(std::string bytes) { (void)bytes; }
    // Ends the connection from the kit's side.
    virtual void Close() = 0;
    // The page has shown the access token; a transport lifts what it keeps for strangers.
    virtual void Authenticated() {}
};

class PageLink : public std::enable_shared_from_this<PageLink> {
public:
    PageLink(std::shared_ptr<detail::Inbox> inbox, std::shared_ptr<PageConnection> connection, std::uint64_t serial,
             std::string token);

    // What the page sent; any thread, one at a time. The first message must be "hello" with the
    // access token, or the connection is closed. Each message is parsed under limits and checked
    // against its shape; a misfit is answered with an error to the page and dropped. Touches go
    // to the touch callback on the calling thread, everything else is queued for the main thread.
    void Receive(const std::string& text);
    // The page is gone; any thread.
    void Closed();

    bool IsClosed() const { return closed_.load(); }
    std::uint64_t Serial() const { return serial_; }
    PageConnection& Connection() { return *connection_; }
    const std::shared_ptr<PageConnection>& SharedConnection() const { return connection_; }

    // Alive bookkeeping: a ping that has had no answer for too long means the page hangs.
    void NotePingSent(std::int64_t nowMs);
    std::int64_t PingOutstandingSince() const { return pingOutstanding_.load(); }

private:
    // A message that did not parse has no call id of its own: brokenCallId is the one read before the fault.
    void Refuse(const engine::Json* message, const std::string& why, std::optional<std::int64_t> brokenCallId = std::nullopt);

    std::shared_ptr<detail::Inbox> inbox_;
    std::shared_ptr<PageConnection> connection_;
    const std::uint64_t serial_;
    std::atomic<bool> closed_{false};
    std::atomic<std::int64_t> pingOutstanding_{0};
    const std::string token_;
    std::atomic<bool> authenticated_{false};
    std::atomic<int> refusalsLogged_{0};
};

} // namespace viewkit
