#pragma once
// A list of handlers raised in subscription order. Handlers may unsubscribe (themselves or
// others) while the event is being raised; such a handler is not called afterwards.
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace viewkit {

using HandlerId = std::uint64_t;

template <class... Args>
class Event {
public:
    using Handler = std::function<void(Args...)>;

    HandlerId Subscribe(Handler handler)
    {
        const HandlerId id = nextId_++;
        entries_.push_back(std::make_shared<Entry>(Entry{id, std::move(handler), true}));
        return id;
    }

    bool Unsubscribe(HandlerId id)
    {
        for (auto it = entries_.begin(); it != entries_.end(); ++it) {
            if ((*it)->id == id) {
                (*it)->live = false;
                entries_.erase(it);
                return true;
            }
        }
        return false;
    }

    void Clear()
    {
        for (auto& e : entries_) {
            e->live = false;
        }
        entries_.clear();
    }

    std::size_t Count() const { return entries_.size(); }

    template <class... A>
    void Raise(A&&... args) const
    {
        const auto snapshot = entries_;
        for (const auto& e : snapshot) {
            if (e->live) {
                e->handler(args...);
            }
        }
    }

private:
    struct Entry {
        HandlerId id;
        Handler handler;
        bool live;
    };
    std::vector<std::shared_ptr<Entry>> entries_;
    HandlerId nextId_ = 1;
};

} // namespace viewkit
