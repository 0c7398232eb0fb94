/*
 * Turns catalogue files into load commands, chosen by file extension. AddCatalogueRequests
 * registers one handler per extension; a handler starts a routine that gathers what its command
 * needs, such as a parsed meta or a matching thumbnail, and puts the command on one of the
 * request's queues. Animator and animation data go to the highest queue and are counted in the
 * request's job counters, voices have their own queue, and the rest go to the low one. A routine
 * that lacks something essential ends without queueing anything.
 */
#include "content/ContentLoadRequest.h"

#include "content/LoadAnimationMetaData.h"
#include "content/LoadAnimatorCommand.h"
#include "content/LoadCustomCharacterCommand.h"
#include "content/LoadFacialAnimationData.h"
#include "content/LoadPlotContentCommand.h"
#include "content/LoadVideoContentCommand.h"
#include "content/PackedFileBytes.h"
#include "content/VoiceLoadCommands.h"
#include "engine/JsonParse.h"

#include <filesystem>

namespace qv {
namespace {

using Request = ContentLoadRequest<ContentBase>;

// Gives the name of the innermost folder: "Content/plots/intro/a.wav" yields "intro", and a path
// without a folder yields an empty string.
std::string ParentFolderName(const FileHandlePtr& file) {
    return std::filesystem::path(file->InternalPath()).parent_path().filename().string();
}

// The file and copy handler are taken by value so that the routine's frame owns them if it runs
// after the handler has returned. The request and queue are merely referred to and must stay alive
// until the routine ends. The same holds for the other routines here.
engine::Routine AnimatorRequest(Request* request, Request::CommandQueue& queue, FileHandlePtr file,
                                std::shared_ptr<ICopyContentFile> copyHandler) {
    auto content = std::make_shared<ContentFile>(file, file->NameWithoutExtension(), "0");
    queue.Enqueue(std::make_shared<LoadAnimatorCommand>(std::make_shared<AsynchLoadHandler>(), std::move(copyHandler),
                                                        std::move(content), LoadPriority::Highest),
                  Request::kHighestQueue);
    // Raised in the same step as the enqueue, with no suspension between, so the count and the
    // queue stay in step for other main-loop code.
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
    // Database files are counted twice, as prioritized jobs and as database jobs; animators raise
    // just the first counter.
    ++request->DatabaseJobs;
    co_return;
}

engine::Routine FacialAnimationRequest(Request* request, Request::CommandQueue& queue, FileHandlePtr file,
                                       std::shared_ptr<ICopyContentFile> copyHandler) {
    auto content = std::make_shared<ContentFile>(file, "FacialAnimations", "0");
    queue.Enqueue(std::make_shared<LoadFacialAnimationData>(std::make_shared<AsynchLoadHandler>(), std::move(copyHandler),
                                                            std::move(content), LoadPriority::Highest),
                  Request::kHighestQueue);
    ++request->PrioritizedJobs;
    ++request->DatabaseJobs;
    co_return;
}

// Voice metas are small; a bigger file is not one.
constexpr std::size_t kMaxVoiceMetaBytes = 1 << 20;

engine::Routine VoiceRequest(Request::CommandQueue& queue, FileHandlePtr file, ContentLocation location,
                             std::shared_ptr<ICopyContentFile> copyHandler) {
    std::shared_ptr<const std::vector<std::uint8_t>> bytes;
    // The length is checked before reading so that an oversized file is not loaded into memory.
    // The limit is inclusive: 1048576 bytes are read, 1048577 are not. A negative length also
    // skips the read and leaves bytes null.
    if (file->Length() >= 0 && file->Length() <= static_cast<std::int64_t>(kMaxVoiceMetaBytes)) {
        bytes = ReadPackedFileBytes(*file);
    }
    // The size is tested again on the bytes actually read, which need not match the length
    // reported earlier.
    if (!bytes || bytes->size() > kMaxVoiceMetaBytes) {
        engine::Log::Warning("Voice meta " + file->FullName() + " cannot be read");
        co_return;
    }
    const engine::Json meta = engine::ParseJson(bytes->begin(), bytes->end(), false);
    // Text that does not parse arrives as a discarded value, and valid JSON such as an array or a
    // number is refused as well, so Make is handed an object.
    if (meta.is_discarded() || !meta.is_object()) {
        engine::Log::Warning("Voice meta " + file->FullName() + " is not a JSON object");
        co_return;
    }
    // Make may give no command for this meta; then nothing is queued and no warning is logged
    // here.
    if (ContentLoadCommandPtr<ContentBase> command = VoiceLoadCommands::Make(file, meta, location, std::move(copyHandler))) {
        queue.Enqueue(std::move(command), Request::kVoiceQueue);
    }
}

engine::Routine VideoContentRequest(Request::CommandQueue& queue, FileHandlePtr file, ContentLocation location,
                                    std::shared_ptr<ICopyContentFile> copyHandler) {
    engine::Log::Info("Loading Video Content: " + file->FullName());
    std::shared_ptr<ContentFile> content = ContentFile::ParseContentFile(file);
    // A null result means that the file name does not follow the content naming rule, so the video
    // is left out.
    if (!content) co_return;
    content->SetContentLocation(location);
    queue.Enqueue(std::make_shared<LoadVideoContentCommand>(nullptr, std::move(copyHandler), std::move(content),
                                                            LoadPriority::Normal),
                  Request::kLowQueue);
}

engine::Routine QuordocContentRequest(Request* request, Request::CommandQueue& queue, FileHandlePtr file,
                                      ContentLocation location) {
    const CachedAssetsPath* plots = request->CachedPaths() ? request->CachedPaths()->FindAssetPath("Content/plots") : nullptr;
    // Without the plots folder the manuscript itself is not queued either, not just its recordings
    // and thumbnail.
    if (!plots) co_return;
    const std::string name = file->NameWithoutExtension();
    std::vector<FileHandlePtr> found;
    plots->FindContentInternal(found, {".wav", ".phonemes"});
    std::vector<FileHandlePtr> recordings;
    for (FileHandlePtr& f : found) {
        // Recordings belong to a manuscript through their direct parent folder. For
        // "intro.quordoc", "intro/a.wav" is taken, while "intro/takes/a.wav" is not, because its
        // parent is "takes". Letter case counts.
        if (f && ParentFolderName(f) == name) recordings.push_back(std::move(f));
    }
    std::vector<FileHandlePtr> pictures;
    plots->FindContentInternal(pictures, {".png"});
    FileHandlePtr thumbnail;
    for (const FileHandlePtr& p : pictures) {
        // The first picture with the manuscript's name wins, whatever its folder. With no match
        // the thumbnail stays null and the command is queued all the same.
        if (p && p->NameWithoutExtension() == name) {
            thumbnail = p;
            break;
        }
    }
    queue.Enqueue(std::make_shared<LoadPlotContentCommand>(file, std::move(thumbnail), std::move(recordings), location),
                  Request::kLowQueue);
}

engine::Routine QCDContentRequest(Request* request, Request::CommandQueue& queue, FileHandlePtr file,
                                  ContentLocation location) {
    const CachedAssetsPath* characters =
        request->CachedPaths() ? request->CachedPaths()->FindAssetPath("Content/customcharacters") : nullptr;
    if (!characters) co_return;
    const std::string name = file->NameWithoutExtension();
    std::vector<FileHandlePtr> pictures;
    characters->FindContentInternal(pictures, {".png"});
    FileHandlePtr thumbnail;
    for (const FileHandlePtr& p : pictures) {
        // Matched by file name as for manuscripts: "anna.qcd" takes the first "anna.png" found
        // under the custom characters folder, or goes on without a thumbnail.
        if (p && p->NameWithoutExtension() == name) {
            thumbnail = p;
            break;
        }
    }
    queue.Enqueue(std::make_shared<LoadCustomCharacterCommand>(file, std::move(thumbnail), location), Request::kLowQueue);
}

} // namespace

void AddCatalogueRequests(Request& request) {
    // The handlers keep this plain pointer, so the request must outlive them. They are ordinary
    // functions that pass it on as an argument, which leaves the routines independent of the
    // lambda's own lifetime.
    Request* self = &request;
    auto animator = [self](Request::CommandQueue& q, FileHandlePtr f, ContentLocation,
                           std::shared_ptr<ICopyContentFile> c) { return AnimatorRequest(self, q, std::move(f), std::move(c)); };
    request.Handlers()[".animator"] = animator;
    request.Handlers()[".controller"] = animator;
    request.Handlers()[".animationdata"] = [self](Request::CommandQueue& q, FileHandlePtr f, ContentLocation,
                                                  std::shared_ptr<ICopyContentFile> c) {
        return AnimationMetaDataRequest(self, q, std::move(f), std::move(c));
    };
    request.Handlers()[".facialanimation"] = [self](Request::CommandQueue& q, FileHandlePtr f, ContentLocation,
                                                    std::shared_ptr<ICopyContentFile> c) {
        return FacialAnimationRequest(self, q, std::move(f), std::move(c));
    };
    request.Handlers()[".voicemeta"] = [](Request::CommandQueue& q, FileHandlePtr f, ContentLocation l,
                                          std::shared_ptr<ICopyContentFile> c) {
        return VoiceRequest(q, std::move(f), l, std::move(c));
    };
    request.Handlers()[".mp4"] = [](Request::CommandQueue& q, FileHandlePtr f, ContentLocation l,
                                    std::shared_ptr<ICopyContentFile> c) {
        return VideoContentRequest(q, std::move(f), l, std::move(c));
    };
    request.Handlers()[".quordoc"] = [self](Request::CommandQueue& q, FileHandlePtr f, ContentLocation l,
                                            std::shared_ptr<ICopyContentFile>) {
        return QuordocContentRequest(self, q, std::move(f), l);
    };
    request.Handlers()[".qcd"] = [self](Request::CommandQueue& q, FileHandlePtr f, ContentLocation l,
                                        std::shared_ptr<ICopyContentFile>) {
        return QCDContentRequest(self, q, std::move(f), l);
    };
}

} // namespace qv
