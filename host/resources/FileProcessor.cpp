/*
 * Routes page requests to processors and drives those processors frame by frame.
 * RegisterProcessors fills the map from kind to processor, StartProcessing copies it into the list
 * of passes, AddResponse queues each request by its kind, and Update runs the passes. One
 * recursive mutex is shared with the processors and the file handler. A processor registered after
 * StartProcessing gets no pass from Update until StartProcessing runs again.
 */
#include "host/resources/FileProcessor.h"

#include "host/resources/CaptureThumbnailProcessor.h"
#include "host/resources/CharacterCreatorSVGProcessor.h"
#include "host/startup/CharacterCreatorService.h"
#include "host/files/MobileUIFileHandler.h"
#include "host/resources/ThumbnailAssetProcessor.h"

#include <stdexcept>

namespace qv {

UIResourceSources UIResourceSources::Default() {
    UIResourceSources sources;
    // The creator item catalogue is published as a content database; the one that serves icons
    // implements ICreatorIconSource too. The manuscript library, the character library and the
    // capture storage are plugged in here once their classes implement the matching interface.
    sources.creatorIcons = [] { return dynamic_cast<ICreatorIconSource*>(CharacterCreatorService::ContentDatabase()); };
    return sources;
}

FileProcessor::FileProcessor() : FileProcessor(StaticUIAssetsProcessor::Settings{}) {}

FileProcessor::FileProcessor(StaticUIAssetsProcessor::Settings pageSettings, UIResourceSources sources)
    : pageSettings_(std::move(pageSettings)),
      sources_(std::move(sources)),
      lockObject_(std::make_shared<std::recursive_mutex>()) {}

FileProcessor::~FileProcessor() {
    // The handler holds a raw pointer to this object, and the view kit may keep the handler
    // longer, so the link must be cut here. OnDestroy may have done so already; Detach has to
    // tolerate a second call.
    if (handler_) handler_->Detach();
}

void FileProcessor::AddResourceProcessors(ResponseTypes kind, std::shared_ptr<ResourceProcessorBase> processor) {
    if (!processor) throw std::invalid_argument("FileProcessor: no processor for kind " + std::to_string(static_cast<int>(kind)));
    std::lock_guard lock(*lockObject_);
    for (const auto& [registered, _] : resourceProcessors) {
        if (registered == kind) {
            throw std::invalid_argument("FileProcessor: kind " + std::to_string(static_cast<int>(kind)) + " is registered already");
        }
    }
    // Every processor gets the same mutex. One registered for several kinds receives it again each
    // time, which changes nothing.
    processor->SetQueueLock(lockObject_);
    resourceProcessors.emplace_back(kind, std::move(processor));
}

void FileProcessor::RegisterProcessors() {
    AddResourceProcessors(ResponseTypes::STATIC_UI_ASSETS, std::make_shared<StaticUIAssetsProcessor>(pageSettings_));
    auto thumbnails = std::make_shared<ThumbnailAssetProcessor>(sources_.manuscripts, sources_.characters);
    AddResourceProcessors(ResponseTypes::MANUSCRIPT_THUMBNAIL, thumbnails);
    AddResourceProcessors(ResponseTypes::CHARACTER_THUMBNAIL, thumbnails);
    AddResourceProcessors(ResponseTypes::CAPTURE_THUMBNAIL, std::make_shared<CaptureThumbnailProcessor>(sources_.captures));
    auto icons = std::make_shared<CharacterCreatorSVGProcessor>(sources_.creatorIcons);
    AddResourceProcessors(ResponseTypes::CC_ICON, icons);
    AddResourceProcessors(ResponseTypes::CC_VARIATION_ICON, icons);
    AddResourceProcessors(ResponseTypes::CC_VOICE_ICON, icons);
}

void FileProcessor::StartProcessing() {
    std::lock_guard lock(*lockObject_);
    // Clearing first keeps a second start from doubling the passes. A shared processor is listed
    // once per kind: the host's set makes seven entries from four processors, so the thumbnail
    // processor runs twice a frame and the icon processor three times.
    processorQueues.clear();
    for (const auto& [kind, processor] : resourceProcessors) processorQueues.push_back(processor);
    processRequests = true;
}

std::shared_ptr<viewkit::FileHandler> FileProcessor::CreateMobileFileHandler() {
    if (!handler_) {
        handler_ = std::make_shared<MobileUIFileHandler>(this, lockObject_);
        MobileUIFileHandler::SetInstance(handler_);
    }
    return handler_;
}

ResponseTypes FileProcessor::KindOf(std::string_view url) {
    // The order of this table decides, not the position in the address: one containing both
    // "PreviewCapture" and "/manuscriptThumb/" is a manuscript thumbnail. An address with no
    // marker is taken for a page file, so UNKNOWN is not returned.
    static const std::pair<const std::string*, ResponseTypes> markers[] = {
        {&MANUSCRIPT_THUMBNAIL, ResponseTypes::MANUSCRIPT_THUMBNAIL},
        {&CHARACTER_THUMBNAIL, ResponseTypes::CHARACTER_THUMBNAIL},
        {&CC_ICON, ResponseTypes::CC_ICON},
        {&CC_VARIATION_ICON, ResponseTypes::CC_VARIATION_ICON},
        {&CC_VOICE_ICON, ResponseTypes::CC_VOICE_ICON},
        {&CAPTURE_THUMBNAIL, ResponseTypes::CAPTURE_THUMBNAIL},
    };
    for (const auto& [marker, kind] : markers) {
        if (url.find(*marker) != std::string_view::npos) return kind;
    }
    return ResponseTypes::STATIC_UI_ASSETS;
}

std::shared_ptr<ResourceProcessorBase> FileProcessor::ProcessorFor(ResponseTypes kind) const {
    // AddResponse already holds this mutex when it calls here, which is why it must be recursive.
    std::lock_guard lock(*lockObject_);
    for (const auto& [registered, processor] : resourceProcessors) {
        if (registered == kind) return processor;
    }
    return nullptr;
}

void FileProcessor::AddResponse(WrappedResponsePtr response) {
    if (!response) return;
    const ResponseTypes kind = KindOf(response->SourceURL());
    // Held across the icon pass, so icons are answered in request order.
    std::lock_guard lock(*lockObject_);
    const std::shared_ptr<ResourceProcessorBase> processor = ProcessorFor(kind);
    if (!processor) {
        response->SignalFailure();
        return;
    }
    processor->AddResourceResponse(std::move(response));
    // This pass runs on the calling thread and does not look at processRequests, so icons are
    // processed even before StartProcessing. Requests of the other kinds wait for Update.
    if (kind == ResponseTypes::CC_ICON || kind == ResponseTypes::CC_VARIATION_ICON || kind == ResponseTypes::CC_VOICE_ICON) {
        processor->ProcessResponses();
    }
}

void FileProcessor::Update() {
    if (!processRequests) return;
    for (const auto& processor : processorQueues) processor->ProcessResponses();
}

void FileProcessor::OnDestroy() {
    if (handler_) handler_->Detach();
}

} // namespace qv
