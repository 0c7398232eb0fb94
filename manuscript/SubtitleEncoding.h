#pragma once

namespace qv {

// The file format an exporting subtitle drawer writes.
enum class SubtitleEncoding { SRT = 0, WEBVTT = 1 };

} // namespace qv
