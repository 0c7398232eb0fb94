#include "content/ContentLoadRequest.h"

#include "content/LoadAnimationMetaData.h"
#include "content/LoadAnimatorCommand.h"
#include "content/LoadPlotContentCommand.h"
#include "content/LoadVideoContentCommand.h"

#include <filesystem>

namespace qv {
namespace {

using Request = ContentLoadRequest<ContentBase>;

std::string ParentFolderName(const FileHandlePtr& file) {
    return std::filesystem::path(file->InternalPath()).parent_path().filename().string();
}

engine::Routine AnimatorRequest(Request* request, Request::CommandQueue& queue, FileHandlePtr file,
                                std::shared_ptr<ICopyContentFile> copyHandler) {
    auto content = std::make_shared<ContentFile>(file, file->NameWithoutExtension(), "0");
    queue.Enqueue(std::make_shared<LoadAnimatorCommand>(std::make_shared<AsynchLoadHandler>(), std::move(copyHandler),
                                                        std::move(content), LoadPriority::Highest),
                  Request::kHighestQueue);
    ++request->PrioritizedJobs;
    co_return;
}

engine::Routine AnimationMetaDataRequest(Request* request, Request::CommandQueue& queue, FileHandlePtr file,
                                         std::shared_ptr<ICopyContentFile> copyHandler) {
    auto content = std::make_shared<ContentFile>(file, "AnimationDatabase", "0");
    queue.Enqueue(std::make_shared<LoadAnimationMetaData>(std::make_shared<AsynchLoadHandler>(), std::move(copyHandler),
                                                          std::move(content), LoadPriority::Highest),
                  Request::kHighestQueue);
    ++request->PrioritizedJobs;
    ++request->DatabaseJobs;
    co_return;
}

engine::Routine VideoContentRequest(Request::CommandQueue& queue, FileHandlePtr file, ContentLocation location,
                                    std::shared_ptr<ICopyContentFile> copyHandler) {
    engine::Log::Info("Loading Video Content: " + file->FullName());
    std::shared_ptr<ContentFile> content = ContentFile::ParseContentFile(file);
    if (!content) co_return;
    content->SetContentLocation(location);
    queue.Enqueue(std::make_shared<LoadVideoContentCommand>(nullptr, std::move(copyHandler), std::move(content),
                                                            LoadPriority::Normal),
                  Request::kLowQueue);
}

engine::Routine QuordocContentRequest(Request* request, Request::CommandQueue& queue, FileHandlePtr file,
                                      ContentLocation location) {
    const CachedAssetsPath* plots = request->CachedPaths() ? request->CachedPaths()->FindAssetPath("Content/plots") : nullptr;
    if (!plots) co_return;
    const std::string name = file->NameWithoutExtension();
    std::vector<FileHandlePtr> found;
    plots->FindContentInternal(found, {".wav", ".phonemes"});
    std::vector<FileHandlePtr> recordings;
    for (FileHandlePtr& f : found) {
        if (f && ParentFolderName(f) == name) recordings.push_back(std::move(f));
    }
    std::vector<FileHandlePtr> pictures;
    plots->FindContentInternal(pictures, {".png"});
    FileHandlePtr thumbnail;
    for (const FileHandlePtr& p : pictures) {
        if (p && p->NameWithoutExtension() == name) {
            thumbnail = p;
            break;
        }
    }
    queue.Enqueue(std::make_shared<LoadPlotContentCommand>(file, std::move(thumbnail), std::move(recordings), location),
                  Request::kLowQueue);
}

} // namespace

void AddCatalogueRequests(Request& request) {
    Request* self = &request;
    auto animator = [self](Request::CommandQueue& q, FileHandlePtr f, ContentLocation,
                           std::shared_ptr<ICopyContentFile> c) { return AnimatorRequest(self, q, std::move(f), std::move(c)); };
    request.Handlers()[".animator"] = animator;
    request.Handlers()[".controller"] = animator;
    request.Handlers()[".animationdata"] = [self](Request::CommandQueue& q, FileHandlePtr f, ContentLocation,
                                                  std::shared_ptr<ICopyContentFile> c) {
        return AnimationMetaDataRequest(self, q, std::move(f), std::move(c));
    };
    request.Handlers()[".mp4"] = [](Request::CommandQueue& q, FileHandlePtr f, ContentLocation l,
                                    std::shared_ptr<ICopyContentFile> c) {
        return VideoContentRequest(q, std::move(f), l, std::move(c));
    };
    request.Handlers()[".quordoc"] = [self](Request::CommandQueue& q, FileHandlePtr f, ContentLocation l,
                                            std::shared_ptr<ICopyContentFile>) {
        return QuordocContentRequest(self, q, std::move(f), l);
    };
}

} // namespace qv
