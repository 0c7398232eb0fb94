/*
 * Carries one platform request from sending to its end. The sending constructor sets the headers
 * and sends. Polling keepWaiting then notices the end and runs OnCompleted once, which logs, calls
 * the shared response handlers, reports a 401 and fires the completion callback. The readers build
 * on each other: Text feeds Json, which keeps its parse, and the success, error code and error
 * table are read from that. The response handlers and cached texts are static, shared by all
 * requests.
 */
#include "avatarclient/web/DovinaServiceRequest.h"

#include "avatarclient/requests/DovinaRoutineRunner.h"
#include "avatarclient/web/DovinaService.h"
#include "engine/HttpRequest.h"
#include "engine/JsonParse.h"
#include "engine/Log.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace qv {

namespace {

// Built on first use, so a handler can be registered even while other statics are still being
// initialized.
std::vector<DovinaServiceRequest::ResponseHandler>& Handlers() {
    static std::vector<DovinaServiceRequest::ResponseHandler> handlers;
    return handlers;
}

// The path of an address, for log lines.
std::string PathOf(const std::string& url) {
    const auto scheme = url.find("://");
    const auto start = url.find('/', scheme == std::string::npos ? 0 : scheme + 3);
    if (start == std::string::npos) return "/";
    const auto end = url.find('?', start);
    return url.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

} // namespace

DovinaServiceRequest::DovinaServiceRequest() = default;

DovinaServiceRequest::DovinaServiceRequest(std::unique_ptr<engine::HttpRequest> request,
                                           std::unique_ptr<CacheableTextDownloadHandler> handler)
    : request_(std::move(request)), handler_(std::move(handler)) {
    if (!request_) throw std::invalid_argument("a platform request needs a web request");
    if (!DovinaService::UserAgent().empty()) request_->SetHeader("User-Agent", DovinaService::UserAgent());
    request_->SetHeader("Expect", "");
    // Last, because headers have to be in place before the request goes out.
    SendRequest();
}

// For derived classes that must finish their own setup first; they have to call SendRequest
// themselves.
DovinaServiceRequest::DovinaServiceRequest(std::unique_ptr<engine::HttpRequest> request, Unsent) : request_(std::move(request)) {
    if (!request_) throw std::invalid_argument("a platform request needs a web request");
    if (!DovinaService::UserAgent().empty()) request_->SetHeader("User-Agent", DovinaService::UserAgent());
    request_->SetHeader("Expect", "");
}

// The watcher holds a bare pointer to this object but shares ownership of the flag, so it can
// still read the flag after the request is gone.
DovinaServiceRequest::~DovinaServiceRequest() { *alive_ = false; }

void DovinaServiceRequest::SendRequest() {
    if (request_) request_->Send();
}

void DovinaServiceRequest::WhenCompleted(std::function<void()> callback) {
    whenCompleted_ = std::move(callback);
    if (completed_) return;
    // The watcher polls keepWaiting like an owner would; whichever polls first after the end runs
    // OnCompleted.
    DovinaRoutineRunner::Start(WatchCompletion(this, alive_));
}

// The flag is tested before the pointer is used on every resume, since the owner may have
// destroyed the request between two frames.
engine::Routine DovinaServiceRequest::WatchCompletion(DovinaServiceRequest* request, std::shared_ptr<bool> alive) {
    // The web request has its own time-out, so this ends.
    while (*alive && request->keepWaiting()) co_await engine::NextFrame{};
}

// A missing member leaves the default false; a non-object or a non-boolean member throws, which
// GetValue turns into no value.
void from_json(const engine::Json& json, DovinaServiceRequest::SimpleModel& model) {
    if (!json.is_object()) throw engine::Json::type_error::create(302, "a simple model is read from an object", &json);
    if (auto it = json.find("isSuccess"); it != json.end()) model.isSuccess = it->get<bool>();
}

std::unique_ptr<DovinaServiceRequest> DovinaServiceRequest::Failed(std::string url, std::string error) {
    auto request = std::make_unique<DovinaServiceRequest>();
    request->failedUrl_ = std::move(url);
    request->failure_ = std::move(error);
    engine::Log::Warning("[NetworkError] " + PathOf(request->failedUrl_) + "(0)\n" + request->failure_);
    // Set directly, so OnCompleted never runs for such a request: no response handler hears of it,
    // and the warning above is its only log line.
    request->completed_ = true;
    return request;
}

bool DovinaServiceRequest::keepWaiting() {
    if (request_ && !request_->IsDone()) return true;
    if (!completed_) {
        // Set before the call, so a handler that polls this request again does not complete it a
        // second time.
        completed_ = true;
        OnCompleted();
    }
    return false;
}

void DovinaServiceRequest::OnCompleted() {
    if (!request_) return;
    const std::string path = PathOf(request_->Url());
    const std::string status = std::to_string(request_->StatusCode());
    if (debugMode) {
        if (IsResultSuccess()) {
            engine::Log::Info("[RECV:" + Method() + "] " + path + "(" + status + ")\n" + Text());
        } else {
            engine::Log::Warning("[RECV:" + Method() + "] " + path + "(" + status + ")\n" + Text() + "\nError:" + ErrorMessage());
        }
    }
    if (!ErrorMessage().empty()) engine::Log::Warning("[NetworkError] " + path + "(" + status + ")\n" + ErrorMessage());
    // A handler must not register or clear handlers from in here, as that would change the vector
    // being looped over.
    for (const auto& handler : Handlers()) handler(*this);
    if (request_->StatusCode() == 401) DovinaService::InvokeNotAuthorized(*this);
    // The callback is moved to a local first, so it runs at most once and may destroy this
    // request: nothing here touches a member afterwards.
    if (auto callback = std::exchange(whenCompleted_, {})) callback();
}

bool DovinaServiceRequest::IsResultSuccess() {
    // Any other status fails before the JSON is looked at, 201 and 304 included.
    if (!request_ || !request_->IsDone() || request_->StatusCode() != 200) return false;
    return AnswerSaysSuccess(Json());
}

bool DovinaServiceRequest::AnswerSaysSuccess(const engine::Json& answer) {
    // Walked with a stack of our own: the answer's nesting is bounded by its parse, not by ours.
    std::vector<const engine::Json*> pending{&answer};
    // For {"data":[{"isSuccess":true}]} the root pushes the array, the array pushes its object,
    // and that object's member ends the search. A false "isSuccess" does not end it; a discarded
    // or scalar answer has nothing to walk and gives false.
    while (!pending.empty()) {
        const engine::Json* value = pending.back();
        pending.pop_back();
        if (value->is_object()) {
            for (auto it = value->begin(); it != value->end(); ++it) {
                if (it.key() == "isSuccess" && it.value().is_boolean() && it.value().get<bool>()) return true;
                if (it.value().is_structured()) pending.push_back(&it.value());
            }
        } else if (value->is_array()) {
            for (const auto& item : *value) {
                if (item.is_structured()) pending.push_back(&item);
            }
        }
    }
    return false;
}

std::string DovinaServiceRequest::ErrorCode() {
    const auto& json = Json();
    if (json.is_object()) {
        auto it = json.find("errorCode");
        if (it != json.end() && it->is_string()) return it->get<std::string>();
    }
    return {};
}

std::map<std::string, long long> DovinaServiceRequest::error() {
    std::map<std::string, long long> table;
    const auto& json = Json();
    if (!json.is_object()) return table;
    auto it = json.find("error");
    if (it == json.end() || !it->is_object()) return table;
    // A number no 64-bit integer holds is refused, not converted.
    constexpr double kBelow = -9223372036854775808.0;  // -2^63, exact
    for (const auto& [name, value] : it->items()) {
        // Tested first because is_number_integer is also true for unsigned values.
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            if (number <= static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) table[name] = static_cast<long long>(number);
        } else if (value.is_number_integer()) {
            table[name] = value.get<long long>();
        } else if (value.is_number_float()) {
            const double number = value.get<double>();
            // The upper bound is strict: 2^63 is a valid double but one past the largest long
            // long, and converting it would be undefined. Fractions are cut, so 12.9 becomes 12.
            if (std::isfinite(number) && number >= kBelow && number < -kBelow) table[name] = static_cast<long long>(number);
        } else if (value.is_string()) {
            try {
                // Leading digits are enough, so "12abc" gives 12; text without a number or out of
                // range throws and its name is left out.
                table[name] = std::stoll(value.get<std::string>());
            } catch (const std::exception&) {
            }
        }
    }
    return table;
}

