#pragma once
// Writes the cues shown during a recording to a subtitle file beside it, numbered from 1, at
// their film times: SRT, or WebVTT with its header.
#include "manuscript/SubtitleEncoding.h"
#include "manuscript/SubtitlePacket.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace qv {

class SubtitleExporter {
public:
    // The file goes into the temporary cache folder ("tempsubtitle.srt" or "tempsubtitle.vtt");
    // an older file of that name is deleted.
    SubtitleExporter();
    // Into a folder of the caller's.
    explicit SubtitleExporter(std::filesystem::path folder);

    // Creates or truncates the file. Throws std::runtime_error when it cannot be written.
    void StartExport(SubtitleEncoding encoding);
    // Writes the cue unless it is the one last written (callers may pass it every frame).
    void ExportSubtitle(const SubtitlePacket& subtitle, std::int32_t timeOffsetMS);
    void ExportToFile(const SubtitlePacket& subtitle, std::int32_t timeOffsetMS);
    // The next line's first cue (index 0 again) is then written as a new block.
    void Reset() { currentSubtitle.reset(); }
    void StopExport();
    std::string GetSubtitleFile() const { return path.string(); }

    // hh:mm:ss then "," (SRT) or "." (WebVTT) and the milliseconds; hours of the day.
    static std::string FormatTime(std::int64_t ms, SubtitleEncoding encoding);
    static std::filesystem::path PathFor(const std::filesystem::path& folder, SubtitleEncoding encoding);

private:
    std::filesystem::path folder;
    std::filesystem::path path;
    std::optional<SubtitlePacket> currentSubtitle;
    std::ofstream srtWriter;
    SubtitleEncoding encoding = SubtitleEncoding::SRT;
    std::int32_t subtitleIndex = 1;
};

} // namespace qv
