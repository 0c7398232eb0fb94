/*
 * Runs a replaceable unload hook and then asks the allocator to return free memory to the system.
 */
#include "host/MemHelp.h"

#include <malloc.h>

#include <mutex>

namespace qv {

namespace {

std::mutex& HookMutex() {
    static std::mutex m;
    return m;
}

std::function<void()>& UnloadHook() {
    static std::function<void()> hook;
    return hook;
}

} // namespace

void MemHelp::SetUnloadUnusedAssets(std::function<void()> unload) {
    std::lock_guard lock(HookMutex());
    UnloadHook() = std::move(unload);
}

void MemHelp::CollectAndUnloadResources() {
    std::function<void()> unload;
    {
        std::lock_guard lock(HookMutex());
        // Copied so the hook runs unlocked; it may then replace itself without deadlock.
        unload = UnloadHook();
    }
    if (unload) unload();
    ::malloc_trim(0);
}

} // namespace qv
