#pragma once
// The Merla cloud speech service: synthesis is a POST of a form to the signed synthesis address,
// the voice list a GET of the signed list address. The service's hosts and signing key are
// settings; without them no voice is listed and no line is requested.
#include "speech/CloudTTS.h"

namespace qv {

class MerlaTTS : public CloudTTS {
public:
    struct Settings {
        std::string apiHost;  // host[:port] of the synthesis endpoint
        std::string listHost; // host[:port] of the voice list
        bool https = true;
        std::string secret;   // never sent, never logged
        double timeoutSeconds = 30.0;
    };
    // The settings of the environment: QV_MERLA_API_HOST, QV_MERLA_LIST_HOST, QV_MERLA_SECRET and
    // QV_MERLA_SCHEME ("https", the default, or "http"); unset ones stay empty. Read on first use
    // unless Configure came first.
    static Settings FromEnvironment();
    static void Configure(Settings settings);
    static const Settings& CurrentSettings();

    // "<scheme>://<apiHost>/quorvane/merla-voice-quorvane/MakeTTS"; empty when unset or invalid.
    static std::string MERLA_API_URL();
    // "<scheme>://<listHost>/quorvane/merla-voice-quorvane/fonts"; empty when unset or invalid.
    static std::string MERLA_API_LIST_URL();

    MerlaTTS(engine::Json voiceMeta, FileHandlePtr fileHandle);

    std::unique_ptr<engine::HttpRequest> GetApiRequest(const std::string& text, const RequestOptions& options) override;
    // Lists the service's voices ("fonts": id, name, gender "M" for male, lang); an empty list
    // after any error.
    static engine::Routine GetVoiceList(VoiceListCallback callback);
    // The voices of a list answer; empty when it is not an object with a "fonts" array.
    static std::vector<VoiceInfo> ParseVoiceList(const std::string& body);
};

} // namespace qv
