#pragma once
// How long a voice waits for an engine, service or microphone answer (real time).
namespace qv {

struct VoiceCallbackTimeout {
    inline static double Seconds = 30.0;
};

} // namespace qv
