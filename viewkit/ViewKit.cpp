/*
 * Runs the main-thread side of a set of page views and the pages that show them. Connect wraps a
 * transport's connection in a PageLink, and what the link receives waits in the shared inbox until
 * Update takes it out. A hello message ties a link to a view. Calls, events and other reports are
 * then routed through that tie, unless the call gate makes them wait. Handlers may destroy views
 * or shut the kit down in the middle of an Update, so much of the code copies what it needs first
 * and looks views up again by id afterwards. Resource requests, touches and frame acknowledgements
 * arrive on another thread and touch only atomics or mutex-guarded state here.
 */
#include "viewkit/ViewKit.h"

#include "viewkit/Inbox.h"
#include "viewkit/JsonNumber.h"
#include "viewkit/LogText.h"
#include "viewkit/RequestGuard.h"
#include "viewkit/Server.h"

#include "engine/Log.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <stdexcept>
#include <sys/random.h>

namespace viewkit {

extern const char* const kBuiltinKitScript;

namespace {

// Set by the constructor, so the kit built last is the one Instance returns.
std::atomic<ViewKit*> g_instance{nullptr};
std::atomic<TouchCallback> g_touchCallback{nullptr};

// Gives 64 lower-case hex digits for 32 random bytes, two per byte with the high half first: 0xAF
// becomes "af". Throws when the system gives no random bytes, so a kit cannot be built with a weak
// token.
std::string MakeToken()
{
    unsigned char bytes[32];
    std::size_t got = 0;
    // getrandom may return fewer bytes than asked for or be interrupted by a signal, so the loop
    // goes on from what it has until all 32 are filled.
    while (got < sizeof bytes) {
        const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("viewkit: no random source for the access token");
        }
        got += static_cast<std::size_t>(n);
    }
    static const char* hex = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += hex[b >> 4];
        token += hex[b & 15];
    }
    return token;
}

// Accepts an id as a number or as text, since an id read from an address arrives as a string.
// Anything unusable gives 0, which is no view's id because nextViewId_ starts at 1, so FindView
// then finds nothing and HandleHello falls back to the page path.
std::uint64_t ViewIdOf(const engine::Json& v)
{
    if (v.is_number()) {
        return IntegerOf<std::uint64_t>(v).value_or(0);
    }
    if (v.is_string()) {
        try {
            return std::stoull(v.get<std::string>());
        } catch (const std::exception&) {
            return 0;
        }
    }
    return 0;
}

} // namespace

ViewKit::ViewKit() : ViewKit(Options{}) {}

ViewKit::ViewKit(Options options)
    : options_(std::move(options)), token_(MakeToken()), inbox_(std::make_shared<detail::Inbox>())
{
    g_instance.store(this);
}

ViewKit::~ViewKit()
{
    Shutdown();
    ViewKit* self = this;
    // Clears the pointer only while it still names this kit. If another kit was built in the
    // meantime, its registration stays.
    g_instance.compare_exchange_strong(self, nullptr);
}

ViewKit* ViewKit::Instance() { return g_instance.load(); }

bool ViewKit::Start()
{
    if (started_ || shutDown_) {
        return started_;
    }
    if (options_.serve) {
        Server::Hooks hooks;
        hooks.token = token_;
        hooks.outgoingLimit = options_.outgoingLimit;
        hooks.maxStrangers = options_.maxStrangers;
        hooks.strangerTimeout = options_.strangerTimeout;
        // This hook and the next one hold a bare `this`, so the server must have stopped before
        // the kit goes away. Shutdown, which the destructor calls, sees to that.
        hooks.resource = [this](std::shared_ptr<ResourceResponse> r) { RequestResource(r); };
        hooks.connect = [this](std::shared_ptr<PageConnection> c) { return Connect(std::move(c)); };
        hooks.kitScript = KitScript();
        // Shares ownership of the inbox instead of using `this`. The exchange reads and resets the
        // flag in one step, so one ClearCache is reported to one taker.
        hooks.takeCacheClear = [inbox = inbox_] { return inbox->clearCache.exchange(false); };
        // Kept in a local until it listens: after a failure server_ is still empty and started_
        // still false, so Start can be tried again.
        auto server = std::make_unique<Server>(std::move(hooks));
        if (!server->Start(options_.port)) {
            engine::Log::Error("viewkit: cannot listen on 127.0.0.1:" + std::to_string(options_.port));
            return false;
        }
        server_ = std::move(server);
    }
    started_ = true;
    return true;
}

