#pragma once
// The kind of a download; its name crosses every boundary (the page, the install steps).
#include <cstdint>

namespace qv {

enum class ContentDownloadType : std::int32_t {
    ContentDownload = 0,
    CCDownload = 1,
    VoiceDownload = 2,
    LanguageDownload = 3,
    UIDownload = 4,
    UnknownType = 5,
};

} // namespace qv
