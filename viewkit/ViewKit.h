#pragma once
// The kit's system: owns the loopback server and the views, and is pumped once per frame from
// the main thread. Page calls, page events and view notifications run inside Update(); network
// I/O, resource requests and touches run on the kit's own thread.
#include "viewkit/Event.h"
#include "viewkit/FrameStream.h"
#include "viewkit/PageConnection.h"
#include "viewkit/ResourceResponse.h"
#include "viewkit/Types.h"
#include "viewkit/View.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace viewkit {

class Server;

class ViewKit {
public:
    struct Options {
        bool serve = true;                                // false: in-process pages only (tests)
        std::uint16_t port = 0;                           // 0: any free port
        std::chrono::milliseconds pingInterval{500};
        std::chrono::milliseconds aliveTimeout{3000};     // unanswered ping this long: page hangs
        // A page whose view was just destroyed waits this long for the view that replaces it.
        std::chrono::milliseconds successorWait{5000};
        std::size_t outgoingLimit = 64 * 1024 * 1024;     // bytes queued for a page that does not read: closed past it
        std::size_t maxStrangers = 64;                    // open connections that have not shown the token
        std::chrono::milliseconds strangerTimeout{10000}; // how long such a connection may stay quiet
    };

    using FileHandlerFactory = std::function<std::shared_ptr<FileHandler>()>;

    ViewKit();
    explicit ViewKit(Options options);
    ~ViewKit();
    ViewKit(const ViewKit&) = delete;
    ViewKit& operator=(const ViewKit&) = delete;

    // The kit of this process, or nullptr.
    static ViewKit* Instance();

    // Starts the server (when serving); false when it cannot listen. The system is ready at the
    // first Update after a successful start.
    bool Start();
    // Main thread, once per frame.
    void Update();
    // Raises SystemDestroying, destroys every view, stops and joins the kit's threads.
    void Shutdown();

    bool IsReady() const { return ready_; }
    bool IsUpdating() const { return updating_; }
    std::uint16_t Port() const;
    // "http://127.0.0.1:PORT"
    std::string Origin() const;
    const std::string& Token() const { return token_; }

    // The browser address of a page: "qvui://HOST/rest" becomes ORIGIN/TOKEN/HOST/rest with the
    // view added to the query; other addresses are returned unchanged.
    std::string BrowserAddress(const std::string& page, std::uint64_t viewId) const;

    // The listener owns the new view; ViewCreated follows at the next Update.
    View* CreateView(const ViewSettings& settings, ViewListener& listener);
    View* FindView(std::uint64_t id) const;

    // Called at once when the system is ready already, else at the Update that makes it ready.
    HandlerId SubscribeSystemReady(std::function<void()> handler);
    bool UnsubscribeSystemReady(HandlerId id) { return systemReady_.Unsubscribe(id); }
    Event<> SystemDestroying;
    Event<bool, const KeyboardArea&> KeyboardVisibilityChanged;

    void SetFileHandlerFactory(FileHandlerFactory factory);
    // Any thread: hands one request to the file handler (fails it when none is installed).
    void RequestResource(const std::shared_ptr<ResourceResponse>& response);

    // Drops what the browser has cached; the callback follows at the next Update.
    void ClearCache();
    void SetCacheClearedCallback(std::function<void()> callback);
    // Any thread: true once, for the next page load after ClearCache.
    bool TakeCacheClearRequest();

    // The browser window of the main page (the first view's), once its page has reported it.
    // Any thread.
    std::optional<Viewport> CurrentViewport() const;
    // Raised in Update when the main page reports a new size, pixel ratio or orientation.
    Event<const Viewport&> ViewportChanged;

    // Calls the program cannot answer yet (its data is still loading) wait instead of being
    // answered wrong: while `holds(name)` is true for a page's call, that call and every call and
    // page event after it from the same page wait, in order, and go through at the first Update
    // that finds it false. A call held longer than `timeout` is answered with an error. No gate
    // (an empty function) lets everything through.
    void SetCallGate(std::function<bool(const std::string& name)> holds, std::chrono::milliseconds timeout);
    std::size_t HeldMessages() const { return held_.size(); }
    // At most this many page messages wait; a call past it is refused at once.
    static constexpr std::size_t MAX_HELD_MESSAGES = 4096;

    // The 3D view under the main page. WantsFrame: a page is there and no frame is in flight.
    // PresentFrame: RGBA rows bottom first; false when nothing was sent (see FrameStream).
    bool WantsFrame() const;
    bool PresentFrame(int width, int height, std::span<const std::uint8_t> rgba);
    FrameStream::Stats FrameStats() const { return frames_.GetStats(); }
    // The kit's thread: the page of this link drew its picture (heard there, so that the next
    // picture need not wait for an update).
    static void FrameShown(std::uint64_t linkSerial);

    // The native touch callback; called on the kit's thread with each touch on a click-through part.
    static void SetTouchEventCallback(TouchCallback callback);
    static void DeliverTouch(const TouchRecord& record);

    // A transport's new page connection. Any thread.
    std::shared_ptr<PageLink> Connect(std::shared_ptr<PageConnection> connection);

    // The kit.js text served at /__qv/kit.js.
    std::string KitScript() const;

private:
    friend class View;
    void Detach(View& view);
    void Handle(const std::shared_ptr<PageLink>& link, const engine::Json& message);
    void HandleHello(const std::shared_ptr<PageLink>& link, const engine::Json& message);
    void HandleCall(View& view, const engine::Json& message);
    void HandleClosed(const std::shared_ptr<PageLink>& link);
    void RetryWaitingPages();
    void Release(View& view);
    void SendPings();
    View* ViewOfLink(const std::shared_ptr<PageLink>& link) const;
    View* TopView() const;
    void SyncChild(View& view, bool open);
    std::int64_t NowMs() const;

    void HandleViewport(View& view, const engine::Json& message);
    // Whether this page message waits behind the gate; it is queued when it does.
    bool Hold(const std::shared_ptr<PageLink>& link, const engine::Json& message);
    void ReleaseHeld();
    void RefuseCall(const std::shared_ptr<PageLink>& link, const engine::Json& message, const std::string& why);

    Options options_;
    std::string token_;
    mutable std::mutex viewportMutex_;
    std::optional<Viewport> viewport_;
    FrameStream frames_;
    std::shared_ptr<detail::Inbox> inbox_;
    std::unique_ptr<Server> server_;
    bool started_ = false;
    bool ready_ = false;
    bool updating_ = false;
    bool shutDown_ = false;
    std::uint64_t nextViewId_ = 1;
    std::map<std::uint64_t, View*> views_;
    std::vector<std::uint64_t> createdPending_;
    struct WaitingPage {
        std::shared_ptr<PageLink> link;
        engine::Json hello;
    };
    // Pages that said hello while their view was being recreated (a restart).
    std::vector<WaitingPage> waitingPages_;
    // Page path -> until when a page of it waits for a successor view.
    std::map<std::string, std::chrono::steady_clock::time_point> successorDue_;
    Event<> systemReady_;
    std::function<void()> cacheCleared_;
    bool cacheClearPending_ = false;
    struct HeldMessage {
        std::shared_ptr<PageLink> link;
        engine::Json message;
        std::chrono::steady_clock::time_point since;
    };
    std::function<bool(const std::string&)> callGate_;
    std::chrono::milliseconds callGateTimeout_{0};
    std::deque<HeldMessage> held_;
    std::chrono::steady_clock::time_point lastPing_{};
    std::chrono::steady_clock::time_point epoch_ = std::chrono::steady_clock::now();
};

} // namespace viewkit