// Without a running server this is the configured port, which is 0 when any free port was asked
// for. Addresses built from Origin are therefore usable only after Start.
std::uint16_t ViewKit::Port() const { return server_ ? server_->Port() : options_.port; }

std::string ViewKit::Origin() const { return "http://127.0.0.1:" + std::to_string(Port()); }

std::string ViewKit::BrowserAddress(const std::string& page, std::uint64_t viewId) const
{
    return MapPageAddress(page, Origin(), viewId, token_);
}

std::int64_t ViewKit::NowMs() const { return inbox_->Now(); }

// A late subscriber is called here because Update raises the event just once, when it turns ready_
// on.
HandlerId ViewKit::SubscribeSystemReady(std::function<void()> handler)
{
    if (ready_) {
        handler();
    }
    return systemReady_.Subscribe(std::move(handler));
}

View* ViewKit::CreateView(const ViewSettings& settings, ViewListener& listener)
{
    if (shutDown_) {
        return nullptr;
    }
    // A listener owns one view at a time, so its former view goes first. That view is detached
    // before the new id is handed out.
    listener.DestroyView();
    const std::uint64_t id = nextViewId_++;
    listener.view_.reset(new View(*this, id, settings, listener));
    listener.SetSize(settings.width, settings.height);
    views_[id] = listener.view_.get();
    // ViewCreated is put off to the next Update, so the caller has the returned pointer before its
    // handler runs.
    createdPending_.push_back(id);
    SyncChild(*listener.view_, true);
    return listener.view_.get();
}

View* ViewKit::FindView(std::uint64_t id) const
{
    auto it = views_.find(id);
    return it == views_.end() ? nullptr : it->second;
}

// Takes a view out of the kit's books. It leaves the map first, so that neither TopView nor
// FindView can return it during the steps below.
void ViewKit::Detach(View& view)
{
    views_.erase(view.id_);
    if (!shutDown_) {
        // A restart creates the successor a frame or more later; a page arriving in between waits for it.
        successorDue_[BrowserPath(view.Url())] = std::chrono::steady_clock::now() + options_.successorWait;
    }
    if (view.link_) {
        // Moved out before closing, so the view already counts as having no page while the link
        // shuts down.
        auto link = std::move(view.link_);
        link->Connection().Close();
        link->Closed();
    }
    SyncChild(view, false);
}

void ViewKit::SetFileHandlerFactory(FileHandlerFactory factory)
{
    std::lock_guard lock(inbox_->handlerMutex);
    inbox_->factory = std::move(factory);
}

// The factory runs under the lock, but the read runs outside it, so a slow read does not block
// SetFileHandlerFactory. The factory itself must not call SetFileHandlerFactory: the mutex is not
// recursive. A factory that returns null fails the request just as no factory does.
void ViewKit::RequestResource(const std::shared_ptr<ResourceResponse>& response)
{
    std::shared_ptr<FileHandler> handler;
    {
        std::lock_guard lock(inbox_->handlerMutex);
        if (inbox_->factory) {
            handler = inbox_->factory();
        }
    }
    if (!handler) {
        response->SignalFailure();
        return;
    }
    try {
        handler->ReadFile(response->SourceURL(), response);
    } catch (const std::exception& e) {
        engine::Log::Error(std::string("viewkit: file handler failed: ") + e.what());
        response->SignalFailure();
    }
}

// Sets two independent flags: the atomic one is taken by a page load on the server's side, the
// plain one makes the next Update run the callback. The callback therefore does not tell that a
// page has loaded since.
void ViewKit::ClearCache()
{
    inbox_->clearCache.store(true);
    cacheClearPending_ = true;
}

void ViewKit::SetCacheClearedCallback(std::function<void()> callback) { cacheCleared_ = std::move(callback); }

bool ViewKit::TakeCacheClearRequest() { return inbox_->clearCache.exchange(false); }

