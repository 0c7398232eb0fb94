/*
 * Runs an HTTP server on a thread of its own for as long as the object lives. The synthesis
 * handler counts the request, keeps its body, checks the signature and only then acts on the mode,
 * while the list handler ignores the mode and returns listBody. Tests read the counters from
 * another thread, so these are atomic, and the last body sits behind a mutex. listBody has no lock
 * and must be set before a client asks for it.
 */
#pragma once
// A loopback peer of the cloud speech service: it checks every request's signature under its own
// key (HMAC-SHA1 computed here, independently of the client), answers synthesis with espeak-ng
// speech resampled to 22000 Hz, and lists a configurable set of voices. Behaviours for the error
// cases: slow, malformed, failing.
#include "native/EspeakSpeech.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace qv::testing {

// The handlers and the server thread hold this object's address, so it has to stay in place until
// the destructor has joined the thread.
class CloudPeer {
public:
    // Slow still ends with proper speech, only 1.5 seconds late. Malformed is a successful HTTP
    // answer whose body is no WAV, which tests the client's parsing and not its status check.
    enum class Mode { Normal, Slow, Malformed, Failing };

    explicit CloudPeer(std::string key) : key_(std::move(key)) {
        server_.Post("/quorvane/merla-voice-quorvane/MakeTTS", [this](const httplib::Request& req, httplib::Response& res) {
            // Counted ahead of the signature check, so a refused request shows up in both
            // synthesisRequests and refused.
            ++synthesisRequests;
            {
                // The lock covers just the copy; held any longer, it would make LastBody wait
                // through the slow answer or the synthesis.
                std::lock_guard lock(mutex_);
                lastBody_ = req.body;
            }
            if (!SignatureValid(req)) {
                ++refused;
                res.status = 403;
                res.set_content("bad signature", "text/plain");
                return;
            }
            switch (mode) {
            case Mode::Slow: std::this_thread::sleep_for(std::chrono::milliseconds(1500)); break;
            case Mode::Malformed: res.set_content("<html>not audio</html>", "audio/wav"); return;
            case Mode::Failing:
                res.status = 500;
                res.set_content("the service is down", "text/plain");
                return;
            case Mode::Normal: break;
            }
            res.set_content(Speech(req.get_param_value("text")), "audio/wav");
        });
        server_.Get("/quorvane/merla-voice-quorvane/fonts", [this](const httplib::Request& req, httplib::Response& res) {
            ++listRequests;
            if (!SignatureValid(req)) {
                ++refused;
                res.status = 403;
                return;
            }
            res.set_content(listBody, "application/json");
        });
        // Binding comes before the thread starts, so port_ is settled before anyone reads it. The
        // wait below lets a test connect as soon as the constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~CloudPeer() {
        // stop makes listen_after_bind return, and without that join would wait forever.
        // Destroying a thread that is still joinable would end the process.
        server_.stop();
        thread_.join();
    }

    std::string Host() const { return "127.0.0.1:" + std::to_string(port_); }
    std::string LastBody() {
        std::lock_guard lock(mutex_);
        return lastBody_;
    }

    std::atomic<Mode> mode{Mode::Normal};
    std::atomic<int> synthesisRequests{0};
    std::atomic<int> listRequests{0};
    std::atomic<int> refused{0};
    std::string listBody = R"({"fonts":[]})";

    static std::string Digest(const std::string& key, const std::string& message) {
        unsigned char mac[EVP_MAX_MD_SIZE];
        unsigned int length = 0;
        HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(message.data()),
             message.size(), mac, &length);
        // Base64 turns 3 bytes into 4 characters: the 20 bytes of a SHA-1 digest need 4 * ((20 +
        // 2) / 3) = 28. EVP_EncodeBlock also writes a closing zero, which falls on the string's
        // own terminator.
        std::string base64(4 * ((length + 2) / 3), '\0');
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), mac, static_cast<int>(length));
        return base64;
    }

private:
    bool SignatureValid(const httplib::Request& req) const {
        if (!req.has_param("msgpad") || !req.has_param("md")) return false;
        // Rebuilds the address as the client signed it, without the query. The host must match the
        // client's setting character for character, port included, which is why tests take it from
        // Host().
        const std::string url = "http://" + Host() + req.path;
        return req.get_param_value("md") == Digest(key_, url.substr(0, 255) + req.get_param_value("msgpad"));
    }

    // 16-bit mono WAV at 22000 Hz.
    static std::string Speech(const std::string& text) {
        const auto utterance = native::EspeakSpeech::Synthesize("en-us", text);
        std::vector<std::int16_t> samples;
        if (utterance && !utterance->samples.empty()) {
            const double step = static_cast<double>(utterance->sampleRate) / 22000.0;
            // Linear interpolation: 22050 Hz input gives a step of about 1.0023, so the second
            // output sample is 0.9977 of input 1 plus 0.0023 of input 2. The bound keeps i + 1
            // inside the input. Without an utterance the result is a WAV with no samples.
            for (double at = 0.0; at + 1.0 < static_cast<double>(utterance->samples.size()); at += step) {
                const auto i = static_cast<std::size_t>(at);
                const double f = at - static_cast<double>(i);
                samples.push_back(static_cast<std::int16_t>(utterance->samples[i] * (1.0 - f) + utterance->samples[i + 1] * f));
            }
        }
        std::string wav;
        // Lowest byte first, as RIFF wants: 22000 is 0x55F0 and goes out as F0 55 00 00.
        const auto put = [&wav](std::uint32_t v, int bytes) {
            for (int b = 0; b < bytes; ++b) wav.push_back(static_cast<char>((v >> (8 * b)) & 0xff));
        };
        const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
        wav += "RIFF";
        // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36: 1000
        // samples give 2036.
        put(36 + dataBytes, 4);
        wav += "WAVEfmt ";
        put(16, 4);
        put(1, 2);
        put(1, 2);
        put(22000, 4);
        put(44000, 4);
        put(2, 2);
        put(16, 2);
        wav += "data";
        put(dataBytes, 4);
        for (const std::int16_t s : samples) put(static_cast<std::uint16_t>(s), 2);
        return wav;
    }

    std::string key_;
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::string lastBody_;
};

} // namespace qv::testing
