/*
 * Collects input files by index and clears away the old output, then ends the run without waiting
 * for a native answer.
 */
#include "platform/ios/iOSMuxer.h"

#include "engine/Log.h"

#include <filesystem>
#include <system_error>

namespace qv {

void iOSMuxer::AddVideoFile(std::int32_t index, const std::string& videoFile) {
    std::error_code ec;
    if (std::filesystem::is_regular_file(videoFile, ec)) {
        videoFiles.emplace(index, videoFile);
    } else {
        // No method sets this back, so one missing file keeps the muxer invalid even if good files
        // follow.
        isValid = false;
    }
}

engine::Routine iOSMuxer::Start(std::string outputFile) {
    std::error_code ec;
    // Comes before the validity check, so an invalid muxer removes the old output too. The error
    // code keeps a missing file from throwing.
    std::filesystem::remove(outputFile, ec);
    // Set ahead of the loop below, which therefore never suspends.
    isFinished = true;
    if (!IsValid()) co_return;
    while (!isFinished) co_await engine::NextFrame{};
    if (Instance == this) Instance = nullptr;
}

void iOSMuxer::MuxingCompletedCallback(const std::string& assetpath, const std::string&, bool status) {
    if (Instance) Instance->SetFinished();
    engine::Log::Info("iOSMuxer: muxing of " + assetpath + (status ? " completed" : " failed"));
}

} // namespace qv