void ViewKit::SetTouchEventCallback(TouchCallback callback) { g_touchCallback.store(callback); }

void ViewKit::DeliverTouch(const TouchRecord& record)
{
    // Loaded once, so the pointer that is tested is the one that is called even if another thread
    // changes it in between.
    if (TouchCallback cb = g_touchCallback.load()) {
        cb(&record);
    }
}

// Serials come from one counter for the whole process, so links of different kits differ too. They
// start at 1, which leaves 0 free for "no link" in Release. The link belongs to no view until its
// hello is handled.
std::shared_ptr<PageLink> ViewKit::Connect(std::shared_ptr<PageConnection> connection)
{
    static std::atomic<std::uint64_t> serial{1};
    return std::make_shared<PageLink>(inbox_, std::move(connection), serial.fetch_add(1), token_);
}

std::string ViewKit::KitScript() const { return kBuiltinKitScript; }

// The order within a frame is: readiness, ViewCreated, waiting pages, the cache callback, held
// messages, new messages, pings. A handler that calls Update again gets an immediate return.
void ViewKit::Update()
{
    if (!started_ || shutDown_ || updating_) {
        return;
    }
    updating_ = true;
    // Resets the flag on every way out, exceptions included. It writes to a member, so a handler
    // may call Shutdown but must not destroy the kit during Update.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{updating_};

    if (!ready_) {
        ready_ = true;
        systemReady_.Raise();
    }

    // Taken out before the loop because a handler may create further views; those are announced at
    // the next Update.
    auto created = std::move(createdPending_);
    createdPending_.clear();
    for (std::uint64_t id : created) {
        // Looked up by id, since an earlier handler may have destroyed this view.
        if (View* v = FindView(id)) {
            v->listener_->ViewCreated.Raise();
        }
    }

    // Comes after the loop above, so a view made before this Update has had its ViewCreated by the
    // time a waiting page takes it.
    RetryWaitingPages();

    if (cacheClearPending_) {
        cacheClearPending_ = false;
        if (cacheCleared_) {
            cacheCleared_();
        }
    }

    // Held messages are older than those in the inbox, so they go first. A page whose queue
    // empties here has its new messages handled in this same Update.
    ReleaseHeld();
    if (shutDown_) {
        return;
    }
    for (auto& item : inbox_->TakeAll()) {
        // One message that fails must not cost the others of this frame.
        try {
            // A null message is the inbox's mark that the link has closed.
            if (item.message.is_null()) {
                HandleClosed(item.link);
            } else if (!Hold(item.link, item.message)) {
                Handle(item.link, item.message);
            }
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("viewkit: a page message failed: ") + LogText(e.what(), 300));
        }
        if (shutDown_) {
            return;
        }
    }

    SendPings();
}

// Messages already held stay queued. The next ReleaseHeld asks the new gate about them and
// measures their age against the new timeout.
void ViewKit::SetCallGate(std::function<bool(const std::string& name)> holds, std::chrono::milliseconds timeout)
{
    callGate_ = std::move(holds);
    callGateTimeout_ = timeout;
}

// Returns true when the message must not be handled now. Only calls and events can wait; hello,
// viewport, keyboard and navigate pass. For example, a gated call A followed by an event and an
// ungated call B from one page all wait, while the same event from a page with nothing held goes
// straight through.
bool ViewKit::Hold(const std::shared_ptr<PageLink>& link, const engine::Json& message)
{
    const std::string type = message["type"].get<std::string>();
    if (type != "call" && type != "event") {
        return false;
    }
    const bool behindOthers = std::any_of(held_.begin(), held_.end(), [&link](const HeldMessage& h) { return h.link == link; });
    if (!behindOthers && (type != "call" || !callGate_ || !callGate_(message["name"].get<std::string>()))) {
        return false;
    }
    // The limit counts the messages of all pages together. A refused call gets an error because
    // the page awaits a result; an event has no answer and is dropped. True is returned in both
    // cases, so the caller does not handle the message ahead of older ones.
    if (held_.size() >= MAX_HELD_MESSAGES) {
        if (type == "call") {
            RefuseCall(link, message, "too many calls are waiting for the program to finish starting");
        }
        return true;
    }
    held_.push_back({link, message, std::chrono::steady_clock::now()});
    return true;
}

