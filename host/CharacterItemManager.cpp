/*
 * Completes start-up for a catalogue with nothing to load: Setup keeps the shared asset paths, and
 * Initialize reports back within the same call.
 */
#include "host/CharacterItemManager.h"

#include "engine/Log.h"

namespace qv {

void CharacterItemManager::Setup(std::shared_ptr<const CachedAssetsPath> cachedPaths, bool) {
    cachedPaths_ = std::move(cachedPaths);
}

void CharacterItemManager::Initialize(ProgressCallback progressCallback, std::function<void()> contentReadyCallback,
                                      bool) {
    // Cleared before the callbacks run, so code they call already sees the database as ready.
    loading_ = false;
    if (progressCallback) progressCallback(1.0f);
    // Comes after the progress report; either callback may be empty.
    if (contentReadyCallback) contentReadyCallback();
}

void CharacterItemManager::ApplicationBecameActive() {
    engine::Log::Info("CharacterItemManager: application became active");
}

void CharacterItemManager::ApplicationResignedActive() {
    engine::Log::Info("CharacterItemManager: application resigned active");
}

// The value of NotInstalled; the enumeration itself belongs to the content subsystem.
ContentState CharacterItemManager::RequestContentStatus(const std::string&) const { return static_cast<ContentState>(6); }

} // namespace qv
