/*
 * Runs a worker thread for the length of a recording and lets the stop routine wait for it without
 * holding up frames. StartCapturing launches Encode, which sleeps until isRunning is cleared and
 * then sets encoderFinished; StopCapturing clears the first flag, polls the second once a frame
 * and joins the thread.
 */
#include "render/ThreadedScreenCapture.h"

#include "engine/Log.h"

#include <chrono>
#include <utility>

namespace qv {

ThreadedScreenCapture::ThreadedScreenCapture(const std::string& tempVideo, const std::string& tempAudio,
                                             Flavour flavour_)
    : ScreenCaptureBase(tempVideo, tempAudio), flavour(std::move(flavour_)) {}

ThreadedScreenCapture::~ThreadedScreenCapture() {
    // Cleared before Join, because the worker leaves its loop only on this flag, and destroying a
    // joinable thread would terminate the program.
    isRunning = false;
    Join();
}

void ThreadedScreenCapture::InitCapturer(int width_, int height_, int frameRate, int, int) {
    width = width_;
    height = height_;
    videoFrameRate = frameRate;
}

void ThreadedScreenCapture::StartCapturing() {
    if (flavour.takesTextureHandle) TakeTextureID();
    // Assigning over a joinable thread would terminate the program too. The earlier recording must
    // have been stopped by now, or this join does not return.
    Join();
    // Both flags are set before the thread starts: a worker that found isRunning false would
    // finish at once, and a leftover encoderFinished would end the next stop's wait early.
    isRunning = true;
    encoderFinished = false;
    if (!flavour.startMessage.empty()) engine::Log::Info(flavour.startMessage);
    encodeThread = std::thread([this] { Encode(); });
}

void ThreadedScreenCapture::Encode() {
    {
        std::unique_lock lock(mutex);
        // Re-read in slices: the flag is cleared by the stop routine without the lock.
        while (isRunning.load()) stopped.wait_for(lock, std::chrono::milliseconds(20));
    }
    if (!flavour.finishMessage.empty()) engine::Log::Info(flavour.finishMessage);
    encoderFinished = true;
}

void ThreadedScreenCapture::Join() {
    stopped.notify_all();
    if (encodeThread.joinable()) encodeThread.join();
}

void ThreadedScreenCapture::EndCaptureFrame() {
    if (isRunning) readyForNewFrame = false;
}

void ThreadedScreenCapture::DebugLogCallback(const std::string& message) { engine::Log::Info(message); }

engine::Routine ThreadedScreenCapture::StopCapturing(bool finalizeExport) {
    isRunning = false;
    stopped.notify_all();
    co_await engine::Frames(REST_FRAMES);
    // The joinable test skips the wait when no worker was started.
    for (int waited = 0; !encoderFinished.load() && encodeThread.joinable(); ++waited) {
        if (waited >= STOP_WAIT_FRAMES) {
            engine::Log::Error("The encoding thread did not finish; it is joined now.");
            break;
        }
        engine::Log::Info("Waiting for encoder to finish");
        co_await engine::NextFrame{};
    }
    Join();
    engine::Log::Info("Encoding thread has joined");
    if (!finalizeExport) {
        DeleteVideoFile();
    }
}

} // namespace qv
