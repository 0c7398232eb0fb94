/*
 * Resolves a content id to an asset id, then lets a child loader or request fetch the asset.
 * Answers sit in one process-wide table. LoadSync works from that table alone and completes only
 * if a child loader for the known id is complete at once. LoadAsync looks in the same table first,
 * otherwise asks the server, checks the id and address it gets, stores the answer and waits for a
 * child request, whose result or error it passes on.
 */
#include "avatarclient/requests/DovinaAssetRequestContentLoader.h"

#include "avatarclient/web/DovinaService.h"
#include "engine/HttpRequest.h"
#include "engine/Json.h"
#include "engine/Log.h"

#include <chrono>
#include <unordered_map>

namespace qv {
namespace {

using Clock = std::chrono::steady_clock;

// One stored answer. An empty assetId means the content has no asset; expires counts only when
// notFound is set.
struct Remembered {
    std::string assetId;
    bool notFound = false;
    Clock::time_point expires{};
};

std::unordered_map<std::string, Remembered>& ResourceIdCache() {
    static std::unordered_map<std::string, Remembered> cache;
    return cache;
}

double& Lifetime() {
    static double seconds = 300.0;
    return seconds;
}

bool IsWebAddress(const std::string& url) {
    auto lower = url.substr(0, 8);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower.starts_with("http://") || lower.starts_with("https://");
}

std::string Shortened(const std::string& text) { return text.size() > 512 ? text.substr(0, 512) + "..." : text; }

} // namespace

DovinaEngineWebRequestPool& DovinaAssetRequestContentLoader::EngineWebRequestPool() {
    static DovinaEngineWebRequestPool pool;
    return pool;
}

double DovinaAssetRequestContentLoader::NotFoundLifetime() { return Lifetime(); }

void DovinaAssetRequestContentLoader::SetNotFoundLifetime(double seconds) { Lifetime() = seconds; }

void DovinaAssetRequestContentLoader::ForgetAll() { ResourceIdCache().clear(); }

bool DovinaAssetRequestContentLoader::IsPlainAssetId(const std::string& id) {
    // The id is later joined with "#" into a path, so separators such as "/" and "#" must not
    // pass: "a-1.b" is accepted, "a/b" is not.
    if (id.empty() || id.size() > 128 || id == "." || id == "..") return false;
    for (unsigned char c : id) {
        if (!std::isalnum(c) && c != '.' && c != '_' && c != '-') return false;
    }
    return true;
}

std::optional<std::string> DovinaAssetRequestContentLoader::RememberedAssetId(const std::string& contentId) {
    auto& cache = ResourceIdCache();
    auto it = cache.find(contentId);
    if (it == cache.end()) return std::nullopt;
    // An expired entry is removed and reads as unknown, so the server is asked again. With a
    // lifetime of 0 that holds from the next lookup on.
    if (it->second.notFound && Clock::now() >= it->second.expires) {
        cache.erase(it);
        return std::nullopt;
    }
    return it->second.assetId;
}

void DovinaAssetRequestContentLoader::LoadSync() {
    const auto assetId = RememberedAssetId(assetPath.Path().value_or(""));
    auto request = request_.lock();
    // With an unknown id, a content without an asset, or the owning request gone, the loader stays
    // incomplete and the outcome is left to LoadAsync.
    if (!assetId || assetId->empty() || !request) return;
    auto child = request->CreateLoader(DovinaAssetPath(*assetId + "#"), assetType);
    // A child that is not complete yet is dropped; LoadAsync then starts its own from the
    // remembered id.
    if (child->IsCompleted) {
        result = child->result;
        Exception = child->Exception;
        IsCompleted = true;
    }
}

engine::Routine DovinaAssetRequestContentLoader::LoadAsync(ObserverPtr observer) {
    const std::string contentId = assetPath.Path().value_or("");
    std::shared_ptr<DovinaAssetRequest> child;
    std::string assetId;
    if (auto remembered = RememberedAssetId(contentId)) {
        assetId = *remembered;
    } else {
        const std::string address = DovinaService::GetAssetInfoURL(contentId);
        if (address.empty()) {
            observer->Error(DovinaService::kNotConfigured);
            co_return;
        }
        std::shared_ptr<engine::HttpRequest> header = engine::HttpRequest::Get(address);
        header->SetTimeout(WebRequestTimeout());
        header->SetMaxBodyBytes(64 * 1024);
        std::function<bool()> cancelled = [observer] { return observer->cancelled; };
        engine::Routine send = EngineWebRequestPool().SendWebRequest(header, cancelled);
        co_await send;
        if (observer->cancelled) co_return;
        if (!header->Succeeded()) {
            if (header->StatusCode() == 404) {
                const auto lifetime = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(Lifetime()));
                // This load still ends with the server's error; until the entry expires, later
                // ones find the empty id and complete with a null result instead.
                ResourceIdCache()[contentId] = {"", true, Clock::now() + lifetime};
            }
            observer->Error(header->Error());
            co_return;
        }
        assetId = header->ResponseHeader("X-Asset-Id");
        std::string url = header->ResponseHeader("X-Asset-Url");
        // The headers come first and the JSON body fills only what they left empty; a body that
        // cannot be parsed is logged and the load goes on.
        if (assetId.empty() || url.empty()) {
            try {
                const auto json = engine::Json::parse(header->Body());
                auto member = [&json](const char* name) {
                    return json.is_object() && json.contains(name) && json[name].is_string() ? json[name].get<std::string>() : std::string();
                };
                if (assetId.empty()) assetId = member("id");
                if (url.empty()) url = member("url");
            } catch (const std::exception&) {
                engine::Log::Warning("failed to parse content info json: " + Shortened(header->Body()));
            }
        }
        if (!assetId.empty() && !IsPlainAssetId(assetId)) {
            observer->Error("the asset server gave an invalid asset id for " + contentId);
            co_return;
        }
        if (!url.empty() && !IsWebAddress(url)) {
            engine::Log::Warning("refused asset address (not http or https): " + Shortened(url));
            url.clear();
        }
        // Stored only after the id check, so the ids in the table are either plain or empty.
        ResourceIdCache()[contentId] = {assetId, false, {}};
        if (url.empty()) {
            engine::Log::Warning("cannot load content: " + contentId);
        } else {
            child = DovinaAssetRequest::Create(DovinaAssetPath(url + (DovinaAssetRequest::IsAssetBundle(assetType) ? "#" : "")), assetType,
                                               assetId);
        }
    }
    if (assetId.empty()) {
        observer->Next(nullptr);
        observer->Completed();
        co_return;
    }
    // Reached with a remembered id, or when the server gave an id but no usable address: "a1" is
    // then loaded as "a1#".
    if (!child) child = DovinaAssetRequest::Create(DovinaAssetPath(assetId + "#"), assetType);
    while (child->keepWaiting()) {
        // Tested before each wait for a frame, so a cancel ends the polling without a report.
        if (observer->cancelled) co_return;
        co_await engine::NextFrame{};
    }
    if (child->exception()) {
        observer->Error(*child->exception());
        co_return;
    }
    observer->Next(child->GetResult());
    observer->Completed();
}

} // namespace qv
