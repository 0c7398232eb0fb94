#pragma once
// Phone recognition of the recorder: the input, at any rate, is resampled to 16 kHz and decoded
// phone by phone (no words, no dictionary) with the US English acoustic model. Phones are
// reported in time order, each span once, under the symbols of RecognizerPhoneTable.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace native {

class PhoneRecognizer {
public:
    struct Phone {
        float start = 0;  // seconds
        float end = 0;
        std::string symbol;
    };
    // Fills up to max samples at the input rate and answers how many; 0 ends the input. May block
    // (a live source waits for the next block).
    using Pull = std::function<std::size_t(std::int16_t* out, std::size_t max)>;
    using Sink = std::function<void(const Phone& phone)>;

    // Seconds a live phone must lie behind the newest input before it is reported: the decoder may
    // still revise younger ones.
    static constexpr float LiveHorizon = 0.3f;

    // Decodes until the input ends. live: phones are reported as soon as they are older than the
    // horizon; otherwise all at the end. False, with the reason, when the model cannot be loaded
    // or the resampler fails.
    static bool Decode(int inputRate, const Pull& pull, bool live, const Sink& sink, std::string& error);

    // The model folder: $QV_PHONE_MODEL, else Debian's en-us model of pocketsphinx-en-us.
    static std::string ModelFolder();
};

} // namespace native