// Sends the page an error result under the call's own id, or a null id if it gave none. If the
// link no longer has a view, there is nobody to tell and nothing is logged.
void ViewKit::RefuseCall(const std::shared_ptr<PageLink>& link, const engine::Json& message, const std::string& why)
{
    View* view = ViewOfLink(link);
    if (!view) {
        return;
    }
    const std::string name = message["name"].get<std::string>();
    engine::Log::Warning("viewkit: bound call " + LogText(name, 200) + " refused: " + why);
    view->Send({{"type", "result"}, {"id", message.contains("id") ? message["id"] : engine::Json()}, {"error", name + ": " + why}});
}

// Walks the queue once, oldest first. The first call of a page that must go on waiting puts its
// link into stillWaiting, and later messages of that link are skipped, which keeps their order.
void ViewKit::ReleaseHeld()
{
    const auto now = std::chrono::steady_clock::now();
    // Each page's messages keep their order; one page's wait does not hold up another's.
    std::vector<std::shared_ptr<PageLink>> stillWaiting;
    for (auto it = held_.begin(); it != held_.end() && !shutDown_;) {
        const bool waitingPage = std::find(stillWaiting.begin(), stillWaiting.end(), it->link) != stillWaiting.end();
        if (waitingPage) {
            ++it;
            continue;
        }
        // Copied because the entry is erased before it is handled: a handler may call Shutdown,
        // which clears the queue.
        HeldMessage item = *it;
        if (item.link->IsClosed()) {
            // Nobody is left to answer.
            it = held_.erase(it);
            continue;
        }
        const bool isCall = item.message["type"].get<std::string>() == "call";
        const bool gated = isCall && callGate_ && callGate_(item.message["name"].get<std::string>());
        // Age counts from when the call was queued. With a timeout of 5000 ms, a call held for
        // 4999 ms waits on and one held for 5000 ms is refused, after which the page's next
        // messages get their turn. Events are not gated themselves; they only wait behind a call.
        if (gated && now - item.since < callGateTimeout_) {
            stillWaiting.push_back(item.link);
            ++it;
            continue;
        }
        it = held_.erase(it);
        try {
            if (gated) {
                RefuseCall(item.link, item.message, "the program's data did not finish loading in time");
            } else {
                Handle(item.link, item.message); // a page that went is ignored there
            }
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("viewkit: a page message failed: ") + LogText(e.what(), 300));
        }
    }
}

// A link that was replaced by a newer page matches no view, which is how its late messages come to
// be ignored. The link must not be null, as that would match a view without a page.
View* ViewKit::ViewOfLink(const std::shared_ptr<PageLink>& link) const
{
    for (const auto& [id, view] : views_) {
        if (view->link_ == link) {
            return view;
        }
    }
    return nullptr;
}

// The map is sorted by id and ids only grow, so this is the oldest living view. When it goes, the
// next oldest becomes the main one.
View* ViewKit::TopView() const { return views_.empty() ? nullptr : views_.begin()->second; }

// Tells the main view's page to open or close another view inside it. With views 1, 2 and 3,
// creating 3 sends openView to view 1's page. If view 1 is detached, view 2 becomes the top, and
// the id comparison keeps it from being told to close its predecessor. Nothing is lost when the
// main page is not connected: HandleHello sends openView for the other views once it is ready.
void ViewKit::SyncChild(View& view, bool open)
{
    View* top = TopView();
    if (!top || top == &view || top->id_ > view.id_ || !top->IsPageConnected()) {
        return;
    }
    if (!open) {
        top->Send({{"type", "closeView"}, {"view", view.id_}});
        return;
    }
    const auto& s = view.settings_;
    top->Send({{"type", "openView"},
               {"view", view.id_},
               {"url", view.Url()},
               {"x", s.x},
               {"y", s.y},
               {"width", s.width},
               {"height", s.height},
               {"show", s.show},
               {"transparent", s.isTransparent}});
}

