// The browser tests' program: the kit serving a test page folder through a file handler that
// answers from the main loop (a frame later), with a few bound calls and events to drive.
// Prints "UI address: <url>" and runs until stdin closes or SIGTERM.
#include "viewkit/ViewKit.h"

#include "engine/Json.h"
#include "engine/Log.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

// The signal handler may interrupt any statement, so it does no more than store into this flag,
// whose type a handler may write. The main loop polls it, and the shutdown work runs in main after
// the loop ends.
volatile std::sig_atomic_t g_stop = 0;
void OnSignal(int) { g_stop = 1; }

// Held both by OnTouch while it stores a record and by the LastTouch call while it reads five
// values, so that one reply does not mix two touches.
std::mutex g_touchMutex;
viewkit::TouchRecord g_lastTouch;
std::atomic<int> g_touchCount{0};

void OnTouch(const viewkit::TouchRecord* r)
{
    std::lock_guard lock(g_touchMutex);
    // Copies the record, so the pointer is not needed once the callback has returned.
    g_lastTouch = *r;
    ++g_touchCount;
}

std::string MimeOf(const std::filesystem::path& p)
{
    const std::string ext = p.extension().string();
    if (ext == ".html") return "text/html";
    if (ext == ".css") return "text/css";
    if (ext == ".js") return "text/javascript";
    if (ext == ".svg") return "image/svg+xml";
    if (ext == ".png") return "image/png";
    return "text/plain";
}

// Queues every request; the main loop answers them, as the application's resource server does.
class FolderHandler : public viewkit::FileHandler {
public:
    explicit FolderHandler(std::filesystem::path root) : root_(std::filesystem::weakly_canonical(std::move(root))) {}

    void ReadFile(const std::string&, std::shared_ptr<viewkit::ResourceResponse> response) override
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(response));
    }

    // Takes the whole queue under the lock and answers after letting it go, so ReadFile does not
    // wait behind file reading. A request that arrives meanwhile lands in the emptied queue_ and
    // is answered by the next call.
    void AnswerQueued()
    {
        std::deque<std::shared_ptr<viewkit::ResourceResponse>> queue;
        {
            std::lock_guard lock(mutex_);
            queue.swap(queue_);
        }
        for (auto& r : queue) Answer(*r);
    }

private:
    // Each path through here ends in one signal, SignalFailure or SignalSuccess, so a queued
    // request does not stay open.
    void Answer(viewkit::ResourceResponse& r)
    {
        static const std::string prefix = "qvui://UserInterface/";
        const std::string& url = r.SourceURL();
        if (url.compare(0, prefix.size(), prefix) != 0) {
            r.SignalFailure();
            return;
        }
        const std::string rel = url.substr(prefix.size(), url.find_first_of("?#", prefix.size()) - prefix.size());
        const auto path = std::filesystem::weakly_canonical(root_ / rel);
        // Both paths are canonical, so ".." is already resolved, and they are compared part by
        // part. A file lies under the root when the root runs out first: with root /srv/pages,
        // "../x" becomes /srv/x and stops at "pages". Comparing whole parts also keeps /srv/pages2
        // apart from /srv/pages.
        const auto [end, ignored] = std::mismatch(root_.begin(), root_.end(), path.begin(), path.end());
        std::ifstream in(path, std::ios::binary);
        // An empty rel would name the root folder itself. The body is read further down, after
        // this check has passed.
        if (end != root_.end() || rel.empty() || !in) {
            r.SignalFailure();
            return;
        }
        std::ostringstream s;
        s << in.rdbuf();
        const std::string body = s.str();
        r.SetMimeType(MimeOf(path));
        r.SetCacheTime(0);
        r.SetBody(body.data(), body.size());
        r.SignalSuccess();
    }

    std::filesystem::path root_;
    std::mutex mutex_;
    std::deque<std::shared_ptr<viewkit::ResourceResponse>> queue_;
};

