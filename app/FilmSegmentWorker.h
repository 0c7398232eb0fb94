#pragma once
// `quorvane --film-segment ...`: the program as a segment worker (render/FilmSegment). It starts
// as the program does, without serving pages: an in-process page opens the manuscript and records
// it with the film's settings, as the page's record button does, and the recorder films only the
// segment's frames into the output file. Its standard output carries "frames N" lines, nothing
// else; what went wrong goes to standard error, and it exits 0 only with the segment's file made.
//
//   quorvane --film-segment --manuscript ID --first F --count C --output FILE --size WxH
//            --data FOLDER --cache FOLDER [--last] [--burned-subtitles] [--watermark]
//
// `quorvane --film-segment --standby` loads the program and its graphics driver and then waits for
// its job: one line on standard input, a JSON array of the arguments above (render/FilmWorkerStandbys).
#include "render/FilmSegment.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace qv {

class FilmSegmentWorker {
public:
    static constexpr const char* FLAG = "--film-segment";
    // Longest waits of the worker's steps: the program's start, the manuscript's opening (its
    // voices synthesised) and the recording.
    static constexpr double START_SECONDS = 120.0;
    static constexpr double OPEN_SECONDS = 300.0;
    static constexpr double RECORD_SECONDS = 1800.0;
    static constexpr int MAX_SIDE = 8192;
    // How long a standby waits for its job, and how long the job's line may be.
    static constexpr double STANDBY_SECONDS = 3600.0;
    static constexpr std::size_t MAX_JOB_BYTES = 64 * 1024;
    static constexpr std::size_t MAX_JOB_ARGUMENTS = 64;

    struct Options {
        std::string manuscript;
        FilmSegment segment;
        int width = 0;
        int height = 0;
        std::string dataFolder;
        std::string cacheFolder;
        bool burnedSubtitles = false;
        bool watermark = false;
    };

    // The options after FLAG; none (with error set) for a bad or missing one.
    static std::optional<Options> Parse(const std::vector<std::string>& arguments, std::string& error);
    // The worker's whole life; the process's exit code.
    static int Run(const Options& options);
    // A standby's life: ready, then its job read from standard input and run.
    static int Standby();
};

} // namespace qv
