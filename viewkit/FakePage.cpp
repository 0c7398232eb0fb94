/*
 * Plays the browser's side of the page protocol inside the test process. Outgoing messages are
 * built as JSON text and handed to link_->Receive on the caller's thread, while what the kit sends
 * comes back through Connection::Send into Received, which files it under mutex_ for the query
 * methods. Open has to run first, because sending does nothing until link_ is set. The senders let
 * go of mutex_ before calling link_->Receive, since the link may answer at once through Send and
 * Received, which locks the same non-recursive mutex.
 */
#include "viewkit/FakePage.h"

#include "viewkit/PageConnection.h"
#include "viewkit/View.h"
#include "viewkit/ViewKit.h"
#include "viewkit/RequestGuard.h"

#include <thread>

namespace viewkit {

// The kit shares ownership of this object and can hold it longer than the page lives, so it
// reaches the page through a pointer that Detach clears. Its own mutex_ is taken before the
// page's, in Send as in Close; the reverse order elsewhere could deadlock.
class FakePage::Connection : public PageConnection {
public:
    explicit Connection(FakePage* page) : page_(page) {}
    void Send(std::string text) override
    {
        std::lock_guard lock(mutex_);
        if (page_) page_->Received(text);
    }
    void Close() override
    {
        std::lock_guard lock(mutex_);
        if (page_) {
            std::lock_guard pageLock(page_->mutex_);
            page_->closedByProgram_ = true;
        }
    }
    // Waits for a Send that is still inside Received; once this returns, Send and Close do
    // nothing.
    void Detach()
    {
        std::lock_guard lock(mutex_);
        page_ = nullptr;
    }

private:
    std::mutex mutex_;
    FakePage* page_;
};

FakePage::FakePage(ViewKit& kit) : kit_(kit), connection_(std::make_shared<Connection>(this)) {}

FakePage::~FakePage()
{
    // The worker lambdas use this and kit_, so they must finish before the members go.
    for (auto& w : workers_) {
        w.wait();
    }
    connection_->Detach();
    if (link_) {
        link_->Closed();
    }
}

void FakePage::Open(const View& view) { Open(view.Id(), BrowserPath(view.Url())); }

void FakePage::Open(std::uint64_t viewId, const std::string& path)
{
    if (link_) {
        link_->Closed();
    }
    {
        // messages_, events_ and nextId_ carry over from the page before, so ids go on rising and
        // an old answer cannot match a new call.
        std::lock_guard lock(mutex_);
        ready_ = false;
        closedByProgram_ = false;
    }
    link_ = kit_.Connect(connection_);
    link_->Receive(engine::Json{{"type", "hello"}, {"view", viewId}, {"path", path}, {"token", kit_.Token()}}.dump());
}

void FakePage::OpenAndUpdate(const View& view)
{
    Open(view);
    kit_.Update();
}

bool FakePage::IsReady() const
{
    std::lock_guard lock(mutex_);
    return ready_;
}

void FakePage::Received(const std::string& text)
{
    engine::Json m = engine::Json::parse(text, nullptr, false);
    std::shared_ptr<PageLink> answerPing;
    {
        std::lock_guard lock(mutex_);
        const std::string type = m.value("type", std::string());
        if (type == "ping") {
            // Pings stay out of messages_. With hung_ set no pong goes back, so the link's
            // outstanding ping time is not cleared by one.
            if (!hung_) answerPing = link_;
        } else {
            messages_.push_back(m);
        }
        if (type == "ready") ready_ = true;
        if (type == "event") events_.push_back({m.value("name", std::string()), m.value("args", engine::Json::array())});
    }
    if (answerPing) {
        answerPing->Receive(R"({"type":"pong"})");
    }
}

std::int64_t FakePage::SendCall(const std::string& name, engine::Json args)
{
    std::int64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
    }
    if (link_) {
        link_->Receive(engine::Json{{"type", "call"}, {"id", id}, {"name", name}, {"args", std::move(args)}}.dump());
    }
    return id;
}

std::optional<FakePage::CallResult> FakePage::ResultOf(std::int64_t id) const
{
    std::lock_guard lock(mutex_);
    for (const auto& m : messages_) {
        if (m.value("type", std::string()) == "result" && m.contains("id") && m["id"] == id) {
            CallResult r;
            r.answered = true;
            if (m.contains("error")) r.error = m["error"].get<std::string>();
            if (m.contains("value")) r.value = m["value"];
            return r;
        }
    }
    return std::nullopt;
}

