/*
 * Provides what the recording states share: the destination and temporary WAV paths, the abort
 * request and the clean-up. The paths are static, so they outlive a single state and belong to one
 * recording at a time.
 */
#include "speech/RecordingMachineBase.h"

#include "engine/Log.h"
#include "engine/Time.h"
#include "host/files/FilePaths.h"
#include "host/files/NormalFileHandle.h"

#include <charconv>
#include <filesystem>

namespace qv {

std::string RecordingMachineBase::FloatText(float value) {
    // std::to_chars writes no terminating zero, so the string is built from the end pointer.
    char text[32];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return ec == std::errc() ? std::string(text, end) : std::string("0");
}

std::string RecordingMachineBase::TempWaveFileName(float seconds) { return FloatText(seconds) + ".wav"; }

void RecordingMachineBase::SetRecordingFilePath(const FileHandlePtr& filePath) {
    WaveFilePath = filePath;
    const std::filesystem::path folder = FilePaths::TemporaryCachePath();
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // Named after the time since start, for example "12.5.wav", so an earlier run may have left a
    // file of the same name.
    auto temp = std::make_shared<NormalFileHandle>(
        folder / TempWaveFileName(static_cast<float>(engine::Time::TimeSinceStart())));
    try {
        if (temp->Exists()) temp->Delete();
    } catch (const std::exception& e) {
        // A failed delete is only logged; the recording still uses this path.
        engine::Log::Error("RecordingMachineBase: cannot delete the old " + temp->FullName() + ": " + e.what());
    }
    TempWaveFilePath = std::move(temp);
}

// Only records the request, which the state acts on in its next HandleState. The force flag
// matters to overrides that hold a recorder.
void RecordingMachineBase::Abort(const qv::AbortMessage& abortMessage, bool /*forceAbort*/) {
    AbortMessage = abortMessage;
    abortRecording = true;
}

// Failures are logged, not thrown, so clean-up can't interrupt a state change. The path is kept,
// and calling again is harmless.
void RecordingMachineBase::DeleteTempWave() {
    if (!TempWaveFilePath) return;
    try {
        if (TempWaveFilePath->Exists()) TempWaveFilePath->Delete();
    } catch (const std::exception& e) {
        engine::Log::Error("RecordingMachineBase: cannot delete " + TempWaveFilePath->FullName() + ": " + e.what());
    }
}

} // namespace qv
