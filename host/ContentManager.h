#pragma once
// The content catalogue as far as start-up uses it. Until the content subsystem lands it holds no
// content: an update finishes at once with full progress.
#include "host/BuildSetting.h"
#include "host/CachedAssetsPath.h"
#include "host/ContentLoaderBase.h"

#include "engine/Component.h"

#include <functional>
#include <memory>
#include <vector>

namespace qv {

class ContentManager : public engine::Component, public ContentLoaderBase {
public:
    using ProgressCallback = std::function<void(float)>;

    static ContentManager* Instance();

    void Setup(std::shared_ptr<const CachedAssetsPath> cachedPaths, bool externalUpdate);
    void Initialize(const BuildSetting& activeBuildSetting, ProgressCallback progressCallback,
                    std::function<void()> contentReadyCallback, bool editorMode);
    bool DatabaseReady() const { return !IsLoadingContent(); }

    bool IsLoadingContent() const override { return loading_; }
    void RegisterContentAddedEvent(ContentHandler handler) override { added_.push_back(std::move(handler)); }
    void RegisterContentRemovedEvent(ContentHandler handler) override { removed_.push_back(std::move(handler)); }
    void ApplicationBecameActive() override;
    void ApplicationResignedActive() override;
    void ApplicationTerminated() override {}

    void Awake() override;
    void OnDestroy() override;

private:
    std::shared_ptr<const CachedAssetsPath> cachedPaths_;
    std::vector<ContentHandler> added_;
    std::vector<ContentHandler> removed_;
    bool loading_ = false;
};

} // namespace qv
