/*
 * Keeps at most one recording session in gSession and passes what it finds to three replaceable
 * callbacks. Starting a recording ends the previous session, picks an input, builds a session
 * whose sinks are ReportPhone, ReportCalibration and Log, and publishes it only once it has
 * started. gMutex covers the choice of source and the session pointer, while the callbacks are
 * atomics that the reporting functions read without that lock. Trimming and WAV analysis work on
 * whole files in memory and touch no session.
 */
#include "native/MicrophoneRecorder.h"

#include "engine/Log.h"
#include "native/MonoWavReader.h"
#include "native/MonoWavWriter.h"
#include "native/PacedInput.h"
#include "native/PhoneRecognizer.h"
#include "native/RecorderSession.h"
#include "native/SdlCaptureInput.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace native {
namespace {

constexpr int kSilenceRate = 16000;

std::atomic<MicrophoneLogCallback> gLog{nullptr};
std::atomic<MicrophonePhonemeCallback> gPhoneme{nullptr};
std::atomic<MicrophoneCalibrationCallback> gCalibration{nullptr};

// Guards the configuration and the session; callbacks never run under it except from the
// session's worker, which never takes it.
std::mutex gMutex;
std::optional<std::string> gConfigured;  // "silence" or a WAV path
bool gForced = false;
// Once this is true the environment is not consulted again, so configuring a null source means no
// source rather than a return to the variable.
bool gSourceChosen = false;  // by MicrophoneRecorder_ConfigureSource or $QV_MICROPHONE_SOURCE
std::unique_ptr<RecorderSession> gSession;

// Under gMutex. The program's source comes from the environment unless one was configured.
void ChooseSource() {
    if (gSourceChosen) return;
    // Set before the lookup, so that a missing or empty variable is remembered too and the
    // environment is read at most once.
    gSourceChosen = true;
    if (const char* source = std::getenv("QV_MICROPHONE_SOURCE"); source != nullptr && *source != '\0') {
        gConfigured = std::string(source);
    }
}

void Log(const std::string& text) {
    // The pointer is loaded once into a local, so the test and the call use the same function even
    // if another thread replaces it in between.
    if (MicrophoneLogCallback log = gLog.load()) {
        log(text.c_str());
    } else {
        engine::Log::Debug("MicrophoneRecorder: " + text);
    }
}

void ReportPhone(const PhoneRecognizer::Phone& phone) {
    if (MicrophonePhonemeCallback callback = gPhoneme.load()) {
        const MicrophonePhoneme record{phone.start, phone.end, phone.symbol.c_str()};
        callback(&record);
    }
}

void ReportCalibration(float maxABSMean, float scaleFactor) {
    if (MicrophoneCalibrationCallback callback = gCalibration.load()) callback(maxABSMean, scaleFactor);
}

// Call with gMutex held, since ChooseSource may write the configuration. The error_code overload
// turns a filesystem error into false instead of an exception. Only existence is tested; the
// contents are first parsed in MakeInput.
bool ConfiguredExists() {
    ChooseSource();
    if (!gConfigured) return false;
    if (*gConfigured == "silence") return true;
    std::error_code ec;
    return std::filesystem::is_regular_file(*gConfigured, ec);
}

// Reads gConfigured as it stands, so ChooseSource must have run before.
bool UseConfigured() { return gConfigured && (gForced || !SdlCaptureInput::Exists()); }

std::unique_ptr<AudioInput> MakeInput() {
    ChooseSource();
    if (!UseConfigured()) {
        if (SdlCaptureInput::Exists()) return std::make_unique<SdlCaptureInput>();
        return nullptr;
    }
    // Silence is a paced input without samples, so a rate has to be supplied here; for a file it
    // comes from the header.
    if (*gConfigured == "silence") return std::make_unique<PacedInput>(kSilenceRate, std::vector<std::int16_t>{});
    std::string error;
    auto sound = MonoWavReader::Read(*gConfigured, error);
    if (!sound) {
        Log("the configured microphone source cannot be read: " + error);
        return nullptr;
    }
    return std::make_unique<PacedInput>(sound->rate, std::move(sound->samples));
}

void EndSession() {
    std::unique_ptr<RecorderSession> session;
    {
        std::lock_guard lock(gMutex);
        // Moving the pointer out leaves gMutex free while Finish runs, and makes a repeated call
        // find nothing and return.
        session = std::move(gSession);
    }
    if (session) session->Finish();
}

} // namespace
} // namespace native

using namespace native;

extern "C" void SetDebugLog(MicrophoneLogCallback callback) { gLog = callback; }
extern "C" void SetPhonemeCallback(MicrophonePhonemeCallback callback) { gPhoneme = callback; }
extern "C" void SetCalibrationCallback(MicrophoneCalibrationCallback callback) { gCalibration = callback; }

extern "C" void DestroyCallbacks(void) {
    // The session ends before the callbacks are cleared, so whatever it reports while finishing
    // still reaches them.
    EndSession();
    gLog = nullptr;
    gPhoneme = nullptr;
    gCalibration = nullptr;
}

extern "C" std::int32_t Bridge_IsMicrophoneAvailible(void) {
    std::lock_guard lock(gMutex);
    if (gForced) return ConfiguredExists() ? 1 : 0;
    return (ConfiguredExists() || SdlCaptureInput::Exists()) ? 1 : 0;
}

