#include "host/ContentManager.h"

#include "engine/Log.h"

namespace qv {

namespace {
ContentManager* gInstance = nullptr;
}

ContentManager* ContentManager::Instance() { return gInstance; }

void ContentManager::Awake() { gInstance = this; }

void ContentManager::OnDestroy() {
    if (gInstance == this) gInstance = nullptr;
}

void ContentManager::Setup(std::shared_ptr<const CachedAssetsPath> cachedPaths, bool) {
    cachedPaths_ = std::move(cachedPaths);
}

void ContentManager::Initialize(const BuildSetting&, ProgressCallback progressCallback,
                                std::function<void()> contentReadyCallback, bool) {
    loading_ = false;
    if (progressCallback) progressCallback(1.0f);
    if (contentReadyCallback) contentReadyCallback();
}

void ContentManager::ApplicationBecameActive() { engine::Log::Info("ContentManager: application became active"); }

void ContentManager::ApplicationResignedActive() { engine::Log::Info("ContentManager: application resigned active"); }

// The value of NotInstalled; the enumeration itself belongs to the content subsystem.
ContentState ContentManager::RequestContentStatus(const std::string&) const { return static_cast<ContentState>(6); }

} // namespace qv
