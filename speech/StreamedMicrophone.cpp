/*
 * Carries phonemes and calibration values from the native recorder to the phoneme buffer, and
 * keeps the calibration file up to date between recordings. The recorder's plain function
 * callbacks find the device through a global pointer and only store data under the lock; Update
 * later feeds the buffer without holding it. A recording runs through InitializeRecording,
 * StartRecording, StopRecording and ProcessRecording, which takes the buffer away and blends the
 * new calibration into the stored one. CalculatePhonemesFromWav does the same analysis for an
 * existing file, without touching the calibration file.
 */
#include "speech/StreamedMicrophone.h"

#include "engine/Log.h"
#include "host/files/FilePaths.h"
#include "host/helpers/StringHelp.h"
#include "native/MicrophoneRecorder.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace qv {
namespace {

// Read by the recorder's threads.
std::atomic<StreamedMicrophone*> gInstance{nullptr};
// Queued phonemes beyond this many (ten minutes of speech at ten a second) are dropped: nothing
// drains the queue while no one calls Update.
constexpr std::size_t kMaxQueued = 6000;

void OnNativeLog(const char* text) { engine::Log::Debug(std::string("Native Log: ") + (text != nullptr ? text : "")); }

// The phoneme text is copied into a string before queuing, so the queue does not depend on the
// recorder's memory. A null text leaves Phoneme at its default.
void OnNativePhoneme(const MicrophonePhoneme* record) {
    StreamedMicrophone* device = StreamedMicrophone::Instance();
    if (record == nullptr || device == nullptr) return;
    PhonemeContainer phoneme;
    phoneme.Start = record->start;
    phoneme.End = record->end;
    if (record->phoneme != nullptr) phoneme.Phoneme = std::string(record->phoneme);
    device->AddPhonemeToBuffer(std::move(phoneme));
}

void OnNativeCalibration(float maxABSMean, float scaleFactor) {
    if (StreamedMicrophone* device = StreamedMicrophone::Instance()) device->SetCalibrationData(maxABSMean, scaleFactor);
}

// The two members of a calibration file; none (logged) when it cannot be read.
std::optional<std::pair<float, float>> ReadCalibration(IFileHandle& file) {
    const std::optional<std::string> text = file.GetText();
    if (!text) return std::nullopt;
    try {
        // Malformed text, a missing member and a value that is not a number all throw here, so
        // they share the one error path below.
        const auto json = nlohmann::json::parse(*text);
        return std::pair{json.at("maxABSMean").get<float>(), json.at("scaleFactor").get<float>()};
    } catch (const std::exception& e) {
        engine::Log::Error("Unable to read microphone calibration data: " + std::string(e.what()));
        return std::nullopt;
    }
}

} // namespace

StreamedMicrophone::StreamedMicrophone() {
    // Set before the callbacks are registered, so that a callback arriving at once already finds
    // the device.
    gInstance = this;
    SetDebugLog(&OnNativeLog);
    SetPhonemeCallback(&OnNativePhoneme);
    SetCalibrationCallback(&OnNativeCalibration);
}

StreamedMicrophone::~StreamedMicrophone() {
    StreamedMicrophone* self = this;
    // The recorder's threads end before the device goes, so no callback reaches it afterwards.
    if (gInstance.compare_exchange_strong(self, nullptr)) DestroyCallbacks();
}

StreamedMicrophone* StreamedMicrophone::Instance() { return gInstance.load(); }

// The handler belongs to the current buffer, not to the device: without a buffer it is dropped,
// and a new buffer starts without it. Handlers must therefore be added after InitializeRecording.
void StreamedMicrophone::AddHandlerToBufferChanged(BufferHandler handler) {
    if (phonemeBuffer) phonemeBuffer->OnBufferChanged = std::move(handler);
}

void StreamedMicrophone::AddHandlerToBufferFinished(BufferHandler handler) {
    if (phonemeBuffer) phonemeBuffer->OnFinished = std::move(handler);
}

bool StreamedMicrophone::IsMicrophoneAvailible() { return Bridge_IsMicrophoneAvailible() == 1; }

void StreamedMicrophone::AddPhonemeToBuffer(PhonemeContainer phoneme) {
    std::lock_guard lock(locker);
    // When the queue is full the arriving phoneme is dropped and the older ones are kept.
    if (eventQueue.size() < kMaxQueued) eventQueue.push_back(std::move(phoneme));
}

void StreamedMicrophone::SetCalibrationData(float newMaxABSMean, float newScaleFactor) {
    std::lock_guard lock(locker);
    // Out-of-range reports are pulled to the nearest limit: a scale of 10 is stored as 6, one of
    // 0.1 as 0.4.
    maxABSMean = std::clamp(newMaxABSMean, MIN_ABS_VAL, MAX_ABS_VAL);
    scaleFactor = std::clamp(newScaleFactor, MIN_CALIBRATION_VAL, MAX_CALIBRATION_VAL);
}

std::pair<float, float> StreamedMicrophone::CalibrationData() {
    std::lock_guard lock(locker);
    return {maxABSMean, scaleFactor};
}

void StreamedMicrophone::Update() {
    std::deque<PhonemeContainer> arrived;
    {
        std::lock_guard lock(locker);
        // Swapping keeps the lock short and lets handlers run without it. They may call
        // CalibrationData, which locks the same non-recursive mutex. Phonemes that arrive
        // meanwhile wait for the next Update.
        arrived.swap(eventQueue);
    }
    // Checked after the swap, so phonemes that arrive while there is no buffer are discarded
    // rather than saved for the next one.
    if (!phonemeBuffer) return;
    // A handler may end the buffer (a recording finished from inside it): look it up each time.
    for (const PhonemeContainer& phoneme : arrived) {
        if (phonemeBuffer) phonemeBuffer->AddPhoneme(phoneme);
    }
}

