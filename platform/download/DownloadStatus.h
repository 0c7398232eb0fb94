#pragma once
// How a transfer ended, for the error handler of a request.
#include <cstdint>

namespace qv {

enum class DownloadStatus : std::int32_t { Success = 0, TimedOut = 1, DownloadError = 2 };

inline const char* DownloadStatusName(DownloadStatus status) {
    switch (status) {
    case DownloadStatus::Success: return "Success";
    case DownloadStatus::TimedOut: return "TimedOut";
    default: return "DownloadError";
    }
}

} // namespace qv
