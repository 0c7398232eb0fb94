/*
 * Collects picture and sound inputs by index and hands them to the native muxer on a worker
 * thread. All inputs are added first; Start then checks them, launches the worker and yields frame
 * by frame until isFinished is raised. The worker reads the input maps without a lock, so nothing
 * may be added while it runs. Only the two atomics carry its outcome back.
 */
#include "render/Muxer.h"

#include "native/QuorvaneCapture.h"

#include "engine/Log.h"

#include <chrono>
#include <filesystem>
#include <system_error>

namespace qv {

namespace {

// The error_code overload makes an unreadable path count as missing instead of throwing; a
// directory does not count as a file either.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// One file per index; a missing file makes the whole mux invalid.
void AddInput(std::map<int, std::string>& files, const char* kind, int index, const std::string& file, bool& isValid) {
    // The first file keeps the index, and a duplicate does not make the mux invalid.
    if (files.count(index)) {
        engine::Log::Error(std::string("Muxer: ") + kind + " input " + std::to_string(index) + " was added twice");
        return;
    }
    if (FileExists(file)) {
        files[index] = file;
    } else {
        isValid = false;
    }
}

} // namespace

Muxer::Muxer() = default;

// Destroying a thread that is still joinable would terminate the process, and the worker also uses
// this object's members.
Muxer::~Muxer() {
    // A routine dropped before its end still waits for its worker.
    if (worker.joinable()) worker.join();
}

void Muxer::AddVideoFile(int index, const std::string& videoFile) { AddVideoSegments(index, {videoFile}); }

void Muxer::AddVideoSegments(int index, const std::vector<std::string>& segmentFiles) {
    if (videoFiles.count(index)) {
        engine::Log::Error("Muxer: video input " + std::to_string(index) + " was added twice");
        return;
    }
    if (segmentFiles.empty()) {
        isValid = false;
        return;
    }
    for (const std::string& file : segmentFiles) {
        if (!FileExists(file)) isValid = false;
    }
    // isValid never returns to true, so after one missing file no later video is stored either.
    if (isValid) videoFiles[index] = segmentFiles;
}

void Muxer::AddAudioFile(int index, const std::string& audioFile) { AddInput(audioFiles, "audio", index, audioFile, isValid); }

bool Muxer::IsValid() const { return isValid && !videoFiles.empty(); }

engine::Routine Muxer::Start(std::string outputFile) {
    // An invalid mux leaves isFinished and result untouched, so wait for the routine to end, not
    // for the flag.
    if (!IsValid()) co_return;
    // Cleared before the thread exists; clearing it later could wipe out the worker's own signal
    // and leave the loop waiting forever.
    isFinished = false;
    worker = std::thread([this, outputFile] { MuxAudioVideo(outputFile); });
    while (!isFinished.load()) co_await engine::NextFrame{};
    worker.join();
}

void Muxer::MuxAudioVideo(const std::string& outputFile) {
    engine::Log::Info("Muxing thread started!");
    int rc = CreateMuxer();
    engine::Log::Info("videoFiles.Count: " + std::to_string(videoFiles.size()));
    // In index order; the first video is the base stream.
    for (const auto& [index, paths] : videoFiles) {
        // The map is sorted, so with inputs 3 and 5 input 3 is the base. The first negative code
        // skips all remaining inputs and the mux itself.
        if (rc >= 0) rc = AddMuxVideoInput(paths.front(), index, index == videoFiles.begin()->first);
        for (std::size_t i = 1; i < paths.size() && rc >= 0; ++i) rc = AddMuxVideoSegment(paths[i], index);
    }
    for (const auto& [index, path] : audioFiles) {
        if (rc >= 0) rc = AddMuxAudioInput(path, index, false);
    }
    if (rc >= 0) rc = StartMuxing(outputFile);
    DestroyMuxer();
    if (rc < 0) engine::Log::Error("Muxing " + outputFile + " failed (" + std::to_string(rc) + ")");
    // Stored before isFinished, so whoever sees the flag raised reads the final code: 2 becomes 0,
    // -5 stays -5.
    result = rc < 0 ? rc : 0;
    engine::Log::Info("Muxing thread stopped!");
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    isFinished = true;
}

int Muxer::CreateMuxer() { return native::CreateMuxer(); }

int Muxer::AddMuxVideoInput(const std::string& path, int index, bool isBase) {
    return native::AddMuxVideoInput(path.c_str(), index, isBase ? 1 : 0);
}

int Muxer::AddMuxVideoSegment(const std::string& path, int index) { return native::AddMuxVideoSegment(path.c_str(), index); }

int Muxer::AddMuxAudioInput(const std::string& path, int index, bool isBase) {
    return native::AddMuxAudioInput(path.c_str(), index, isBase ? 1 : 0);
}

int Muxer::StartMuxing(const std::string& outputFile) { return native::StartMuxing(outputFile.c_str()); }

int Muxer::DestroyMuxer() { return native::DestroyMuxer(); }

} // namespace qv
