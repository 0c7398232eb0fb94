#include "engine/HandleTable.h"

#include <mutex>
#include <vector>

namespace engine {
namespace {

struct Slot {
    void* target = nullptr;
    std::uint32_t generation = 1;
};

struct Table {
    std::vector<Slot> slots = std::vector<Slot>(1); // slot 0 stays empty
    std::vector<std::uint32_t> free;
    std::uint32_t live = 0;
    std::mutex lock; // components may be made on workers
};

Table& table() {
    static Table* t = new Table; // outlives every static object that may still release a slot
    return *t;
}

} // namespace

HandleId HandleTable::Acquire(void* target) {
    Table& t = table();
    std::lock_guard guard(t.lock);
    std::uint32_t index;
    if (!t.free.empty()) {
        index = t.free.back();
        t.free.pop_back();
    } else {
        index = static_cast<std::uint32_t>(t.slots.size());
        t.slots.emplace_back();
    }
    t.slots[index].target = target;
    ++t.live;
    return {index, t.slots[index].generation};
}

void HandleTable::Release(HandleId id) {
    Table& t = table();
    std::lock_guard guard(t.lock);
    if (id.slot == 0 || id.slot >= t.slots.size()) return;
    Slot& s = t.slots[id.slot];
    if (s.generation != id.generation) return;
    s.target = nullptr;
    // A generation of 0 is never handed out, so a wrapped counter can't revive an old id.
    if (++s.generation == 0) s.generation = 1;
    t.free.push_back(id.slot);
    --t.live;
}

void* HandleTable::Resolve(HandleId id) {
    Table& t = table();
    std::lock_guard guard(t.lock);
    if (id.slot == 0 || id.slot >= t.slots.size()) return nullptr;
    const Slot& s = t.slots[id.slot];
    return s.generation == id.generation ? s.target : nullptr;
}

std::uint32_t HandleTable::LiveCount() { return table().live; }

} // namespace engine
