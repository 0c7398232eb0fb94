#include "viewkit/Inbox.h"
#include "viewkit/PageConnection.h"
#include "viewkit/ViewKit.h"

#include "engine/Log.h"

namespace viewkit {

PageLink::PageLink(std::shared_ptr<detail::Inbox> inbox, std::shared_ptr<PageConnection> connection, std::uint64_t serial)
    : inbox_(std::move(inbox)), connection_(std::move(connection)), serial_(serial)
{
}

void PageLink::Receive(const std::string& text)
{
    if (closed_.load()) {
        return;
    }
    // Any word from the page shows it still runs.
    pingOutstanding_.store(0);
    engine::Json message = engine::Json::parse(text, nullptr, false);
    if (!message.is_object() || !message.contains("type") || !message["type"].is_string()) {
        engine::Log::Warning("viewkit: dropped a malformed page message");
        return;
    }
    const std::string type = message["type"].get<std::string>();
    if (type == "pong") {
        return;
    }
    if (type == "touch") {
        const auto& touches = message["touches"];
        if (!touches.is_array()) {
            return;
        }
        for (const auto& t : touches) {
            if (!t.is_array() || t.size() != 4) {
                continue;
            }
            TouchRecord r;
            std::int32_t* fields[] = {&r.identifier, &r.phase, &r.coordX, &r.coordY};
            bool ok = true;
            for (std::size_t i = 0; i < 4; ++i) {
                if (!t[i].is_number_integer() || !std::in_range<std::int32_t>(t[i].get<std::int64_t>())) {
                    ok = false;
                    break;
                }
                *fields[i] = static_cast<std::int32_t>(t[i].get<std::int64_t>());
            }
            if (ok && r.phase >= 0 && r.phase <= 4) {
                ViewKit::DeliverTouch(r);
            }
        }
        return;
    }
    inbox_->Push(shared_from_this(), std::move(message));
}

void PageLink::Closed()
{
    if (closed_.exchange(true)) {
        return;
    }
    inbox_->Push(shared_from_this(), nullptr);
}

void PageLink::NotePingSent(std::int64_t nowMs)
{
    std::int64_t expected = 0;
    pingOutstanding_.compare_exchange_strong(expected, nowMs);
}

} // namespace viewkit
