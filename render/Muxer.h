#pragma once
// Joins a film's silent picture file and its mixed sound file into one MP4 through the native
// muxer, on a worker thread that the start routine polls once per frame.
#include "engine/Routine.h"

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace qv {

class Muxer {
public:
    Muxer();
    ~Muxer();
    Muxer(const Muxer&) = delete;
    Muxer& operator=(const Muxer&) = delete;

    // Added when the file exists; a missing file makes the muxer invalid. An index given twice
    // is refused (logged).
    void AddVideoFile(int index, const std::string& videoFile);
    // One video input made of segments played one after the other (see FilmSegment); a single
    // file is the same as AddVideoFile.
    void AddVideoSegments(int index, const std::vector<std::string>& segmentFiles);
    void AddAudioFile(int index, const std::string& audioFile);
    // At least one video file and no missing file.
    bool IsValid() const;
    // The muxing routine: ends at once when invalid; otherwise replaces outputFile once the new
    // film is whole (a failed mux leaves the old one).
    engine::Routine Start(std::string outputFile);
    bool IsFinishedMuxing() const { return isFinished.load(); }
    // The native muxer's answer: 0 for a written film, negative for a failure, 1 before a mux.
    int Result() const { return result.load(); }
    // The worker's body.
    void MuxAudioVideo(const std::string& outputFile);

    static int CreateMuxer();
    static int AddMuxVideoInput(const std::string& path, int index, bool isBase);
    static int AddMuxVideoSegment(const std::string& path, int index);
    static int AddMuxAudioInput(const std::string& path, int index, bool isBase);
    static int StartMuxing(const std::string& outputFile);
    static int DestroyMuxer();

private:
    std::atomic<bool> isFinished{false};
    std::atomic<int> result{1};
    bool isValid = true;
    std::map<int, std::vector<std::string>> videoFiles;
    std::map<int, std::string> audioFiles;
    std::thread worker;
};

} // namespace qv
