#pragma once
// The base of the load commands: one content file (or one ready record, or one voice listing)
// turned into a record and reported to the database update that runs it. Main thread only.
#include "content/ContentFile.h"
#include "content/LoadPriority.h"
#include "engine/AssetArchive.h"
#include "engine/Routine.h"
#include "host/files/IFileHandle.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace qv {

class ICopyContentFile;

enum class LoadHandlerState : std::int32_t {
    Idle = 0,
    Running = 1,
    Finished = 2,
    Abort = 3,
    Error = 4,
};

class LoadHandlerContext {
public:
    LoadHandlerState GetState() const { return state_; }
    void SetState(LoadHandlerState state) { state_ = state; }

private:
    LoadHandlerState state_ = LoadHandlerState::Idle;
};

// Loads the asset archive of a content file.
class ILoadHandler {
public:
    virtual ~ILoadHandler() = default;
    virtual engine::AssetArchivePtr Bundle() const = 0;
    virtual void SetBundle(engine::AssetArchivePtr bundle) = 0;
    virtual engine::Routine Load(FileHandlePtr file) = 0;
};

// Reads the file through its handle (packed or on storage) and parses the archive on a worker,
// polled once per frame. Bundle stays null after an error or an abort.
class AsynchLoadHandler : public ILoadHandler {
public:
    engine::AssetArchivePtr Bundle() const override { return bundle_; }
    void SetBundle(engine::AssetArchivePtr bundle) override { bundle_ = std::move(bundle); }
    engine::Routine Load(FileHandlePtr file) override;
    LoadHandlerContext& GetContext() { return context_; }

private:
    static engine::Routine LoadRoutine(AsynchLoadHandler* self, FileHandlePtr file);
    engine::AssetArchivePtr bundle_;
    LoadHandlerContext context_;
};

template <class T>
class ContentLoadCommand {
public:
    // (id, record or null, kind, priority). The record is handed over to the receiver.
    using ContentLoadedCallback =
        std::function<void(const std::string& id, std::shared_ptr<T> record, ContentLoadType type, LoadPriority priority)>;

    static constexpr const char* ContentFileDefix = ".content";
    static constexpr const char* CacheFileDefix = ".cache";
    static constexpr const char* VoiceFileDefix = ".voice";

    ContentLoadCommand(std::shared_ptr<ILoadHandler> loadHandler, std::shared_ptr<ICopyContentFile> copyHandler,
                       std::shared_ptr<ContentFile> file, LoadPriority priority)
        : FileHandle(std::move(file)), Priority(priority), LoadHandler(std::move(loadHandler)),
          CopyHandler(std::move(copyHandler)) {
        if (FileHandle) {
            id_ = FileHandle->ID;
            checksum_ = FileHandle->Checksum;
        }
    }
    // For commands without a content file of their own.
    ContentLoadCommand(std::string id, std::uint32_t checksum, LoadPriority priority)
        : Priority(priority), id_(std::move(id)), checksum_(checksum) {}
    virtual ~ContentLoadCommand() = default;
    ContentLoadCommand(const ContentLoadCommand&) = delete;
    ContentLoadCommand& operator=(const ContentLoadCommand&) = delete;

    const std::string& ID() const { return id_; }
    std::uint32_t Checksum() const { return checksum_; }

    std::shared_ptr<ContentFile> FileHandle;
    bool IsActive = false;
    LoadPriority Priority;
    std::shared_ptr<ILoadHandler> LoadHandler;
    std::shared_ptr<ICopyContentFile> CopyHandler;
    ContentLoadedCallback ContentLoadedCallbackFn;

    // The command's work; sets IsActive at its first step. The command must outlive the routine.
    virtual engine::Routine LoadContent() = 0;

    void ContentLoadedCompletionHandler(ContentLoadedCallback callback) { ContentLoadedCallbackFn = std::move(callback); }
    void DoneLoading() { IsActive = false; }
    void DeleteFile() { DeleteContentFile(FileHandle.get()); }

protected:
    // Calls the completion callback when one is set.
    void Report(const std::string& id, std::shared_ptr<T> record, ContentLoadType type) {
        if (ContentLoadedCallbackFn) ContentLoadedCallbackFn(id, std::move(record), type, Priority);
    }

private:
    std::string id_;
    std::uint32_t checksum_ = 0;
};

template <class T>
using ContentLoadCommandPtr = std::shared_ptr<ContentLoadCommand<T>>;

} // namespace qv
