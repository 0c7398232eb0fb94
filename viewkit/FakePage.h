#pragma once
// An in-process page for unit tests: it speaks the kit's page protocol without a browser.
// It calls bound calls, records the script events the program raises, raises page events,
// asks for resources from its own threads, and plays touches, the keyboard and page death.
#include "engine/Json.h"
#include "viewkit/ResourceResponse.h"
#include "viewkit/Types.h"

#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace viewkit {

class ViewKit;
class View;
class PageLink;

class FakePage {
public:
    struct CallResult {
        bool answered = false;
        engine::Json value;  // null for a call without result
        std::string error;   // set when the call was refused or failed
    };
    struct ScriptEvent {
        std::string name;
        engine::Json args; // array
    };

    explicit FakePage(ViewKit& kit);
    ~FakePage();
    FakePage(const FakePage&) = delete;
    FakePage& operator=(const FakePage&) = delete;

    // Loads the view's page and says hello; ready for bindings runs at the next kit Update.
    void Open(const View& view);
    void Open(std::uint64_t viewId, const std::string& path = {});
    // Open, then one kit Update.
    void OpenAndUpdate(const View& view);
    // The program has bound its calls ("ready" received).
    bool IsReady() const;

    // Sends a call and pumps the kit until it is answered (at most a few updates).
    CallResult Call(const std::string& name, engine::Json args = engine::Json::array());
    std::int64_t SendCall(const std::string& name, engine::Json args = engine::Json::array());
    std::optional<CallResult> ResultOf(std::int64_t id) const;

    // Any text as one page message, as a hostile page would send it.
    void SendRaw(const std::string& text);
    // A script event raised by the page.
    void Trigger(const std::string& name, engine::Json args = engine::Json::array());
    void Touch(std::int32_t identifier, TouchPhase phase, std::int32_t x, std::int32_t y);
    void Keyboard(bool visible, const KeyboardArea& area);
    std::int64_t Navigate(const std::string& url);
    std::optional<bool> NavigationAnswer(std::int64_t id) const;

    std::vector<ScriptEvent> Events() const;
    std::vector<ScriptEvent> EventsNamed(const std::string& name) const;
    void ClearEvents();
    // Every message the program sent, in order.
    std::vector<engine::Json> Messages() const;

    // Asks the file handler for a resource from a thread of its own.
    std::future<ResourceAnswer> RequestResource(const std::string& url);
    // RequestResource, pumping the kit on this thread until answered; none on time-out.
    std::optional<ResourceAnswer> Fetch(const std::string& url,
                                        std::chrono::milliseconds timeout = std::chrono::milliseconds(5000));

    // The page is gone: its connection closes.
    void Die();
    // A hung page: pings are no longer answered (until Hang(false)).
    void Hang(bool hung);
    bool ClosedByProgram() const;

private:
    class Connection;
    void Received(const std::string& text);

    ViewKit& kit_;
    std::shared_ptr<Connection> connection_;
    std::shared_ptr<PageLink> link_;
    mutable std::mutex mutex_;
    std::vector<engine::Json> messages_;
    std::vector<ScriptEvent> events_;
    bool ready_ = false;
    bool hung_ = false;
    bool closedByProgram_ = false;
    std::int64_t nextId_ = 1;
    std::vector<std::future<void>> workers_;
};

} // namespace viewkit