void ViewKit::Handle(const std::shared_ptr<PageLink>& link, const engine::Json& message)
{
    const std::string type = message["type"].get<std::string>();
    // Comes before the view lookup, because a link has no view until its hello has been handled.
    if (type == "hello") {
        HandleHello(link, message);
        return;
    }
    View* view = ViewOfLink(link);
    if (!view) {
        return; // a page that was replaced or whose view is gone
    }
    if (type == "call") {
        HandleCall(*view, message);
    } else if (type == "event") {
        const std::string name = message["name"].get<std::string>();
        const engine::Json args = message.contains("args") ? message["args"] : engine::Json::array();
        // Handlers are copied out first, since one may unsubscribe or destroy the view. One
        // removed by an earlier handler of the same event still runs this time.
        std::vector<std::pair<HandlerId, View::PageEventHandler>> handlers;
        for (const auto& [key, entry] : view->eventHandlers_) {
            if (key == name || key == "all") {
                handlers.push_back(entry);
            }
        }
        // Merges the handlers for this name and those for "all" into one sequence by id, instead
        // of one group after the other.
        std::sort(handlers.begin(), handlers.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& h : handlers) {
            h.second(name, args);
        }
    } else if (type == "viewport") {
        HandleViewport(*view, message);
    } else if (type == "keyboard") {
        KeyboardArea area;
        if (message.contains("area")) {
            // Checked to lie within 32 bits when the message came in.
            const auto& a = message["area"];
            const auto at = [&a](std::size_t i) { return static_cast<int>(*FloatOf<double>(a[i])); };
            area = {at(0), at(1), at(2), at(3)};
        }
        KeyboardVisibilityChanged.Raise(message["visible"].get<bool>(), area);
    } else if (type == "navigate") {
        const engine::Json id = message.contains("id") ? message["id"] : engine::Json();
        std::string url = message["url"].get<std::string>();
        // Turns an address of the kit's own server back into the page address it stands for, so
        // that handlers see the form the program uses.
        if (auto own = PageAddressOfBrowserUrl(url, Origin(), token_)) {
            url = *own;
        }
        NavigationResponse answer;
        // The id is kept because a NavigationRequest handler may destroy the view. When navigation
        // is not intercepted, the answer goes back with its default.
        const std::uint64_t viewId = view->id_;
        if (view->interceptNavigation_) {
            view->listener_->NavigationRequest.Raise(url, answer);
        }
        if (View* still = FindView(viewId)) {
            still->Send({{"type", "navigateAnswer"}, {"id", id}, {"allow", answer.IsAllowed()}});
        }
    }
}

void ViewKit::HandleViewport(View& view, const engine::Json& message)
{
    // Only the main page's window is the screen; views shown inside it report nothing of it.
    if (&view != TopView()) return;
    Viewport v;
    v.width = *IntegerOf<std::int32_t>(message["width"]);
    v.height = *IntegerOf<std::int32_t>(message["height"]);
    v.ratio = *FloatOf<double>(message["ratio"]);
    v.orientation = message.value("orientation", std::string());
    {
        std::lock_guard lock(viewportMutex_);
        // An empty viewport_ equals no value, so the first report gets through; a repeated one
        // raises nothing.
        if (viewport_ == v) return;
        viewport_ = v;
    }
    // Raised after the lock is released, so a handler can call CurrentViewport without
    // deadlocking.
    ViewportChanged.Raise(v);
}

void ViewKit::FrameShown(std::uint64_t linkSerial)
{
    // Only the link a frame went to can release it.
    if (ViewKit* kit = g_instance.load()) kit->frames_.Shown(linkSerial);
}

std::optional<Viewport> ViewKit::CurrentViewport() const
{
    std::lock_guard lock(viewportMutex_);
    return viewport_;
}

bool ViewKit::WantsFrame() const
{
    const View* top = TopView();
    return top && top->link_ && !top->link_->IsClosed() && frames_.Wants(top->link_->Serial());
}

// The serial handed over with the picture is the one FrameShown later brings back, which ties the
// acknowledgement to this page.
bool ViewKit::PresentFrame(int width, int height, std::span<const std::uint8_t> rgba)
{
    View* top = TopView();
    if (!top || !top->link_ || top->link_->IsClosed()) return false;
    return frames_.Present(top->link_->SharedConnection(), top->link_->Serial(), width, height, rgba);
}

