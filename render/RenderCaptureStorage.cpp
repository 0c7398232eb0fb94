#include "render/RenderCaptureStorage.h"

#include "engine/Log.h"

namespace qv {

void RenderCaptureStorage::Stash(const std::string& id, std::shared_ptr<FileContainer> container) {
    if (!stashedItems.emplace(id, std::move(container)).second) {
        engine::Log::Warning("Duplicate item exists, no stashing occured!");
    }
}

std::shared_ptr<FileContainer> RenderCaptureStorage::RetrieveStash(const std::string& id) const {
    auto it = stashedItems.find(id);
    return it == stashedItems.end() ? nullptr : it->second;
}

std::shared_ptr<FileContainer> RenderCaptureStorage::DeleteStash(const std::string& id) {
    auto it = stashedItems.find(id);
    if (it == stashedItems.end()) return nullptr;
    std::shared_ptr<FileContainer> container = std::move(it->second);
    stashedItems.erase(it);
    if (container) container->Delete();
    return container;
}

bool RenderCaptureStorage::Forget(const std::string& id) { return stashedItems.erase(id) > 0; }

std::optional<std::string> RenderCaptureStorage::StashedCaptureFile(const std::string& stashId) {
    std::shared_ptr<FileContainer> container = RetrieveStash(stashId);
    if (!container) return std::nullopt;
    return container->GetFilePath();
}

} // namespace qv
