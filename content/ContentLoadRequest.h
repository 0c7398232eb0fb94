#pragma once
// Turns listed content files into load commands: listings are taken in priority order, a handler
// picked by the file's extension queues the matching command, and the database update then runs
// the commands. Main thread only.
#include "content/ContentBase.h"
#include "content/ContentFile.h"
#include "content/ContentLoadCommand.h"
#include "content/LoadInvalidCommand.h"
#include "content/UnzipVoiceContent.h"
#include "engine/Log.h"
#include "engine/Routine.h"
#include "host/files/CachedAssetsPath.h"
#include "host/platform/CrashHelp.h"
#include "host/helpers/PriorityQueue.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace qv {

// Makes the load command of a content file.
template <class T>
class ILoadHandlerFactory {
public:
    virtual ~ILoadHandlerFactory() = default;
    virtual ContentLoadCommandPtr<T> ConstructHandler(std::shared_ptr<ILoadHandler> loadHandler,
                                                      std::shared_ptr<ICopyContentFile> copyHandler,
                                                      std::shared_ptr<ContentFile> file, LoadPriority priority,
                                                      bool editorMode) = 0;
};

class ContentLoadRequestWrapper {
public:
    template <class T>
    class ContentLoadRequest;
};

// The content catalogue's further handlers (CatalogueRequests.cpp).
// ".animationdata": the animation metadata command under the id "AnimationDatabase" (highest
// priority, queue 4). ".animator" and ".controller": an animator command (highest priority, queue 4, the content file
// keeps BuiltinPath). ".mp4": a video command when the name follows the rule (queue 0).
// ".quordoc": a template manuscript command with its packed thumbnail and recordings (queue 0).
// ".facialanimation": the facial animation command under "FacialAnimations" (highest priority,
// queue 4). ".voicemeta": the voice command the speech subsystem makes for the meta (queue 1).
// ".qcd": a custom-character command with its packed thumbnail (queue 0).
void AddCatalogueRequests(ContentLoadRequestWrapper::ContentLoadRequest<ContentBase>& request);

template <class T>
class ContentLoadRequestWrapper::ContentLoadRequest {
public:
    using CommandPtr = ContentLoadCommandPtr<T>;
    using CommandQueue = PriorityQueue<CommandPtr>;
    using Handler = std::function<engine::Routine(CommandQueue& queue, FileHandlePtr file, ContentLocation location,
                                                  std::shared_ptr<ICopyContentFile> copyHandler)>;

    struct FileListing {
        FileListing(ContentLocation location, FileHandlePtr file, std::shared_ptr<ICopyContentFile> copyHandler)
            : contentLocation(location), File(std::move(file)), CopyHandler(std::move(copyHandler)) {}
        ContentLocation contentLocation;
        FileHandlePtr File;
        std::shared_ptr<ICopyContentFile> CopyHandler;
    };
    using ListingPtr = std::shared_ptr<FileListing>;

    // Queue priorities of the commands.
    static constexpr std::int32_t kHighestQueue = 4;
    static constexpr std::int32_t kContentFileQueue = 2;
    static constexpr std::int32_t kVoiceQueue = 1;
    static constexpr std::int32_t kLowQueue = 0;
    inline static std::int32_t ZIP_BUFFER_SIZE = 32768;
    // What a voice or language archive may hold.
    inline static UnzipLimits ZipLimits{};

    explicit ContentLoadRequest(std::shared_ptr<const CachedAssetsPath> cachedPaths = nullptr, bool editorMode = false)
        : cachedPaths_(std::move(cachedPaths)), editorMode_(editorMode) {
        handlers_[".qcf"] = [this](CommandQueue& q, FileHandlePtr f, ContentLocation l,
                                   std::shared_ptr<ICopyContentFile> c) { return ContentRequest(this, q, f, l, c); };
        handlers_[".zip"] = [this](CommandQueue&, FileHandlePtr f, ContentLocation l,
                                   std::shared_ptr<ICopyContentFile> c) { return UnzipVoiceContent(loadPaths_, f, l, c, ZipLimits); };
        if constexpr (std::is_same_v<T, ContentBase>) {
            handlers_[".content"] = [this](CommandQueue& q, FileHandlePtr f, ContentLocation l,
                                           std::shared_ptr<ICopyContentFile> c) {
                return InvalidContentRequest(this, q, f, l, c);
            };
            AddCatalogueRequests(*this);
        } else {
            // Other catalogues make every content file's command with their own factory.
            handlers_[".content"] = [this](CommandQueue& q, FileHandlePtr f, ContentLocation l,
                                           std::shared_ptr<ICopyContentFile> c) { return ContentRequest(this, q, f, l, c); };
        }
    }
    ContentLoadRequest(const ContentLoadRequest&) = delete;
    ContentLoadRequest& operator=(const ContentLoadRequest&) = delete;

    void SetHandlerFactory(std::shared_ptr<ILoadHandlerFactory<T>> factory) { handlerFactory_ = std::move(factory); }
    void PushPath(ListingPtr listing, std::int32_t priority) { loadPaths_.Enqueue(std::move(listing), priority); }
    void PushPath(ContentLocation location, FileHandlePtr file, std::int32_t priority) {
        PushPath(std::make_shared<FileListing>(location, std::move(file), nullptr), priority);
    }
    void PushExternalContentLoadCommand(CommandPtr command, std::int32_t priority) {
        loader_.Enqueue(std::move(command), priority);
    }

