/*
 * Keeps result containers in a map by id, and beside it a queue of the ids whose files go once the
 * page has fetched them. Delivery or an overfull queue leads to DeleteStash; entries stored with
 * plain Stash stay out of the queue.
 */
#include "render/RenderCaptureStorage.h"

#include "engine/Log.h"

#include <algorithm>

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
    // Taken out before the erase, which ends the iterator; the caller still gets the container,
    // though its file is deleted.
    std::shared_ptr<FileContainer> container = std::move(it->second);
    stashedItems.erase(it);
    if (container) container->Delete();
    return container;
}

void RenderCaptureStorage::StashUntilDelivered(const std::string& id, std::shared_ptr<FileContainer> container) {
    // A taken id must not enter the queue, or delivery would delete the container stored first.
    if (stashedItems.count(id) != 0) {
        Stash(id, std::move(container));
        return;
    }
    Stash(id, std::move(container));
    releasedOnDelivery.push_back(id);
    while (releasedOnDelivery.size() > MAX_UNDELIVERED) {
        // With 16 waiting, a 17th drops the oldest. The id is popped last because DeleteStash
        // receives a reference to it.
        DeleteStash(releasedOnDelivery.front());
        releasedOnDelivery.pop_front();
    }
}

void RenderCaptureStorage::CaptureDelivered(const std::string& stashId) {
    auto it = std::find(releasedOnDelivery.begin(), releasedOnDelivery.end(), stashId);
    if (it == releasedOnDelivery.end()) return;
    releasedOnDelivery.erase(it);
    DeleteStash(stashId);
}

bool RenderCaptureStorage::Forget(const std::string& id) { return stashedItems.erase(id) > 0; }

std::optional<std::string> RenderCaptureStorage::StashedCaptureFile(const std::string& stashId) {
    std::shared_ptr<FileContainer> container = RetrieveStash(stashId);
    if (!container) return std::nullopt;
    return container->GetFilePath();
}

} // namespace qv
