#pragma once
// The renderers' events. The handler list is replaced as a whole with compare-and-swap, so
// subscribing and unsubscribing from any thread never loses a handler, and raising runs the list
// as it was when the raise began.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace qv {

using RenderEventDelegate = std::function<void()>;

class RenderEvent {
public:
    using Handle = std::uint64_t;

    RenderEvent() : handlers_(std::make_shared<const List>()) {}
    RenderEvent(const RenderEvent&) = delete;
    RenderEvent& operator=(const RenderEvent&) = delete;

    Handle Add(RenderEventDelegate handler) {
        const Handle handle = next_.fetch_add(1);
        Update([&](List& list) { list.push_back({handle, handler}); });
        return handle;
    }

    void Remove(Handle handle) {
        Update([&](List& list) {
            std::erase_if(list, [handle](const Entry& e) { return e.handle == handle; });
        });
    }

    bool HasHandlers() const { return !handlers_.load()->empty(); }
    std::size_t Count() const { return handlers_.load()->size(); }

    void Raise() const {
        const std::shared_ptr<const List> list = handlers_.load();
        for (const Entry& e : *list) {
            if (e.fn) e.fn();
        }
    }

private:
    struct Entry {
        Handle handle;
        RenderEventDelegate fn;
    };
    using List = std::vector<Entry>;

    template <class F>
    void Update(F&& change) {
        std::shared_ptr<const List> seen = handlers_.load();
        for (;;) {
            auto next = std::make_shared<List>(*seen);
            change(*next);
            if (handlers_.compare_exchange_weak(seen, std::shared_ptr<const List>(std::move(next)))) return;
        }
    }

    std::atomic<std::shared_ptr<const List>> handlers_;
    std::atomic<Handle> next_{1};
};

} // namespace qv