// Finds the view for a page that has just connected: by the id it gives, else by its path. After
// that the page takes the view, waits for a successor, or is told "gone" and closed.
void ViewKit::HandleHello(const std::shared_ptr<PageLink>& link, const engine::Json& message)
{
    if (link->IsClosed()) {
        return;
    }
    const std::string path = message.value("path", std::string());
    View* view = message.contains("view") ? FindView(ViewIdOf(message["view"])) : nullptr;
    if (!view) {
        // A page of a view that was recreated (a restart): it takes the newest free view of its
        // page, or else the newest one in use (an address opened again in another tab).
        View* inUse = nullptr;
        // Runs from the highest id down. If views 3 and 5 show this path and only 5 has a page,
        // view 3 is taken; if both have one, view 5 is taken over.
        for (auto it = views_.rbegin(); it != views_.rend(); ++it) {
            View* candidate = it->second;
            if (BrowserPath(candidate->Url()) != path) continue;
            if (!candidate->IsPageConnected()) {
                view = candidate;
                break;
            }
            if (!inUse) inUse = candidate;
        }
        if (!view) view = inUse;
    }
    if (!view) {
        constexpr std::size_t kMaxWaitingPages = 16;
        const auto due = successorDue_.find(path);
        // With the default wait of 5000 ms, a page that says hello 2 s after its view was
        // destroyed is kept, and one that comes after 6 s is told "gone". So is a page that finds
        // 16 others already waiting.
        if (due != successorDue_.end() && std::chrono::steady_clock::now() < due->second &&
            waitingPages_.size() < kMaxWaitingPages) {
            waitingPages_.push_back({link, message});
            return;
        }
        link->Connection().Send(engine::Json{{"type", "gone"}}.dump());
        link->Connection().Close();
        return;
    }
    if (view->link_) {
        // A second tab on the same address: the newer page takes the view over, and the older
        // one is told so, so that it shows where the program is instead of reloading.
        Release(*view);
        auto old = std::move(view->link_);
        if (old != link) {
            old->Connection().Send(engine::Json{{"type", "replaced"}, {"view", view->id_}}.dump());
        }
        old->Connection().Close();
        old->Closed();
    }
    view->link_ = link;
    const std::uint64_t viewId = view->id_;
    // The order matters to the page: settings first, then the listener binds its calls and events,
    // and only then "ready", so a page that waits for it finds its calls bound.
    view->Send(view->SettingsMessage());
    const std::string address = view->PageAddress();
    view->listener_->ReadyForBindings.Raise(static_cast<std::int64_t>(link->Serial()), address, true);
    // The handler may have destroyed the view or caused its link to change, so both are checked
    // before going on.
    view = FindView(viewId);
    if (!view || view->link_ != link) {
        return;
    }
    // Release does nothing until this is set, so BindingsReleased is raised just for pages that
    // got this far.
    view->readyForBindings_ = true;
    view->Send({{"type", "ready"}, {"view", viewId}});
    if (view == TopView()) {
        // A newly loaded main page knows nothing of the other views, so it is told of them all
        // again.
        for (const auto& [id, child] : views_) {
            if (child != view) {
                SyncChild(*child, true);
            }
        }
    }
}

// Runs a bound call and answers with either a value or an error. The text of a CallError reaches
// the page; for other exceptions the page learns only that the call failed, and the details go to
// the log.
void ViewKit::HandleCall(View& view, const engine::Json& message)
{
    const engine::Json id = message.contains("id") ? message["id"] : engine::Json();
    const std::string name = message["name"].get<std::string>();
    const engine::Json args = message.contains("args") ? message["args"] : engine::Json::array();
    // Held here because the call may destroy the view; after the call only this link is used, not
    // the view.
    std::shared_ptr<PageLink> link = view.link_;
    engine::Json reply{{"type", "result"}, {"id", id}};
    auto it = view.calls_.find(name);
    if (it == view.calls_.end()) {
        reply["error"] = "no bound call " + name;
    } else {
        const View::RawCall call = it->second; // the call may unbind itself or destroy the view
        try {
            reply["value"] = call(args);
        } catch (const CallError& e) {
            reply["error"] = name + ": " + e.what();
        } catch (const std::exception& e) {
            engine::Log::Error("viewkit: bound call " + LogText(name, 200) + " failed: " + LogText(e.what(), 1000));
            reply["error"] = name + " failed";
        }
    }
    if (link && !link->IsClosed()) {
        // By default dump throws on text that is not valid UTF-8. With `replace`, bad bytes become
        // replacement characters and the page still gets its answer.
        link->Connection().Send(reply.dump(-1, ' ', false, engine::Json::error_handler_t::replace));
    }
}

