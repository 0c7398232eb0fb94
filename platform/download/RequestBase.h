#pragma once
// One file to fetch: its address, where it goes, the product id, the CRC-32 the file must have,
// its kind and its state. Every state change is reported through Notify ("bundleStatusChanged" on
// the page); after a good download the install step of the content catalogue takes the file.
// Main thread only.
#include "content/ContentTypes.h"
#include "content/IDownloadRequest.h"
#include "engine/Json.h"
#include "engine/Routine.h"
#include "platform/download/ContentDownloadType.h"
#include "platform/download/DownloadStatus.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine {
class HttpRequest;
}

namespace qv {

class ContentUpdateBase;

class RequestBase : public IDownloadRequest, public std::enable_shared_from_this<RequestBase> {
public:
    // Saves the finished transfer; false when the file could not be put in place.
    using CompletionHandler = std::function<bool(engine::HttpRequest& download)>;
    using ProgressHandler = std::function<void(const engine::Json& state)>;
    using ErrorHandler = std::function<void(const engine::Json& state, DownloadStatus status)>;
    using StateHandler = std::function<void(const engine::Json& formatted, ContentState state)>;

    static constexpr float TIME_OUT = 1200.f;
    static constexpr float REQUIRED_MAGNITUDE = 0.002f;
    static constexpr float TIME_INCREMENT = 0.05f;
    static constexpr float PROGRESS_INCREMENT = 0.05f;
    static constexpr float PROGRESS_EPSILON = 0.01f;
    // A transfer that gets fewer bytes than this rate over a whole window fails: a host that
    // drips its answer frees the transfer slot it holds.
    static constexpr double MIN_BYTES_PER_SECOND = 1024.0;
    static constexpr double RATE_WINDOW_SECONDS = 30.0;

    ~RequestBase() override = default;

    std::string SourceURL;
    std::string DestinationURL;
    std::string ID;
    std::uint32_t Checksum = 0;
    bool TimedOut = false;
    ContentState State = ContentState::Pending;
    std::shared_ptr<ContentUpdateBase> ContentUpdateObject;
    ContentDownloadType ContentType = ContentDownloadType::UnknownType;
    bool ReconciledRequest = false;
    bool RequestCancelled = false;
    bool BackgroundEnabled = false;
    bool IsActive = false;
    // Why the transfer or its saving failed, as the page shows it; empty while nothing failed.
    std::string FailureReason;
    CompletionHandler OnComplete;
    ProgressHandler OnProgress;
    ErrorHandler OnError;
    StateHandler Notify;

    float CurrentProgress() const { return downloadProgress; }

    // 0 when other is set and has an equal ID, else 1.
    virtual int CompareTo(const RequestBase* other) const;
    // Clears the handlers; the install step is handed on, not kept.
    virtual void Dispose();
    virtual bool SaveFileToPersistantStorage(const std::string& path, engine::HttpRequest& download);
    virtual void SetProgressExternal(float progress);
    // The download as a routine; onFinished runs last, whatever the outcome.
    virtual engine::Routine Execute(std::function<void()> onFinished) = 0;
    virtual bool CheckTimeout() = 0;
    virtual void CheckProgress() = 0;
    virtual void CancelDownload() = 0;
    virtual void Activate() = 0;

    void ChangeState(ContentState state);
    void Error(DownloadStatus status);
    // {"productId", "status", "progress", "type", "contentData"}, and "reason" once it failed.
    engine::Json GetFormattedState() const override;

    void SetCompletionHandler(CompletionHandler handler) { OnComplete = std::move(handler); }
    void SetProgressHandler(ProgressHandler handler) { OnProgress = std::move(handler); }
    void SetErrorHandler(ErrorHandler handler) { OnError = std::move(handler); }
    void SetNotifictions(StateHandler handler) { Notify = std::move(handler); }
    void SetContentUpdateObject(std::shared_ptr<ContentUpdateBase> update) { ContentUpdateObject = std::move(update); }
    void SetCancelled() { RequestCancelled = true; }

protected:
    float downloadProgress = 0.f;
    double lastTime = 0.0;
    float lastProgress = 0.f;
    float timer = 0.f;
    float nextProgress = 0.f;
};

} // namespace qv