FakePage::CallResult FakePage::Call(const std::string& name, engine::Json args)
{
    const std::int64_t id = SendCall(name, std::move(args));
    // An answer that arrives during the second Update is returned at i = 1; after four updates
    // without one the caller gets answered == false.
    for (int i = 0; i < 4; ++i) {
        kit_.Update();
        if (auto r = ResultOf(id)) return *r;
    }
    return {};
}

void FakePage::SendRaw(const std::string& text)
{
    if (link_) link_->Receive(text);
}

void FakePage::Trigger(const std::string& name, engine::Json args)
{
    if (link_) link_->Receive(engine::Json{{"type", "event"}, {"name", name}, {"args", std::move(args)}}.dump());
}

void FakePage::Touch(std::int32_t identifier, TouchPhase phase, std::int32_t x, std::int32_t y)
{
    if (link_) {
        // The link reads a touch by position, so Touch(7, phase, 10, 20) must go out as one inner
        // array [7, phase, 10, 20].
        link_->Receive(engine::Json{{"type", "touch"},
                                    {"touches", engine::Json::array({engine::Json::array(
                                                    {identifier, static_cast<std::int32_t>(phase), x, y})})}}
                           .dump());
    }
}

void FakePage::Keyboard(bool visible, const KeyboardArea& area)
{
    if (link_) {
        link_->Receive(engine::Json{{"type", "keyboard"},
                                    {"visible", visible},
                                    {"area", {area.x, area.y, area.width, area.height}}}
                           .dump());
    }
}

std::int64_t FakePage::Navigate(const std::string& url)
{
    std::int64_t id;
    {
        std::lock_guard lock(mutex_);
        // Calls and navigations draw on the same counter, so no id is shared between the two.
        id = nextId_++;
    }
    if (link_) link_->Receive(engine::Json{{"type", "navigate"}, {"id", id}, {"url", url}}.dump());
    return id;
}

std::optional<bool> FakePage::NavigationAnswer(std::int64_t id) const
{
    std::lock_guard lock(mutex_);
    for (const auto& m : messages_) {
        // An answer without "allow" counts as a refusal; nullopt means that none has come yet.
        if (m.value("type", std::string()) == "navigateAnswer" && m["id"] == id) return m.value("allow", false);
    }
    return std::nullopt;
}

std::vector<FakePage::ScriptEvent> FakePage::Events() const
{
    std::lock_guard lock(mutex_);
    return events_;
}

std::vector<FakePage::ScriptEvent> FakePage::EventsNamed(const std::string& name) const
{
    std::lock_guard lock(mutex_);
    std::vector<ScriptEvent> out;
    for (const auto& e : events_) {
        if (e.name == name) out.push_back(e);
    }
    return out;
}

void FakePage::ClearEvents()
{
    std::lock_guard lock(mutex_);
    events_.clear();
}

std::vector<engine::Json> FakePage::Messages() const
{
    std::lock_guard lock(mutex_);
    return messages_;
}

std::future<ResourceAnswer> FakePage::RequestResource(const std::string& url)
{
    // std::function needs a copyable callable and a promise can only be moved, hence the shared
    // pointer.
    auto promise = std::make_shared<std::promise<ResourceAnswer>>();
    auto result = promise->get_future();
    // The future is kept because one from std::async blocks in its destructor; dropping it here
    // would make the request synchronous.
    workers_.push_back(std::async(std::launch::async, [this, url, promise] {
        auto response = std::make_shared<ResourceResponse>(
            url, [promise](ResourceAnswer answer) { promise->set_value(std::move(answer)); });
        kit_.RequestResource(response);
    }));
    return result;
}

std::optional<ResourceAnswer> FakePage::Fetch(const std::string& url, std::chrono::milliseconds timeout)
{
    auto future = RequestResource(url);
    const auto until = std::chrono::steady_clock::now() + timeout;
    // Readiness is tested before the clock, so an answer that is already there is returned even
    // past the deadline. On time-out the worker stays in workers_, where the destructor waits for
    // it.
    while (future.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) {
        if (std::chrono::steady_clock::now() > until) return std::nullopt;
        kit_.Update();
    }
    return future.get();
}

void FakePage::Die()
{
    // link_ stays set, so later sends reach the closed link, which drops them.
    if (link_) link_->Closed();
}

void FakePage::Hang(bool hung)
{
    std::lock_guard lock(mutex_);
    hung_ = hung;
}

bool FakePage::ClosedByProgram() const
{
    std::lock_guard lock(mutex_);
    return closedByProgram_;
}

} // namespace viewkit
