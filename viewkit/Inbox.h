/*
 * Queues what pages say, with PageLink adding messages and closings through Push and the receiving
 * side taking the whole batch in arrival order through TakeAll.
 */
#pragma once
// Internal: the lock-guarded hand-over from the kit's threads to the main thread.
#include "engine/Json.h"
#include "viewkit/ResourceResponse.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace viewkit {
class PageLink;
}

namespace viewkit::detail {

struct Inbox {
    struct Item {
        // Shared ownership keeps the link alive while its item waits.
        std::shared_ptr<PageLink> link;
        engine::Json message; // null: the page closed
    };

    std::mutex mutex;
    std::deque<Item> items;

    std::mutex handlerMutex;
    std::function<std::shared_ptr<FileHandler>()> factory;

    std::atomic<bool> clearCache{false};
    std::chrono::steady_clock::time_point epoch = std::chrono::steady_clock::now();

    std::int64_t Now() const
    {
        // Adding 1 keeps the result above 0, the value PageLink's ping bookkeeping reads as no
        // ping outstanding.
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - epoch).count() + 1;
    }

    void Push(std::shared_ptr<PageLink> link, engine::Json message)
    {
        std::lock_guard lock(mutex);
        items.push_back(Item{std::move(link), std::move(message)});
    }

    std::deque<Item> TakeAll()
    {
        std::lock_guard lock(mutex);
        std::deque<Item> out;
        // The swap keeps the lock short; items pushed while the batch is worked on go into the
        // next one.
        out.swap(items);
        return out;
    }
};

} // namespace viewkit::detail
