/*
 * Keeps one entry per content id and decides when an instance is destroyed. Add stores an
 * instance, Acquire raises its count, and Unload or RemoveUnreferenced takes the entry out once no
 * holder is left. The raw pointers handed out carry no ownership, so a holder should drop its
 * pointer when it calls Unload.
 */
#include "content/ContentInstanceTable.h"

#include "engine/Log.h"
#include "host/platform/CrashHelp.h"

namespace qv {

ContentInstance* ContentInstanceTable::Acquire(const std::string& id) {
    ContentInstance* instance = Get(id);
    if (instance) instance->IncrementReferenceCount();
    return instance;
}

ContentInstance* ContentInstanceTable::Add(const std::string& id, ContentInstancePtr instance) {
    if (auto it = instances_.find(id); it != instances_.end()) {
        if (it->second) it->second->Destroy();
        // The old entry must go first, because emplace does not overwrite an existing key. A null
        // instance therefore still clears the id.
        instances_.erase(it);
    }
    if (!instance) return nullptr;
    ContentInstance* stored = instance.get();
    instances_.emplace(id, std::move(instance));
    return stored;
}

void ContentInstanceTable::Unload(const std::string& id, const char* ownerName) {
    auto it = instances_.find(id);
    if (it == instances_.end()) {
        engine::Log::Warning("trying to unload content that doesnt exist: " + id);
        return;
    }
    try {
        ContentInstance* instance = it->second.get();
        if (instance) instance->DecrementReferenceCount();
        if (!instance || instance->ReferenceCount <= 0) {
            // Moved out and erased before Destroy, so the id is already gone if Destroy throws or
            // looks it up again.
            ContentInstancePtr released = std::move(it->second);
            instances_.erase(it);
            if (released) released->Destroy();
        }
    } catch (const std::exception& e) {
        CrashHelp::Report(ownerName, e.what(), e);
    }
}

bool ContentInstanceTable::RemoveUnreferenced(const std::string& id) {
    auto it = instances_.find(id);
    // The count must be exactly 0, whereas Unload also releases below 0.
    if (it == instances_.end() || (it->second && it->second->ReferenceCount != 0)) return false;
    ContentInstancePtr released = std::move(it->second);
    instances_.erase(it);
    if (released) released->Destroy();
    return true;
}

void ContentInstanceTable::CheckForLeakedContent() {
    for (auto& [id, instance] : instances_) {
        if (!instance) continue;
        engine::Log::Info(id);
        instance->Destroy();
    }
    // Cleared after the loop, since erasing inside it would invalidate the iterator in use.
    instances_.clear();
}

void ContentInstanceTable::DestroyAll() {
    for (auto& [id, instance] : instances_) {
        if (instance) instance->Destroy();
    }
}

ContentInstance* ContentInstanceTable::Get(const std::string& id) const {
    auto it = instances_.find(id);
    return it == instances_.end() ? nullptr : it->second.get();
}

} // namespace qv
