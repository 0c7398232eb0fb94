/*
 * Turns cues into numbered text blocks and appends them to one stream, which StartExport opens and
 * StopExport closes; a cue sent outside that span throws. ExportSubtitle drops repeats of the cue
 * last written and hands the others to ExportToFile, which formats the times and counts the
 * blocks. The encoding chosen at the start decides the file name, the header and the separator in
 * the times.
 */
#include "render/SubtitleExporter.h"

#include "host/files/FilePaths.h"

#include <cstdio>
#include <stdexcept>
#include <system_error>

namespace qv {

SubtitleExporter::SubtitleExporter() : SubtitleExporter(std::filesystem::path(FilePaths::TemporaryCachePath())) {}

SubtitleExporter::SubtitleExporter(std::filesystem::path folder_) : folder(std::move(folder_)) {
    // The encoding still has its default here, so the SRT name is the one removed; StartExport
    // truncates whichever file it opens.
    path = PathFor(folder, encoding);
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

std::filesystem::path SubtitleExporter::PathFor(const std::filesystem::path& folder, SubtitleEncoding encoding) {
    return folder / (encoding == SubtitleEncoding::WEBVTT ? "tempsubtitle.vtt" : "tempsubtitle.srt");
}

std::string SubtitleExporter::FormatTime(std::int64_t ms, SubtitleEncoding encoding) {
    // Negative times count as 0. 3723004 gives 01:02:03,004 in SRT, and 25 hours wrap to 01.
    if (ms < 0) ms = 0;
    const auto hours = (ms / 3600000) % 24;
    const auto minutes = ms / 60000 % 60;
    const auto seconds = ms / 1000 % 60;
    const auto millis = ms % 1000;
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d%c%03d", static_cast<int>(hours), static_cast<int>(minutes),
                  static_cast<int>(seconds), encoding == SubtitleEncoding::WEBVTT ? '.' : ',', static_cast<int>(millis));
    return text;
}

void SubtitleExporter::StartExport(SubtitleEncoding encoding_) {
    currentSubtitle.reset();
    encoding = encoding_;
    subtitleIndex = 1;
    if (srtWriter.is_open()) srtWriter.close();
    path = PathFor(folder, encoding);
    srtWriter.open(path, std::ios::binary | std::ios::trunc);
    if (!srtWriter) throw std::runtime_error("Cannot write subtitle file " + path.string());
    if (encoding == SubtitleEncoding::WEBVTT) srtWriter << "WEBVTT FILE\n\n\n";
}

void SubtitleExporter::ExportSubtitle(const SubtitlePacket& subtitle, std::int32_t timeOffsetMS) {
    if (currentSubtitle && currentSubtitle->index == subtitle.index) return;
    ExportToFile(subtitle, timeOffsetMS);
    // Remembered only after the write, so a cue whose write threw is tried again on the next call.
    currentSubtitle = subtitle;
}

void SubtitleExporter::ExportToFile(const SubtitlePacket& subtitle, std::int32_t timeOffsetMS) {
    if (!srtWriter.is_open()) throw std::runtime_error("Subtitle export not started");
    // Widened to 64 bits before adding, so the sum cannot overflow. Offset 10000, pts 1500 and
    // duration 2000 give 00:00:11,500 to 00:00:13,500.
    const std::int64_t start = static_cast<std::int64_t>(timeOffsetMS) + subtitle.pts;
    const std::int64_t end = start + subtitle.duration;
    srtWriter << subtitleIndex << '\n'
              << FormatTime(start, encoding) << " --> " << FormatTime(end, encoding) << '\n'
              << subtitle.subtitle << "\n\n";
    // Flushed per cue so that a failed write shows here, before the block number moves on.
    srtWriter.flush();
    if (!srtWriter) throw std::runtime_error("Cannot write subtitle file " + path.string());
    ++subtitleIndex;
}

void SubtitleExporter::StopExport() {
    subtitleIndex = 1;
    currentSubtitle.reset();
    if (srtWriter.is_open()) {
        srtWriter.close();
        if (srtWriter.fail()) throw std::runtime_error("Cannot write subtitle file " + path.string());
    }
}

} // namespace qv
