/*
 * Answers the content-manager interface from an empty store: lookups give null or false, and
 * updates and removals do nothing. The loading flag alone decides whether the database counts as
 * ready.
 */
#pragma once
// The creator item catalogue as far as start-up uses it. Until the creator subsystem lands it
// holds no items: an update finishes at once with full progress.
#include "host/CachedAssetsPath.h"
#include "host/IContentManager.h"

#include "engine/Component.h"

#include <functional>
#include <memory>
#include <vector>

namespace qv {

class CCItem;

class CharacterItemManager : public engine::Component, public IContentManager<CCItem> {
public:
    using ProgressCallback = std::function<void(float)>;

    void Setup(std::shared_ptr<const CachedAssetsPath> cachedPaths, bool externalUpdate);
    void Initialize(ProgressCallback progressCallback, std::function<void()> contentReadyCallback, bool editorMode);
    void ListenForContentAdded(ContentBase*) {}
    void ListenForContentRemoved(const std::string&) {}
    // The flag starts false, so this is true even before Initialize has run.
    bool DatabaseReady() const override { return !IsLoadingContent(); }

    // Until the catalogue lands it holds nothing.
    void UpdateDatabase(std::shared_ptr<DatabaseUpdateObject<CCItem>>) override {}
    // The callback is dropped uncalled, so a caller must not wait for it.
    void GetContentAsJSON(const std::string&, std::function<void(const engine::Json&)>) override {}
    bool ContainsContent(const std::string&) const override { return false; }
    CCItem* GetContentData(const std::string&) const override { return nullptr; }
    void UnloadContentInstance(const std::string&) override {}
    void RemoveContentData(const std::string&) override {}
    ContentState RequestContentStatus(const std::string& id) const override;
    // Unlike the JSON request, this one answers: the callback gets null before the call returns,
    // and an empty callback is accepted.
    void InstantiateContent(ManuscriptLoadState*, const std::string&, InstanceCallback onComplete) override {
        if (onComplete) onComplete(nullptr);
    }
    void CheckForLeakedContent() override {}

    bool IsLoadingContent() const override { return loading_; }
    // Handlers are appended without a duplicate check, so one registered twice is stored twice.
    void RegisterContentAddedEvent(ContentAddedDelegate handler) override { added_.push_back(std::move(handler)); }
    void RegisterContentRemovedEvent(ContentRemovedDelegate handler) override { removed_.push_back(std::move(handler)); }
    void ApplicationBecameActive() override;
    void ApplicationResignedActive() override;
    void ApplicationTerminated() override {}

private:
    // Shared ownership keeps the paths alive for as long as this manager holds them.
    std::shared_ptr<const CachedAssetsPath> cachedPaths_;
    std::vector<ContentAddedDelegate> added_;
    std::vector<ContentRemovedDelegate> removed_;
    bool loading_ = false;
};

} // namespace qv