bool DovinaServiceRequest::isNetworkError() const { return request_ && request_->IsTransportError(); }

std::string DovinaServiceRequest::ErrorMessage() const {
    if (!request_) return failure_;
    return request_->IsDone() ? request_->Error() : std::string();
}

std::string DovinaServiceRequest::Text() {
    if (!request_ || !request_->IsDone()) return {};
    if (handler_) return handler_->GetText(*request_).value_or("");
    return request_->Body();
}

const engine::Json& DovinaServiceRequest::Json() {
    // Nothing is kept until the answer is there, so an early call gets the shared null value and a
    // later one still parses.
    if (!json_ && HasAnswer()) {
        const std::string text = Text();
        // Too large a text becomes a discarded value, which GetValue reports as none.
        json_ = text.size() > kMaxAnswerBytes ? engine::Json(engine::Json::value_t::discarded) : engine::ParseJson(text, false);
    }
    static const engine::Json none;
    return json_ ? *json_ : none;
}

bool DovinaServiceRequest::HasAnswer() const { return !request_ || request_->IsDone(); }

bool DovinaServiceRequest::isCached() const { return handler_ && request_ && request_->IsDone() && request_->StatusCode() == 304; }

long DovinaServiceRequest::StatusCode() const { return request_ && request_->IsDone() ? request_->StatusCode() : 0; }

std::string DovinaServiceRequest::Url() const { return request_ ? request_->Url() : failedUrl_; }

void DovinaServiceRequest::RegisterResponseHandler(ResponseHandler handler) {
    // An empty function is dropped, since calling it in OnCompleted would throw.
    if (handler) Handlers().push_back(std::move(handler));
}

void DovinaServiceRequest::ClearResponseHandlers() { Handlers().clear(); }

std::unordered_map<std::string, std::string>& DovinaServiceRequest::caches() {
    static std::unordered_map<std::string, std::string> table;
    return table;
}

bool DovinaServiceRequest::ClearCache(const std::string& cacheKey) { return !cacheKey.empty() && caches().erase(cacheKey) > 0; }

} // namespace qv
