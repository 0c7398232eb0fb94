#include "platform/download/DefaultRequest.h"

#include "content/ContentUpdateBase.h"
#include "engine/HttpRequest.h"
#include "engine/Log.h"
#include "engine/Time.h"

#include <atomic>
#include <filesystem>

namespace qv {

namespace fs = std::filesystem;

namespace {
std::atomic<std::uint64_t> g_temporaryNumber{0};
}

DefaultRequest::DefaultRequest(std::string sourceURL, std::string destinationURL, std::string id, std::uint32_t checksum,
                               ContentDownloadType contentType, bool backgroundEnabled, bool reconciled) {
    SourceURL = std::move(sourceURL);
    DestinationURL = std::move(destinationURL);
    ID = std::move(id);
    Checksum = checksum;
    ContentType = contentType;
    BackgroundEnabled = backgroundEnabled;
    ReconciledRequest = reconciled;
    TimedOut = false;
}

DefaultRequest::~DefaultRequest() {
    www_.reset();
    RemoveTemporaryFile();
}

void DefaultRequest::MakeWWW() {
    // Two requests of one product may run side by side; each writes a file of its own.
    temporaryPath_ = DestinationURL + "." + std::to_string(++g_temporaryNumber) + ".part";
    www_ = engine::HttpRequest::Get(SourceURL);
    www_->SetTimeout(0); // the stall watch decides
    www_->SetMaxBodyBytes(MAX_DOWNLOAD_BYTES);
    www_->SetDownloadFile(temporaryPath_);
    lastProgress = 0.f;
    timer = 0.f;
    lastTime = engine::Time::RealtimeSinceStartup();
    nextProgress = 0.f;
    windowStart_ = lastTime;
    windowBytes_ = 0;
}

engine::Routine DefaultRequest::Execute(std::function<void()> onFinished) {
    return Run(std::static_pointer_cast<DefaultRequest>(shared_from_this()), std::move(onFinished));
}

engine::Routine DefaultRequest::Run(std::shared_ptr<DefaultRequest> self, std::function<void()> onFinished) {
    self->MakeWWW();
    self->www_->Send();
    co_await engine::NextFrame{};
    self->ChangeState(ContentState::Downloading);
    while (!self->www_->IsDone() && !self->CheckTimeout() && !self->RequestCancelled) {
        self->CheckProgress();
        co_await engine::NextFrame{};
    }
    if (!self->RequestCancelled) {
        if (self->TimedOut) {
            self->FailureReason = "The transfer stopped moving and timed out.";
            self->ChangeState(ContentState::FinishedWithErrors);
            self->Error(DownloadStatus::TimedOut);
        } else if (!self->www_->Error().empty()) {
            engine::Log::Warning("Download of " + self->ID + " failed: " + self->www_->Error());
            self->FailureReason = "The transfer failed: " + self->www_->Error() + ".";
            self->ChangeState(ContentState::FinishedWithErrors);
            self->Error(DownloadStatus::DownloadError);
        } else if (self->www_->IsDone()) {
            self->downloadProgress = 1.f;
            const bool saved = self->OnComplete ? self->OnComplete(*self->www_) : false;
            if (!saved) {
                // Nothing to install: the old content stays and the page learns of the failure.
                if (self->FailureReason.empty()) self->FailureReason = "The downloaded file could not be saved.";
                self->ChangeState(ContentState::FinishedWithErrors);
                self->Error(DownloadStatus::DownloadError);
            } else {
                self->ChangeState(ContentState::Downloaded);
                if (self->ContentUpdateObject) self->ContentUpdateObject->Update();
            }
        }
    }
    self->Dispose();
    if (onFinished) onFinished();
}

bool DefaultRequest::CheckTimeout() {
    const double now = engine::Time::RealtimeSinceStartup();
    if (now - lastTime > TIME_OUT) {
        TimedOut = true;
        engine::Log::Info("TIME OUT ---------------------------------------------------------");
        return true;
    }
    if (www_ && now - windowStart_ >= RATE_WINDOW_SECONDS) {
        const std::size_t received = www_->BytesReceived();
        const double rate = static_cast<double>(received - windowBytes_) / (now - windowStart_);
        if (rate < MIN_BYTES_PER_SECOND) {
            TimedOut = true;
            engine::Log::Warning("Download of " + ID + " is too slow (" + std::to_string(static_cast<long long>(rate)) +
                                 " bytes a second); it is stopped");
            return true;
        }
        windowStart_ = now;
        windowBytes_ = received;
    }
    timer += engine::Time::UnscaledDeltaTime();
    if (timer > TIME_INCREMENT) {
        if (downloadProgress - lastProgress >= REQUIRED_MAGNITUDE) lastTime = now;
        lastProgress = downloadProgress;
        timer = 0.f;
    }
    return false;
}

void DefaultRequest::CheckProgress() {
    if (!(State == ContentState::Downloading || (State == ContentState::Installed && www_))) return;
    if (www_) downloadProgress = www_->Progress();
    if (nextProgress < downloadProgress + PROGRESS_EPSILON) {
        if (OnProgress) OnProgress(GetFormattedState());
        nextProgress += PROGRESS_INCREMENT;
    }
}

void DefaultRequest::CancelDownload() {
    RequestCancelled = true;
    ChangeState(ContentState::Cancelled);
}

void DefaultRequest::Dispose() {
    RequestBase::Dispose();
    www_.reset();
    RemoveTemporaryFile();
}

bool DefaultRequest::SaveFileToPersistantStorage(const std::string& path, engine::HttpRequest& download) {
    if (path.empty() || !download.Succeeded()) return false;
    std::error_code ec;
    try {
        if (!fs::exists(temporaryPath_, ec)) throw std::runtime_error("The download left no file.");
        // Counted while the body arrived, from the bytes that were written; a product without a
        // checksum (0) is not checked.
        const std::uint32_t crc = download.BodyCrc32();
        if (Checksum != 0 && crc != Checksum) {
            throw std::runtime_error("The downloaded file's CRC-32 " + std::to_string(crc) +
                                     " is not the checksum of the product list, " + std::to_string(Checksum) + ".");
        }
        fs::rename(temporaryPath_, path);
    } catch (const std::exception& e) {
        engine::Log::Error("Failed to save file: " + path + "\n" + e.what());
        FailureReason = e.what();
        RemoveTemporaryFile();
        return false;
    }
    engine::Log::Info("Downloaded file: " + path);
    return true;
}

void DefaultRequest::RemoveTemporaryFile() {
    if (temporaryPath_.empty()) return;
    std::error_code ec;
    fs::remove(temporaryPath_, ec);
}

} // namespace qv
