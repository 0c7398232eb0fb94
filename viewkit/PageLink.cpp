/*
 * Judges each text a page sends and passes it on. Receive parses and checks it, demands the token
 * while the link is not yet authenticated, answers misfits through Refuse, and then either deals
 * with the message on the calling thread (pong, frameShown, touch) or pushes it to the inbox.
 * Closed pushes a null message to mark the end. The link has to be owned by a shared_ptr, since
 * Receive and Closed call shared_from_this.
 */
#include "viewkit/Inbox.h"
#include "viewkit/JsonNumber.h"
#include "viewkit/LogText.h"
#include "viewkit/PageConnection.h"
#include "viewkit/PageMessage.h"
#include "viewkit/RequestGuard.h"
#include "viewkit/ViewKit.h"

#include "engine/Log.h"

namespace viewkit {

namespace {
// A page that sends nothing but misfits must not fill the log.
constexpr int kRefusalsLogged = 20;
} // namespace

PageLink::PageLink(std::shared_ptr<detail::Inbox> inbox, std::shared_ptr<PageConnection> connection, std::uint64_t serial,
                   std::string token)
    : inbox_(std::move(inbox)), connection_(std::move(connection)), serial_(serial), token_(std::move(token))
{
}

void PageLink::Refuse(const engine::Json* message, const std::string& why, std::optional<std::int64_t> brokenCallId)
{
    // fetch_add returns the old count: 0 to 19 are logged in full, 20 logs the closing notice, and
    // later ones stay silent. The page is answered in each case.
    const int logged = refusalsLogged_.fetch_add(1);
    if (logged < kRefusalsLogged) {
        std::string what = "viewkit: refused a page message: " + why;
        if (message && message->is_object() && message->contains("name") && (*message)["name"].is_string()) {
            what += " (" + LogText((*message)["name"].get_ref<const std::string&>(), 200) + ")";
        }
        engine::Log::Warning(what);
    } else if (logged == kRefusalsLogged) {
        engine::Log::Warning("viewkit: this page keeps sending refused messages; no more are logged");
    }
    engine::Json answer;
    if (const auto id = message ? PageMessage::CallId(*message) : brokenCallId) {
        answer = {{"type", "result"}, {"id", *id}, {"error", "refused: " + why}};
    } else {
        answer = {{"type", "error"}, {"message", "refused: " + why}};
    }
    // The replace handler keeps dump from throwing on bytes that are not UTF-8.
    connection_->Send(answer.dump(-1, ' ', false, engine::Json::error_handler_t::replace));
}

void PageLink::Receive(const std::string& text)
{
    if (closed_.load()) {
        return;
    }
    // Any word from the page shows it still runs.
    pingOutstanding_.store(0);
    std::string error;
    std::optional<engine::Json> parsed = PageMessage::Parse(text, error);
    if (parsed && error.empty()) {
        error = PageMessage::Check(*parsed);
        if (!error.empty() && parsed->is_object() && parsed->contains("type") && (*parsed)["type"].is_string()) {
            // The type is text from the page, which is why the error goes through LogText before
            // it reaches Refuse.
            error = (*parsed)["type"].get<std::string>() + ": " + error;
        }
    }
    if (!authenticated_.load()) {
        const bool hello = parsed && error.empty() && (*parsed)["type"] == "hello";
        // The order of the tests matters: the token is not read unless the message passed Check
        // and is a hello.
        if (!hello || !TokenEquals((*parsed)["token"].get_ref<const std::string&>(), token_)) {
            engine::Log::Warning("viewkit: closed a page connection that did not open with the access token");
            connection_->Send(engine::Json{{"type", "error"}, {"message", "the first message must be hello with the access token"}}.dump());
            connection_->Close();
            Closed();
            return;
        }
        authenticated_.store(true);
        connection_->Authenticated();
    }
    if (!error.empty() || !parsed) {
        Refuse(parsed ? &*parsed : nullptr, LogText(error, 200), parsed ? std::nullopt : PageMessage::CallIdOfBroken(text));
        return;
    }
    engine::Json& message = *parsed;
    // This refers into message, so it must not be read after the move into the inbox.
    const std::string& type = message["type"].get_ref<const std::string&>();
    if (type == "pong") {
        return;
    }
    if (type == "hello") {
        message.erase("token"); // the secret goes no further
    }
    if (type == "frameShown") {
        ViewKit::FrameShown(serial_);
        return;
    }
    if (type == "touch") {
        for (const auto& t : message["touches"]) {
            TouchRecord r;
            // The results are dereferenced untested, so PageMessage::Check must already have
            // turned away values outside int32.
            r.identifier = *IntegerOf<std::int32_t>(t[0]);
            r.phase = *IntegerOf<std::int32_t>(t[1]);
            r.coordX = *IntegerOf<std::int32_t>(t[2]);
            r.coordY = *IntegerOf<std::int32_t>(t[3]);
            ViewKit::DeliverTouch(r);
        }
        return;
    }
    inbox_->Push(shared_from_this(), std::move(message));
}

void PageLink::Closed()
{
    // The exchange lets the first caller through, so the inbox gets one null item however often
    // this runs, be it from the transport or from Receive.
    if (closed_.exchange(true)) {
        return;
    }
    inbox_->Push(shared_from_this(), nullptr);
}

void PageLink::NotePingSent(std::int64_t nowMs)
{
    std::int64_t expected = 0;
    // Stores the time only when no ping is outstanding: pings at 1000 and 3000 leave 1000, the
    // start of the silence, until Receive sets 0 again.
    pingOutstanding_.compare_exchange_strong(expected, nowMs);
}

} // namespace viewkit