    // Takes every listing, highest priority first, and runs its handler; a handler that waits is
    // stepped once per frame. A handler that fails is logged and the pass goes on.
    engine::Routine Execute() { return ExecuteRoutine(this); }

    CommandQueue* GetLoadCommands() { return &loader_; }
    PriorityQueue<ListingPtr>& LoadPaths() { return loadPaths_; }
    const std::shared_ptr<const CachedAssetsPath>& CachedPaths() const { return cachedPaths_; }
    bool EditorMode() const { return editorMode_; }
    // The handler table, by extension with its dot (exact, case-sensitive).
    std::map<std::string, Handler>& Handlers() { return handlers_; }

    std::int32_t PrioritizedJobs = 0;
    std::int32_t DatabaseJobs = 0;
    std::vector<std::shared_ptr<ContentFile>> LoggedContent;

    // The entries of an existing folder; nullopt when it does not exist.
    static std::optional<std::vector<std::filesystem::path>> GetFilesInDirectory(const std::filesystem::path& folder) {
        std::error_code ec;
        if (!std::filesystem::is_directory(folder, ec)) return std::nullopt;
        std::vector<std::filesystem::path> entries;
        for (const auto& e : std::filesystem::directory_iterator(folder, ec)) entries.push_back(e.path());
        return entries;
    }

private:
    static engine::Routine ExecuteRoutine(ContentLoadRequest* self) {
        while (self->loadPaths_.NumItems() > 0) {
            ListingPtr listing;
            std::int32_t priority = 0;
            self->loadPaths_.Dequeue(listing, priority);
            if (!listing || !listing->File) continue;
            auto handler = self->handlers_.find(listing->File->Extension());
            if (handler == self->handlers_.end()) continue;
            engine::Routine routine;
            bool running = false;
            try {
                routine = handler->second(self->loader_, listing->File, listing->contentLocation, listing->CopyHandler);
                running = routine.Step();
            } catch (const std::exception& e) {
                CrashHelp::Report("ContentLoadRequest", "Handling " + listing->File->FullName() + " failed: " + e.what(), &e);
                running = false;
            }
            while (running) {
                co_await engine::NextFrame{};
                try {
                    running = routine.Step();
                } catch (const std::exception& e) {
                    CrashHelp::Report("ContentLoadRequest", "Handling " + listing->File->FullName() + " failed: " + e.what(), &e);
                    running = false;
                }
            }
        }
    }

    // ".qcf": the factory's command when the name follows the rule, otherwise an invalid record
    // under the lower-cased name, remembered in LoggedContent.
    static engine::Routine ContentRequest(ContentLoadRequest* self, CommandQueue& queue, FileHandlePtr file,
                                          ContentLocation location, std::shared_ptr<ICopyContentFile> copyHandler) {
        std::shared_ptr<ContentFile> content = ContentFile::ParseContentFile(file);
        if (content) {
            content->SetContentLocation(location);
            if (self->handlerFactory_) {
                CommandPtr command = self->handlerFactory_->ConstructHandler(nullptr, copyHandler, content,
                                                                             LoadPriority::Normal, self->editorMode_);
                queue.Enqueue(std::move(command), kContentFileQueue);
            }
            co_return;
        }
        std::string id = file->NameWithoutExtension();
        std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        content = std::make_shared<ContentFile>(file, id, "0");
        content->SetContentLocation(location);
        self->LoggedContent.push_back(content);
        if constexpr (std::is_same_v<T, ContentBase>) {
            queue.Enqueue(std::make_shared<LoadInvalidCommand>(nullptr, copyHandler, content, LoadPriority::Normal), kLowQueue);
        } else {
            engine::Log::Warning("Skipped a content file whose name carries no checksum: " + file->FullName());
        }
    }

    // ".content": an invalid record when the name follows the rule; otherwise nothing.
    static engine::Routine InvalidContentRequest(ContentLoadRequest*, CommandQueue& queue, FileHandlePtr file,
                                                 ContentLocation location, std::shared_ptr<ICopyContentFile> copyHandler) {
        std::shared_ptr<ContentFile> content = ContentFile::ParseContentFile(file);
        if (!content) co_return;
        content->SetContentLocation(location);
        if constexpr (std::is_same_v<T, ContentBase>) {
            queue.Enqueue(std::make_shared<LoadInvalidCommand>(nullptr, copyHandler, content, LoadPriority::Normal), kLowQueue);
        }
    }

    std::map<std::string, Handler> handlers_;
    PriorityQueue<ListingPtr> loadPaths_;
    CommandQueue loader_;
    std::shared_ptr<ILoadHandlerFactory<T>> handlerFactory_;
    std::shared_ptr<const CachedAssetsPath> cachedPaths_;
    bool editorMode_ = false;
};

template <class T>
using ContentLoadRequest = ContentLoadRequestWrapper::ContentLoadRequest<T>;

} // namespace qv
