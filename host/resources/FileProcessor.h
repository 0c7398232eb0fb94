#pragma once
// The UI resource server: the view kit hands it every resource the page asks for. It sorts each
// request by the markers in its address into a kind and queues it on the processor of that kind;
// every frame each registered kind gets one bounded pass of its processor. Creator icons are
// answered at once on the requesting thread.
#include "host/resources/ICaptureFileSource.h"
#include "host/resources/ICharacterThumbnailLibrary.h"
#include "host/resources/ICreatorIconSource.h"
#include "host/resources/IManuscriptThumbnailLibrary.h"
#include "host/resources/IUIResourceServer.h"
#include "host/resources/ResourceProcessorBase.h"
#include "host/resources/StaticUIAssetsProcessor.h"

#include "engine/Component.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

class MobileUIFileHandler;

enum class ResponseTypes {
    UNKNOWN = 0,
    STATIC_UI_ASSETS = 1,
    MANUSCRIPT_THUMBNAIL = 2,
    CHARACTER_THUMBNAIL = 3,
    CC_ICON = 4,
    CC_VARIATION_ICON = 5,
    CC_VOICE_ICON = 6,
    CAPTURE_THUMBNAIL = 7,
};

// Where the non-page processors find their data. Each getter is called per request or pass and
// may return null (then those requests fail).
struct UIResourceSources {
    std::function<IManuscriptThumbnailLibrary*()> manuscripts;
    std::function<ICharacterThumbnailLibrary*()> characters;
    std::function<ICaptureFileSource*()> captures;
    std::function<ICreatorIconSource*()> creatorIcons;

    // Through the application's service locators.
    static UIResourceSources Default();
};

class FileProcessor : public engine::Component, public IUIResourceServer {
public:
    inline static const std::string STATIC_UI_ASSETS = "UIAssets";
    inline static const std::string MANUSCRIPT_THUMBNAIL = "/manuscriptThumb/";
    inline static const std::string CHARACTER_THUMBNAIL = "/characterThumb/";
    inline static const std::string CC_ICON = "CCMainIcon";
    inline static const std::string CC_VARIATION_ICON = "CCVariationIcon";
    inline static const std::string CC_VOICE_ICON = "CCVoiceIcon";
    inline static const std::string CAPTURE_THUMBNAIL = "PreviewCapture";

    // An empty processor map. RegisterProcessors builds the host's processors from the settings
    // and sources.
    FileProcessor();
    explicit FileProcessor(StaticUIAssetsProcessor::Settings pageSettings,
                           UIResourceSources sources = UIResourceSources::Default());
    ~FileProcessor() override;

    // Registers the processor for a kind; a kind registered twice throws std::invalid_argument.
    void AddResourceProcessors(ResponseTypes kind, std::shared_ptr<ResourceProcessorBase> processor);
    // The host's processors, in the host's order: page files (1); one thumbnail processor (2, 3);
    // captures (7); one icon processor (4, 5, 6).
    void RegisterProcessors() override;
    // Lines up one pass per registered kind, in registration order, from the next frame on.
    void StartProcessing() override;
    bool IsProcessing() const override { return processRequests; }
    // The one handler the kit's factory returns (made at the first call).
    std::shared_ptr<viewkit::FileHandler> CreateMobileFileHandler() override;

    // Sorts one request and queues it; icons are answered before this returns. Any thread.
    void AddResponse(WrappedResponsePtr response);
    // The kind an address asks for: the first marker found anywhere in it decides.
    static ResponseTypes KindOf(std::string_view url);

    std::shared_ptr<ResourceProcessorBase> ProcessorFor(ResponseTypes kind) const;
    const std::vector<std::shared_ptr<ResourceProcessorBase>>& ProcessorQueues() const { return processorQueues; }
    std::shared_ptr<std::recursive_mutex> LockObject() const { return lockObject_; }

    void Update() override;
    void OnDestroy() override;

private:
    StaticUIAssetsProcessor::Settings pageSettings_;
    UIResourceSources sources_;
    std::shared_ptr<std::recursive_mutex> lockObject_;
    bool processRequests = false;
    std::vector<std::pair<ResponseTypes, std::shared_ptr<ResourceProcessorBase>>> resourceProcessors;
    std::vector<std::shared_ptr<ResourceProcessorBase>> processorQueues;
    std::shared_ptr<MobileUIFileHandler> handler_;
};

} // namespace qv
