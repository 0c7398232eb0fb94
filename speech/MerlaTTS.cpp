/*
 * Builds signed requests to a cloud speech service and turns its voice list into voice infos. One
 * process-wide settings object feeds both addresses, the signature and the timeouts, and it is
 * read anew at each call, so a later Configure affects the next request. An invalid host yields an
 * empty address, which together with an empty secret is the sign to send nothing.
 */
#include "speech/MerlaTTS.h"

#include "engine/Log.h"
#include "engine/JsonParse.h"
#include "speech/MACManager.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace qv {
namespace {

// More voices than the service offers; a longer list is cut here.
constexpr std::size_t kMaxVoices = 1000;

// Filled from the environment at the first call; later changes to the environment are not seen.
MerlaTTS::Settings& Stored() {
    static MerlaTTS::Settings settings = MerlaTTS::FromEnvironment();
    return settings;
}

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// host, host:port, or an IPv6 literal in brackets: nothing that could change the path.
bool ValidHost(const std::string& host) {
    // Slashes, "?", "#" and "@" are refused too, so a configured host cannot add a path, a query
    // or user info to the address.
    if (host.empty() || host.size() > 255) return false;
    return std::all_of(host.begin(), host.end(), [](unsigned char c) {
        return std::isalnum(c) != 0 || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
}

std::string Address(const std::string& host, const char* path) {
    if (!ValidHost(host)) return {};
    return std::string(Stored().https ? "https://" : "http://") + host + path;
}

std::string Text(const engine::Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

MerlaTTS::Settings MerlaTTS::FromEnvironment() {
    Settings settings;
    settings.apiHost = Environment("QV_MERLA_API_HOST");
    settings.listHost = Environment("QV_MERLA_LIST_HOST");
    settings.secret = Environment("QV_MERLA_SECRET");
    // Only the exact text "http" turns https off; unset or misspelt values keep it on.
    settings.https = Environment("QV_MERLA_SCHEME") != "http";
    return settings;
}

void MerlaTTS::Configure(Settings settings) { Stored() = std::move(settings); }
const MerlaTTS::Settings& MerlaTTS::CurrentSettings() { return Stored(); }

std::string MerlaTTS::MERLA_API_URL() { return Address(Stored().apiHost, "/quorvane/merla-voice-quorvane/MakeTTS"); }
std::string MerlaTTS::MERLA_API_LIST_URL() { return Address(Stored().listHost, "/quorvane/merla-voice-quorvane/fonts"); }

MerlaTTS::MerlaTTS(engine::Json voiceMeta, FileHandlePtr fileHandle) : CloudTTS(std::move(voiceMeta), std::move(fileHandle)) {}

std::unique_ptr<engine::HttpRequest> MerlaTTS::GetApiRequest(const std::string& text, const RequestOptions& options) {
    const std::string url = MERLA_API_URL();
    // Callers must expect null when the host or the secret is not usable.
    if (url.empty() || Stored().secret.empty()) return nullptr;
    // The signature covers the address and the time; the form fields, the text among them, are not
    // part of the digest.
    auto request = engine::HttpRequest::PostForm(MACManager::getEncryptUrl(url, Stored().secret),
                                                 {{"speaker", ID()},
                                                  {"text", text},
                                                  {"format", options.format},
                                                  {"sampling-rate", options.sampleRate}});
    request->SetTimeout(Stored().timeoutSeconds);
    return request;
}

std::vector<VoiceInfo> MerlaTTS::ParseVoiceList(const std::string& body) {
    std::vector<VoiceInfo> voices;
    const engine::Json answer = engine::ParseJson(body, false);
    const auto fonts = answer.is_object() ? answer.find("fonts") : answer.end();
    if (fonts == answer.end() || !fonts->is_array()) {
        engine::Log::Warning("MerlaTTS: the voice list answer has no \"fonts\" array");
        return voices;
    }
    for (const auto& font : *fonts) {
        // Counts accepted voices, so entries skipped for not being objects do not use up the
        // limit.
        if (voices.size() >= kMaxVoices) break;
        if (!font.is_object()) continue;
        // Missing texts become empty strings, and any gender but "M", even a missing one, counts
        // as female.
        voices.emplace_back(Text(font, "id"), Text(font, "lang"), Text(font, "gender") == "M" ? "male" : "female",
                            Text(font, "name"));
    }
    return voices;
}

// The callback is a by-value parameter, so it lives in the coroutine's frame across the waits. A
// non-empty one is called once at the end, with an empty list when nothing was sent or the request
// failed.
engine::Routine MerlaTTS::GetVoiceList(VoiceListCallback callback) {
    std::vector<VoiceInfo> voices;
    const std::string url = MERLA_API_LIST_URL();
    if (!url.empty() && !Stored().secret.empty()) {
        auto request = engine::HttpRequest::Get(MACManager::getEncryptUrl(url, Stored().secret));
        request->SetTimeout(Stored().timeoutSeconds);
        // 4 MiB, a bound on the size of the answer besides the limit on the voice count.
        request->SetMaxBodyBytes(4u * 1024u * 1024u);
        request->Send();
        while (!request->IsDone()) co_await engine::NextFrame{};
        if (request->Succeeded()) {
            voices = ParseVoiceList(request->Body());
        } else {
            engine::Log::Warning("MerlaTTS: the voice list request failed: " + request->Error());
        }
    }
    if (callback) callback(std::move(voices));
}

} // namespace qv
