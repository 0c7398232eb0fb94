/*
 * Answers the content interface with fixed empty results: lookups find nothing, and requests that
 * carry a callback answer it before they return. A derived class supplies the name used in the log
 * and calls FinishInitialize to report that start-up may go on. Registered handlers are stored but
 * not called here.
 */
#pragma once
// A catalogue that holds nothing yet: what start-up needs of the content and creator catalogues
// until their subsystems land. An update finishes at once with full progress.
#include "host/files/CachedAssetsPath.h"
#include "host/startup/IContentManager.h"

#include "engine/Component.h"
#include "engine/Log.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace qv {

// The base depends on T, so its delegate types must be brought in with "using typename" before the
// signatures below can name them unqualified.
template <class T>
class EmptyCatalogue : public engine::Component, public IContentManager<T> {
public:
    using ProgressCallback = std::function<void(float)>;
    using typename IContentManager<T>::InstanceCallback;
    using typename IContentManager<T>::ContentAddedDelegate;
    using typename IContentManager<T>::ContentRemovedDelegate;

    // Shares ownership of the paths, so they live at least as long as the catalogue holds them.
    void Setup(std::shared_ptr<const CachedAssetsPath> cachedPaths, bool /*externalUpdate*/) {
        cachedPaths_ = std::move(cachedPaths);
    }

    // Derived from loading_, which starts false, so the answer is true even before
    // FinishInitialize.
    bool DatabaseReady() const override { return !IsLoadingContent(); }
    void UpdateDatabase(std::shared_ptr<DatabaseUpdateObject<T>>) override {}
    // An empty listing, at once.
    void GetContentAsJSON(const std::string&, std::function<void(const engine::Json&)> callback) override {
        // The callback gets an empty array, not null, and runs inside this call; an empty callback
        // is skipped.
        if (callback) callback(engine::Json::array());
    }
    bool ContainsContent(const std::string&) const override { return false; }
    T* GetContentData(const std::string&) const override { return nullptr; }
    void UnloadContentInstance(const std::string&) override {}
    void RemoveContentData(const std::string&) override {}
    // The value of NotInstalled; the enumeration itself belongs to the content subsystem.
    ContentState RequestContentStatus(const std::string&) const override { return static_cast<ContentState>(6); }
    void InstantiateContent(ManuscriptLoadState*, const std::string&, InstanceCallback onComplete) override {
        // Null is the interface's answer for no instance, and the single call here keeps its
        // promise of exactly one.
        if (onComplete) onComplete(nullptr);
    }
    void CheckForLeakedContent() override {}

    bool IsLoadingContent() const override { return loading_; }
    void RegisterContentAddedEvent(ContentAddedDelegate handler) override { added_.push_back(std::move(handler)); }
    void RegisterContentRemovedEvent(ContentRemovedDelegate handler) override { removed_.push_back(std::move(handler)); }
    void ApplicationBecameActive() override { engine::Log::Info(name_ + ": application became active"); }
    void ApplicationResignedActive() override { engine::Log::Info(name_ + ": application resigned active"); }
    void ApplicationTerminated() override {}

protected:
    explicit EmptyCatalogue(std::string name) : name_(std::move(name)) {}

    // The order matters: loading_ is cleared first, so a callback that asks DatabaseReady gets
    // true, and full progress is reported before the ready callback. Either callback may be empty.
    void FinishInitialize(const ProgressCallback& progressCallback, const std::function<void()>& contentReadyCallback) {
        loading_ = false;
        if (progressCallback) progressCallback(1.0f);
        if (contentReadyCallback) contentReadyCallback();
    }

private:
    std::string name_;
    std::shared_ptr<const CachedAssetsPath> cachedPaths_;
    std::vector<ContentAddedDelegate> added_;
    std::vector<ContentRemovedDelegate> removed_;
    bool loading_ = false;
};

} // namespace qv