void StreamedMicrophone::InitializeRecording(const FileHandlePtr& file) {
    phonemeBuffer = std::make_unique<PhonemeBuffer>(BufferLength, NumberOfBuffers);
    std::optional<std::pair<float, float>> values;
    if (file && file->Exists()) values = ReadCalibration(*file);
    if (values) {
        std::lock_guard lock(locker);
        maxABSMean = values->first;
        scaleFactor = values->second;
        // Remembered only once its values were read; ProcessRecording reads it again as the
        // starting point of the smoothing.
        calibrationFile = file;
    } else if (!file || !file->Exists()) {
        engine::Log::Error("No calibration file found!");
    }
    Bridge_InitRecording();
    std::lock_guard lock(locker);
    // Drops phonemes left from before, which would otherwise enter the new recording's buffer at
    // the next Update.
    eventQueue.clear();
}

void StreamedMicrophone::StartRecording(const FileHandlePtr& filePath) {
    if (!filePath) {
        engine::Log::Error("StreamedMicrophone: no file to record into");
        return;
    }
    if (filePath->Exists()) filePath->Delete();
    // A copy taken under the lock, which is released again before the native call.
    const float factor = CalibrationData().second;
    Bridge_StartRecording(0, filePath->FullName().c_str(), 0, factor, 1);
}

void StreamedMicrophone::StopRecording() { Bridge_StopRecording(0); }

void StreamedMicrophone::DestroyRecording() { Bridge_Destroy(); }

void StreamedMicrophone::DestroyDevice() { DestroyCallbacks(); }

float StreamedMicrophone::Smoothstep(float a, float b, float t) {
    t = std::clamp(t, 0.0f, 1.0f);
    const float h = t * t * (3.0f - 2.0f * t);
    return b * h + a * (1.0f - h);
}

RecordingStatus StreamedMicrophone::ProcessRecording(const FileHandlePtr& /*filePath*/) {
    if (!phonemeBuffer) return RecordingStatus::Error;
    // The recorder reports the last phonemes when it stops, after the last frame's Update.
    Update();
    if (!phonemeBuffer) return RecordingStatus::Error;
    // Taking the buffer out of the device ends the recording: later phonemes are discarded, and
    // another call returns Error until a new buffer is made. The local owner keeps it alive while
    // the result is examined.
    std::unique_ptr<PhonemeBuffer> finished = std::move(phonemeBuffer);
    const InternalBuffer& complete = finished->Finalize(true, FinalPadding);
    // A recording without phonemes stops here, so it does not alter the calibration file.
    if (complete.NumberOfItems() == 0) return RecordingStatus::Error;

    // Without a remembered file the smoothing starts from the values a new device has.
    std::pair<float, float> fileValues{1.0f, 1.0f};
    if (calibrationFile && calibrationFile->Exists()) {
        // An unreadable file leaves both starting values at 1.
        if (auto read = ReadCalibration(*calibrationFile)) fileValues = *read;
    }
    const auto [deviceMax, deviceScale] = CalibrationData();
    // A factor of 0.3 gives h = 0.09 × 2.4 = 0.216, so about a fifth of the way is taken per
    // recording: 1.0 in the file and 2.0 from the device give a scale of 1.216.
    const float newMax = std::min(Smoothstep(fileValues.first, deviceMax, AVERAGE_FACTOR), MAX_ABS_VAL);
    const float newScale = std::min(Smoothstep(fileValues.second, deviceScale, AVERAGE_FACTOR), MAX_CALIBRATION_VAL);

    try {
        // Written beside the old file and moved over it, so a failed write keeps the old values.
        const std::filesystem::path path = FilePaths::MicrophoneCalibrationPath();
        std::filesystem::path temp = path;
        temp += ".tmp";
        nlohmann::ordered_json json;
        json["maxABSMean"] = newMax;
        json["scaleFactor"] = newScale;
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out << json.dump(2);
            out.close();
            // Tested after close, since buffered data may fail to be written only then.
            if (!out) throw std::runtime_error("cannot write " + temp.string());
        }
        std::error_code ec;
        std::filesystem::rename(temp, path, ec);
        if (ec) {
            std::filesystem::remove(temp, ec);
            throw std::runtime_error("cannot replace " + path.string());
        }
    } catch (const std::exception& e) {
        engine::Log::Error("Unable to write microphone calibration data: " + std::string(e.what()));
        // A usable recording whose calibration was not kept.
        return RecordingStatus::Success | RecordingStatus::BadCalibration;
    }
    return RecordingStatus::Success;
}

// The handler is called in every case, with null and false when there is no file to analyse.
// Unlike in ProcessRecording, the buffer stays with the device afterwards.
void StreamedMicrophone::CalculatePhonemesFromWav(const FileHandlePtr& filePath, WavHandler handler) {
    const InternalBuffer* complete = nullptr;
    bool success = false;
    if (filePath && filePath->Exists()) {
        phonemeBuffer = std::make_unique<PhonemeBuffer>(BufferLength, NumberOfBuffers);
        char* path = StringHelp::AllocUTF8String(filePath->FullName());
        Bridge_CalulcatePhonemesFromWav(path);
        std::free(path);
        // Moves the phonemes queued during the native call into the buffer before it is finalized.
        Update();
        if (phonemeBuffer) {
            complete = &phonemeBuffer->Finalize(false, FinalPadding);
            success = complete->NumberOfItems() > 0;
        }
    }
    if (handler) handler(complete, success);
}

} // namespace qv
