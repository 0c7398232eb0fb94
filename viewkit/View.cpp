#include "viewkit/View.h"

#include "viewkit/PageConnection.h"
#include "viewkit/ViewKit.h"

namespace viewkit {

View::View(ViewKit& kit, std::uint64_t id, ViewSettings settings, ViewListener& listener)
    : kit_(kit), id_(id), settings_(std::move(settings)), listener_(&listener)
{
}

View::~View() { kit_.Detach(*this); }

std::string View::Url() const { return kit_.BrowserAddress(settings_.page, id_); }

void View::BindRawCall(const std::string& name, RawCall call) { calls_[name] = std::move(call); }

bool View::UnbindCall(const std::string& name) { return calls_.erase(name) != 0; }

HandlerId View::AddEventHandler(const std::string& name, PageEventHandler handler)
{
    const HandlerId id = nextHandler_++;
    eventHandlers_.emplace(name, std::make_pair(id, std::move(handler)));
    return id;
}

bool View::RemoveEventHandler(HandlerId id)
{
    for (auto it = eventHandlers_.begin(); it != eventHandlers_.end(); ++it) {
        if (it->second.first == id) {
            eventHandlers_.erase(it);
            return true;
        }
    }
    return false;
}

void View::TriggerEvent(const std::string& name, const std::vector<EventArg>& arguments)
{
    engine::Json args = engine::Json::array();
    for (const auto& a : arguments) {
        std::visit([&](const auto& v) { args.push_back(v); }, a);
    }
    Send({{"type", "event"}, {"name", name}, {"args", std::move(args)}});
}

void View::TriggerEvent(const std::string& name) { TriggerEvent(name, std::vector<EventArg>{}); }

void View::TriggerEvent(const std::string& name, std::nullptr_t) { TriggerEvent(name, std::vector<EventArg>{nullptr}); }

void View::TriggerEvent(const std::string& name, std::string_view argument)
{
    TriggerEvent(name, std::vector<EventArg>{std::string(argument)});
}

void View::TriggerEvent(const std::string& name, std::int64_t argument)
{
    TriggerEvent(name, std::vector<EventArg>{argument});
}

void View::TriggerEvent(const std::string& name, std::string_view argument1, std::string_view argument2)
{
    TriggerEvent(name, std::vector<EventArg>{std::string(argument1), std::string(argument2)});
}

void View::ExecuteScript(const std::string& code) { Send({{"type", "script"}, {"code", code}}); }

void View::LoadPage(const std::string& page)
{
    settings_.page = page;
    Send({{"type", "load"}, {"url", Url()}});
}

void View::Reload(bool ignoreCache) { Send({{"type", "reload"}, {"ignoreCache", ignoreCache}}); }

void View::GoBack() { Send({{"type", "history"}, {"delta", -1}}); }

void View::GoForward() { Send({{"type", "history"}, {"delta", 1}}); }

void View::Resize(int width, int height)
{
    settings_.width = width;
    settings_.height = height;
    listener_->SetSize(width, height);
    Send(SettingsMessage());
    kit_.SyncChild(*this, true);
}

void View::Move(int x, int y)
{
    settings_.x = x;
    settings_.y = y;
    Send(SettingsMessage());
    kit_.SyncChild(*this, true);
}

void View::SetInputState(InputState state)
{
    settings_.inputState = state;
    Send(SettingsMessage());
}

void View::SetShow(bool show)
{
    settings_.show = show;
    Send(SettingsMessage());
    kit_.SyncChild(*this, true);
}

void View::SetInterceptNavigation(bool intercept)
{
    interceptNavigation_ = intercept;
    Send(SettingsMessage());
}

bool View::IsPageConnected() const { return link_ && !link_->IsClosed(); }

bool View::IsAlive() const
{
    if (!IsPageConnected()) {
        return false;
    }
    const std::int64_t since = link_->PingOutstandingSince();
    return since == 0 || kit_.NowMs() - since <= kit_.options_.aliveTimeout.count();
}

void View::Send(const engine::Json& message)
{
    if (IsPageConnected()) {
        // Texts from files may hold bytes that are not UTF-8: they go as U+FFFD, not as an exception.
        link_->Connection().Send(message.dump(-1, ' ', false, engine::Json::error_handler_t::replace));
    }
}

engine::Json View::SettingsMessage() const
{
    return {{"type", "settings"},
            {"view", id_},
            {"width", settings_.width},
            {"height", settings_.height},
            {"x", settings_.x},
            {"y", settings_.y},
            {"show", settings_.show},
            {"transparent", settings_.isTransparent},
            {"clickThrough", settings_.supportClickThrough},
            {"inputState", static_cast<int>(settings_.inputState)},
            {"interceptNavigation", interceptNavigation_}};
}

} // namespace viewkit