void ViewKit::RetryWaitingPages()
{
    const auto now = std::chrono::steady_clock::now();
    // Expired entries go first, so pages that waited for them are told "gone" in the loop below.
    std::erase_if(successorDue_, [now](const auto& entry) { return entry.second <= now; });
    if (waitingPages_.empty()) {
        return;
    }
    // Each goes through hello again: it takes its new view, waits on, or is told its view is gone.
    auto waiting = std::move(waitingPages_);
    waitingPages_.clear();
    for (auto& page : waiting) {
        HandleHello(page.link, page.hello);
        if (shutDown_) {
            return;
        }
    }
}

void ViewKit::HandleClosed(const std::shared_ptr<PageLink>& link)
{
    // What a page that went was still waiting for is answered nowhere.
    std::erase_if(held_, [&link](const HeldMessage& h) { return h.link == link; });
    std::erase_if(waitingPages_, [&link](const WaitingPage& page) { return page.link == link; });
    if (View* view = ViewOfLink(link)) {
        Release(*view);
        // Looked up again, because a BindingsReleased handler may have destroyed the view.
        if (View* still = ViewOfLink(link)) {
            still->link_.reset();
        }
    }
}

// Ends one page's use of the view; the next page's ReadyForBindings is the time to bind again.
// Callers leave link_ in place until this returns, so that the event carries the serial of the
// page that goes.
void ViewKit::Release(View& view)
{
    if (!view.readyForBindings_) {
        return;
    }
    // Cleared before the event is raised, so a nested Release of the same view returns at once.
    view.readyForBindings_ = false;
    view.calls_.clear();
    view.eventHandlers_.clear();
    const std::int64_t frame = view.link_ ? static_cast<std::int64_t>(view.link_->Serial()) : 0;
    view.listener_->BindingsReleased.Raise(frame, view.PageAddress(), true);
}

void ViewKit::SendPings()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - lastPing_ < options_.pingInterval) {
        return;
    }
    // Set to now rather than moved on by one interval, so a long stall is followed by one ping and
    // not a burst.
    lastPing_ = now;
    const std::int64_t ms = NowMs();
    const std::string ping = engine::Json{{"type", "ping"}}.dump();
    for (const auto& [id, view] : views_) {
        if (view->IsPageConnected()) {
            // Noted before sending, because the answer is received on another thread and could
            // otherwise come in ahead of the note.
            view->link_->NotePingSent(ms);
            view->link_->Connection().Send(ping);
        }
    }
}

void ViewKit::Shutdown()
{
    if (shutDown_) {
        return;
    }
    if (started_) {
        // Raised while the views still exist and the kit still works, so handlers can make use of
        // both.
        SystemDestroying.Raise();
    }
    // Must be set before the views go: it makes CreateView return null, so a handler cannot add
    // views while the loop empties the map, and it stops Detach from noting successors.
    shutDown_ = true;
    while (!views_.empty()) {
        // The loop ends because destroying a view takes it out of views_, so the first entry is
        // read afresh each time.
        views_.begin()->second->listener_->DestroyView();
    }
    if (server_) {
        // Stopped before the remaining state is cleared, as its hooks call back into this kit.
        server_->Stop();
        server_.reset();
    }
    inbox_->TakeAll();
    held_.clear();
    // Drops the gate along with whatever the program's function has captured.
    callGate_ = nullptr;
    waitingPages_.clear();
    successorDue_.clear();
    ready_ = false;
}

} // namespace viewkit