// Polls with a zero time-out, so the main loop is not held up when there is no input. Input that
// does arrive is read and thrown away; a read of 0 bytes is the end of the stream.
bool StdinClosed()
{
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return false;
    // A hang-up can be reported while bytes are still waiting in the pipe. One byte is taken per
    // call then, and the answer turns true once read gives 0 or an error.
    if (p.revents & (POLLHUP | POLLERR | POLLNVAL)) {
        char c;
        return read(STDIN_FILENO, &c, 1) <= 0;
    }
    char buf[256];
    return read(STDIN_FILENO, buf, sizeof buf) <= 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::filesystem::path pageDir = argc > 1 ? argv[1] : QV_E2E_PAGE_DIR;
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    // Writing to a socket or pipe whose other end has gone then returns an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);

    viewkit::ViewKit kit;
    auto handler = std::make_shared<FolderHandler>(pageDir);
    // The factory hands out this one handler, because the main loop must answer the same queue
    // that ReadFile fills.
    kit.SetFileHandlerFactory([handler] { return handler; });
    viewkit::ViewKit::SetTouchEventCallback(&OnTouch);
    if (!kit.Start()) {
        std::cerr << "viewkit_e2e_host: cannot start the server\n";
        return 1;
    }

    // The listener and the locals after it are captured by reference in the callbacks below, so
    // they must stay alive until kit.Shutdown() has run at the end of main.
    viewkit::ViewListener listener(1280, 800);
    std::int64_t nextPromise = 1;
    std::vector<std::pair<std::int64_t, std::string>> unresolved;
    int initialized = 0;

    auto resolve = [&listener](std::int64_t id, const std::string& text) {
        // Asks for the view at the time of sending: it may be gone since the promise was made, and
        // the event is then skipped.
        if (viewkit::View* v = listener.GetView()) {
            v->TriggerEvent("_promiseResolved", engine::Json{{"id", id}, {"data", {{"echo", text}}}}.dump(4));
        }
    };

    listener.ViewCreated.Subscribe([&] {
        // std::endl flushes, so a test runner reading through a pipe gets the address at once and
        // not when the buffer fills.
        std::cout << "UI address: " << listener.GetView()->Url() << std::endl;
        listener.GetView()->SetInterceptNavigation(true);
    });
    // Gives no answer for other addresses, which leaves the outcome to the kit.
    listener.NavigationRequest.Subscribe([](const std::string& url, viewkit::NavigationResponse& answer) {
        if (url.find("denied") != std::string::npos) answer.Deny();
    });
    // Bindings go away with their page, so they are made here, where a reloaded page gets them
    // again, and not once at start.
    listener.ReadyForBindings.Subscribe([&](std::int64_t, const std::string&, bool) {
        viewkit::View& v = *listener.GetView();
        v.BindCall("UIInitialized", [&] {
            // The count lives in main and outlasts a page: a page that calls this once and is then
            // reloaded gets "1" the first time and "2" the second.
            ++initialized;
            engine::Log::Info("UI initialized!");
            listener.GetView()->TriggerEvent("hostEvent", "initialized", std::to_string(initialized));
        });
        // Answers a promise text; completes it in a later frame, or before answering when asked to.
        v.BindCall("Echo", [&](std::string text, bool early) {
            const std::int64_t id = nextPromise++;
            // An early promise has its event sent before the call returns the id, so the page
            // hears of an id it has not been given yet. Otherwise the main loop sends it after
            // Update.
            if (early) resolve(id, text);
            else unresolved.emplace_back(id, text);
            return engine::Json{{"jsPromiseId", id}}.dump(4);
        });
        v.BindCall("Add", [](int a, int b) { return a + b; });
        v.BindCall("Mix", [](std::string s, int i, float f, bool b) {
            return engine::Json{{"s", s}, {"i", i}, {"f", f}, {"b", b}}.dump();
        });
        // The return type has to be written out, since a body that only throws would be deduced as
        // void.
        v.BindCall("Fail", []() -> bool { throw std::runtime_error("failed on purpose"); });
        v.BindCall("LastTouch", [] {
            std::lock_guard lock(g_touchMutex);
            return engine::Json{{"count", g_touchCount.load()},
                                {"id", g_lastTouch.identifier},
                                {"phase", g_lastTouch.phase},
                                {"x", g_lastTouch.coordX},
                                {"y", g_lastTouch.coordY}}
                .dump();
        });
        v.AddEventHandler("pageEvent", [&listener](const std::string&, const engine::Json& args) {
            listener.GetView()->TriggerEvent("pageEventSeen", args.dump());
        });
    });

    kit.SubscribeSystemReady([&] {
        viewkit::ViewSettings settings;
        // The query holds an encoded space, a bare plus and an encoded plus, which come out
        // differently if the address is decoded or encoded once too often.
        settings.page = "qvui://UserInterface/index.html?suite=e2e&note=a%20b+c%2Bd";
        settings.isTransparent = true;
        settings.supportClickThrough = true;
        settings.width = 1280;
        settings.height = 800;
        kit.CreateView(settings, listener);
    });

    // Update runs first, since the bound calls run inside it and fill unresolved; queued files and
    // then promises are answered after it. The sleep keeps an idle loop to at most about 100
    // passes a second.
    while (!g_stop && !StdinClosed()) {
        kit.Update();
        handler->AnswerQueued();
        for (const auto& [id, text] : unresolved) resolve(id, text);
        unresolved.clear();
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kit.Shutdown();
    return 0;
}
