#pragma once
// The outcome of a voice recording, read bit by bit: bit 0 a usable recording, bit 1 a
// calibration failure, bit 2 an error.
#include <cstdint>

namespace qv {

enum class RecordingStatus : std::int32_t { Running = 0, Success = 1, BadCalibration = 2, Error = 4, ShortLength = 5 };

constexpr bool IsUsableRecording(RecordingStatus status) { return (static_cast<std::int32_t>(status) & 1) != 0; }
constexpr bool HasCalibrationFailure(RecordingStatus status) { return (static_cast<std::int32_t>(status) & 2) != 0; }
constexpr bool HasRecordingError(RecordingStatus status) { return (static_cast<std::int32_t>(status) & 4) != 0; }
constexpr RecordingStatus operator|(RecordingStatus a, RecordingStatus b) {
    return static_cast<RecordingStatus>(static_cast<std::int32_t>(a) | static_cast<std::int32_t>(b));
}

} // namespace qv
