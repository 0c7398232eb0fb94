#include "avatarclient/DovinaServiceRequest.h"

#include "avatarclient/DovinaService.h"
#include "engine/HttpRequest.h"
#include "engine/Log.h"

#include <regex>
#include <vector>

namespace qv {

namespace {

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
    request_->Send();
}

DovinaServiceRequest::~DovinaServiceRequest() = default;

std::unique_ptr<DovinaServiceRequest> DovinaServiceRequest::Failed(std::string url, std::string error) {
    auto request = std::make_unique<DovinaServiceRequest>();
    request->failedUrl_ = std::move(url);
    request->failure_ = std::move(error);
    engine::Log::Warning("[NetworkError] " + PathOf(request->failedUrl_) + "(0)\n" + request->failure_);
    request->completed_ = true;
    return request;
}

bool DovinaServiceRequest::keepWaiting() {
    if (request_ && !request_->IsDone()) return true;
    if (!completed_) {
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
    for (const auto& handler : Handlers()) handler(*this);
    if (request_->StatusCode() == 401) DovinaService::InvokeNotAuthorized(*this);
}

bool DovinaServiceRequest::IsResultSuccess() {
    static const std::regex pattern("\"isSuccess\"\\s*:\\s*true");
    if (!request_ || !request_->IsDone() || request_->StatusCode() != 200) return false;
    const std::string text = Text();
    return !text.empty() && std::regex_search(text, pattern);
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
    for (const auto& [name, value] : it->items()) {
        if (value.is_number_integer()) {
            table[name] = value.get<long long>();
        } else if (value.is_number_float()) {
            table[name] = static_cast<long long>(value.get<double>());
        } else if (value.is_string()) {
            try {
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
    if (!json_ && (!request_ || request_->IsDone())) json_ = engine::Json::parse(Text(), nullptr, false);
    static const engine::Json none;
    return json_ ? *json_ : none;
}

bool DovinaServiceRequest::isCached() const { return handler_ && request_ && request_->IsDone() && request_->StatusCode() == 304; }

long DovinaServiceRequest::StatusCode() const { return request_ && request_->IsDone() ? request_->StatusCode() : 0; }

std::string DovinaServiceRequest::Url() const { return request_ ? request_->Url() : failedUrl_; }

void DovinaServiceRequest::RegisterResponseHandler(ResponseHandler handler) {
    if (handler) Handlers().push_back(std::move(handler));
}

void DovinaServiceRequest::ClearResponseHandlers() { Handlers().clear(); }

std::unordered_map<std::string, std::string>& DovinaServiceRequest::caches() {
    static std::unordered_map<std::string, std::string> table;
    return table;
}

bool DovinaServiceRequest::ClearCache(const std::string& cacheKey) { return !cacheKey.empty() && caches().erase(cacheKey) > 0; }

} // namespace qv