extern "C" void Bridge_InitRecording(void) { EndSession(); }

extern "C" void Bridge_StartRecording(std::int32_t complexity, const char* path, std::int32_t algorithm,
                                      float calibrationFactor, std::int32_t calibrate) {
    // Runs before the arguments are checked, so even a start that is then refused has ended the
    // previous recording.
    EndSession();
    if (path == nullptr || *path == '\0') {
        Log("no file to record into");
        return;
    }
    if (complexity != 0 || algorithm != 0) Log("only complexity 0 and algorithm 0 exist; recording with those");
    std::unique_ptr<AudioInput> input;
    {
        std::lock_guard lock(gMutex);
        input = MakeInput();
    }
    if (!input) {
        Log("no microphone to record from");
        return;
    }
    // Zero, negative, infinite and NaN factors all become 1: -0.5 gives 1.0, while 0.5 is kept.
    const float factor = std::isfinite(calibrationFactor) && calibrationFactor > 0 ? calibrationFactor : 1.0f;
    auto session = std::make_unique<RecorderSession>(std::move(input), path, factor, calibrate != 0,
                                                     RecorderSession::Sinks{&ReportPhone, &ReportCalibration, &Log});
    // A session that fails to start is destroyed on return, and gSession stays empty from the
    // EndSession above.
    if (!session->Start()) return;
    std::lock_guard lock(gMutex);
    gSession = std::move(session);
}

// Stopping leaves the session in gSession; it is finished and released by the next EndSession,
// through destroy, init, a new start or DestroyCallbacks.
extern "C" void Bridge_StopRecording(std::int32_t /*algorithm*/) {
    RecorderSession* session = nullptr;
    {
        std::lock_guard lock(gMutex);
        session = gSession.get();
    }
    // Only the caller's thread ends or replaces the session, so it stays alive here.
    if (session) session->Stop();
}

extern "C" void Bridge_Destroy(void) { EndSession(); }

extern "C" void Bridge_TrimRecording(const char* path, float startTime, float stopTime, float scaleFactor) {
    if (path == nullptr) return;
    std::string error;
    // The whole file is in memory before the same path is rewritten, which is what makes trimming
    // in place possible. The reader delivers 16-bit mono, so a stereo or 24-bit file comes out as
    // 16-bit mono.
    auto sound = MonoWavReader::Read(path, error);
    if (!sound) {
        Log("cannot trim: " + error);
        return;
    }
    const auto total = static_cast<double>(sound->samples.size());
    // Turns seconds into a sample index within the file: 1.5 s at 16000 Hz is 24000, a time past
    // the end becomes the sample count, and a negative or non-finite time becomes 0.
    const auto at = [&](float seconds) {
        return static_cast<std::size_t>(std::clamp(std::isfinite(seconds) ? seconds * sound->rate : 0.0, 0.0, total));
    };
    const std::size_t from = at(startTime);
    // Keeps the range from running backwards, which would wrap the unsigned to - from. With start
    // 2 s and stop 1 s at 16000 Hz both ends are 32000 and nothing is kept.
    const std::size_t to = std::max(from, at(stopTime));
    const float scale = std::isfinite(scaleFactor) ? scaleFactor : 1.0f;
    std::vector<std::int16_t> kept;
    kept.reserve(to - from);
    for (std::size_t i = from; i < to; ++i) {
        // Clamped before the cast so that loud samples saturate: 20000 scaled by 2 is 40000 and is
        // stored as 32767 instead of wrapping to a negative value.
        kept.push_back(static_cast<std::int16_t>(std::lround(std::clamp(sound->samples[i] * scale, -32768.0f, 32767.0f))));
    }
    if (!MonoWavWriter::Write(path, sound->rate, kept)) Log(std::string("cannot write the trimmed recording ") + path);
}

extern "C" void Bridge_CalulcatePhonemesFromWav(const char* path) {
    if (path == nullptr) return;
    std::string error;
    auto sound = MonoWavReader::Read(path, error);
    if (!sound) {
        Log("cannot analyse: " + error);
        return;
    }
    std::size_t position = 0;
    // Hands out the samples in consecutive pieces of at most max. position never passes the size,
    // so the subtraction cannot wrap, and once all is consumed each further call returns 0.
    const auto pull = [&](std::int16_t* out, std::size_t max) {
        const std::size_t n = std::min(max, sound->samples.size() - position);
        std::copy_n(sound->samples.begin() + static_cast<std::ptrdiff_t>(position), n, out);
        position += n;
        return n;
    };
    if (!PhoneRecognizer::Decode(sound->rate, pull, false, &ReportPhone, error)) Log("cannot analyse " + std::string(path) + ": " + error);
}

// Takes effect when an input is next chosen; a session already running keeps the input it was
// given. Null and empty both clear the source.
extern "C" void MicrophoneRecorder_ConfigureSource(const char* source, std::int32_t forced) {
    std::lock_guard lock(gMutex);
    gConfigured = source != nullptr && *source != '\0' ? std::optional<std::string>(source) : std::nullopt;
    gForced = forced != 0;
    gSourceChosen = true;
}
