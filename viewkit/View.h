#pragma once
// A page view of the kit, its listener and the page-callable names bound on it.
#include "engine/Json.h"
#include "viewkit/Event.h"
#include "viewkit/JsonNumber.h"
#include "viewkit/Types.h"

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace viewkit {

class ViewKit;
class PageLink;
class ViewListener;

// Thrown inside a bound call when the page's arguments do not fit; the page's call is rejected.
class CallError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The answer to one navigation request: the first Allow or Deny counts; unanswered means allowed.
class NavigationResponse {
public:
    void Allow() { Answer(true); }
    void Deny() { Answer(false); }
    bool IsAnswered() const { return answer_.has_value(); }
    bool IsAllowed() const { return answer_.value_or(true); }

private:
    void Answer(bool allow)
    {
        if (!answer_) {
            answer_ = allow;
        }
    }
    std::optional<bool> answer_;
};

namespace detail {

template <class T>
inline constexpr bool kArgType = std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                                 std::is_integral_v<T> || std::is_floating_point_v<T>;

template <class T>
inline constexpr bool kResultType = std::is_void_v<T> || std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                                    std::is_integral_v<T>;

template <class T>
T FromArg(const engine::Json& args, std::size_t index)
{
    const engine::Json& a = args[index];
    const auto fail = [&](const char* kind) {
        throw CallError("argument " + std::to_string(index + 1) + " must be " + kind);
    };
    if constexpr (std::is_same_v<T, std::string>) {
        if (!a.is_string()) fail("a text");
        return a.get<std::string>();
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!a.is_boolean()) fail("a boolean");
        return a.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        // Range-checked before any conversion: 1e300 or -1 for an unsigned never reach a cast.
        if (!a.is_number() || (a.is_number_float() && std::trunc(a.get<double>()) != a.get<double>())) fail("an integer");
        const std::optional<T> v = IntegerOf<T>(a);
        if (!v) fail("an integer in range");
        return *v;
    } else {
        if (!a.is_number()) fail("a number");
        const std::optional<T> v = FloatOf<T>(a);
        if (!v) fail("a number in range");
        return *v;
    }
    return T{};
}

template <class R, class... A, std::size_t... I>
engine::Json Invoke(const std::function<R(A...)>& fn, const engine::Json& args, std::index_sequence<I...>)
{
    if constexpr (std::is_void_v<R>) {
        fn(FromArg<std::decay_t<A>>(args, I)...);
        return nullptr;
    } else {
        return engine::Json(fn(FromArg<std::decay_t<A>>(args, I)...));
    }
}

} // namespace detail

class View {
public:
    using RawCall = std::function<engine::Json(const engine::Json& args)>;
    using PageEventHandler = std::function<void(const std::string& name, const engine::Json& args)>;
    using EventArg = std::variant<std::nullptr_t, std::string, std::int64_t>;

    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    std::uint64_t Id() const { return id_; }
    const ViewSettings& Settings() const { return settings_; }
    // The page address as given ("qvui://...") and as a browser opens it (with the access token).
    const std::string& PageAddress() const { return settings_.page; }
    std::string Url() const;
    ViewListener& Listener() { return *listener_; }

    // Page-callable names. Arguments: up to four of text (std::string), integer, float, boolean;
    // result: none, text, boolean or integer. Binding a name again replaces it. Bindings last
    // until the page's bindings are released (page unloaded or gone).
    template <class R, class... A>
    void BindCall(const std::string& name, std::function<R(A...)> fn)
    {
        static_assert(sizeof...(A) <= 4, "a bound call takes at most four arguments");
        static_assert((detail::kArgType<std::decay_t<A>> && ...), "arguments are text, integer, float or boolean");
        static_assert(detail::kResultType<R>, "results are none, text, boolean or integer");
        BindRawCall(name, [fn = std::move(fn)](const engine::Json& args) -> engine::Json {
            if (!args.is_array() || args.size() != sizeof...(A)) {
                throw CallError("expects " + std::to_string(sizeof...(A)) + " argument(s)");
            }
            return detail::Invoke(fn, args, std::index_sequence_for<A...>{});
        });
    }
    template <class F>
    void BindCall(const std::string& name, F&& fn)
    {
        BindCall(name, std::function(std::forward<F>(fn)));
    }
    void BindRawCall(const std::string& name, RawCall call);
    bool UnbindCall(const std::string& name);
    bool HasCall(const std::string& name) const { return calls_.count(name) != 0; }

    // Events raised by the page (qv.trigger). The name "all" receives every event.
    HandlerId AddEventHandler(const std::string& name, PageEventHandler handler);
    bool RemoveEventHandler(HandlerId id);

    // Script events on the page; dropped while no page is connected.
    void TriggerEvent(const std::string& name);
    void TriggerEvent(const std::string& name, std::nullptr_t);
    void TriggerEvent(const std::string& name, std::string_view argument);
    void TriggerEvent(const std::string& name, std::int64_t argument);
    void TriggerEvent(const std::string& name, std::string_view argument1, std::string_view argument2);
    void TriggerEvent(const std::string& name, const std::vector<EventArg>& arguments);

    void ExecuteScript(const std::string& code);
    void LoadPage(const std::string& page);
    void Reload(bool ignoreCache);
    void GoBack();
    void GoForward();
    void Resize(int width, int height);
    void Move(int x, int y);
    void SetInputState(InputState state);
    void SetShow(bool show);
    void SetInterceptNavigation(bool intercept);
    bool InterceptsNavigation() const { return interceptNavigation_; }

    // A page is connected, and it answered the kit's last ping in time.
    bool IsAlive() const;
    bool IsPageConnected() const;
    bool IsReadyForBindings() const { return readyForBindings_; }

private:
    friend class ViewKit;
    View(ViewKit& kit, std::uint64_t id, ViewSettings settings, ViewListener& listener);

    void Send(const engine::Json& message);
    engine::Json SettingsMessage() const;

    ViewKit& kit_;
    const std::uint64_t id_;
    ViewSettings settings_;
    ViewListener* listener_;
    std::map<std::string, RawCall> calls_;
    std::multimap<std::string, std::pair<HandlerId, PageEventHandler>> eventHandlers_;
    HandlerId nextHandler_ = 1;
    std::shared_ptr<PageLink> link_;
    bool interceptNavigation_ = false;
    bool readyForBindings_ = false;
};

// Created by the application for one view before the kit makes it; owns the view once made.
class ViewListener {
public:
    ViewListener(int width, int height) : width_(width), height_(height) {}
    ~ViewListener() { DestroyView(); }
    ViewListener(const ViewListener&) = delete;
    ViewListener& operator=(const ViewListener&) = delete;

    View* GetView() const { return view_.get(); }
    void DestroyView() { view_.reset(); }
    int Width() const { return width_; }
    int Height() const { return height_; }
    void SetSize(int width, int height)
    {
        width_ = width;
        height_ = height;
    }

    Event<> ViewCreated;
    // (frame id, page address, is main frame)
    Event<std::int64_t, const std::string&, bool> ReadyForBindings;
    Event<std::int64_t, const std::string&, bool> BindingsReleased;
    // (address, response): raised while the view intercepts navigation.
    Event<const std::string&, NavigationResponse&> NavigationRequest;

private:
    friend class ViewKit;
    std::unique_ptr<View> view_;
    int width_;
    int height_;
};

} // namespace viewkit
