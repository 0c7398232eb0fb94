#pragma once
// "MicrophoneRecorder": records the microphone into a WAV file while it recognises the phonemes it
// hears, measures the input level for calibration, and finds the phonemes of existing WAV files.
//
// The microphone is the sound card's capture device through SDL2 when there is one. Without one
// (or when a source is forced, as the tests do) the recorder takes its configured source: a WAV
// file played in real time as if spoken into the microphone, followed by silence, or silence
// alone. Recognition runs on a worker of the recorder: the input is resampled to 16 kHz and decoded
// phone by phone; each phone is reported once it can no longer change, so they arrive while the
// user speaks, and the rest at the stop.
//
// Phone symbols are those of the lip-sync model's alias table ("sil", "a", "aa", "b", ...).
// Callbacks run on the recorder's threads (or inside the call for a WAV analysis); texts are
// zero-terminated UTF-8 valid only during the call.
#include <cstdint>

extern "C" {

struct MicrophonePhoneme {
    float start;  // seconds from the beginning of the recording or file
    float end;    // seconds
    const char* phoneme;
};

typedef void (*MicrophoneLogCallback)(const char* text);
typedef void (*MicrophonePhonemeCallback)(const MicrophonePhoneme* phoneme);
typedef void (*MicrophoneCalibrationCallback)(float maxABSMean, float scaleFactor);

void SetDebugLog(MicrophoneLogCallback callback);
void SetPhonemeCallback(MicrophonePhonemeCallback callback);
void SetCalibrationCallback(MicrophoneCalibrationCallback callback);
void DestroyCallbacks(void);

// 1 when a source exists: a capture device, or a configured WAV file that exists, or silence.
std::int32_t Bridge_IsMicrophoneAvailible(void);
// Ends a recording still open and readies a new one.
void Bridge_InitRecording(void);
// complexity and algorithm: 0 is the only kind. The factor scales what the recogniser hears (not
// what is written). With calibrate, the level is measured and reported when the recording stops.
void Bridge_StartRecording(std::int32_t complexity, const char* path, std::int32_t algorithm,
                           float calibrationFactor, std::int32_t calibrate);
// Stops the input and reports the remaining phonemes (and the calibration) before it returns.
void Bridge_StopRecording(std::int32_t algorithm);
// Releases the recording; the WAV file is complete afterwards.
void Bridge_Destroy(void);
// Keeps [startTime, stopTime) seconds of the WAV file, scaled by scaleFactor, in place.
void Bridge_TrimRecording(const char* path, float startTime, float stopTime, float scaleFactor);
// Reports every phoneme of the WAV file through the phoneme callback before it returns.
void Bridge_CalulcatePhonemesFromWav(const char* path);

// The source when there is no capture device: null for none, "silence", or the path of a WAV
// file. With forced set the source is used even when there is a capture device. Until this is
// called the source is $QV_MICROPHONE_SOURCE, unforced, or none.
void MicrophoneRecorder_ConfigureSource(const char* source, std::int32_t forced);

} // extern "C"
