#pragma once
// A weak handle to a scene object or a component: cheap to copy and safe to keep across frames.
// Get() is nullptr once the target is destroyed (from the moment it is flagged destroyed, not
// only once its memory goes). Hold engine objects this way in anything that outlives a frame;
// raw pointers stay for calls that finish within it.
#include "engine/HandleTable.h"
#include "engine/Object.h"

#include <type_traits>

namespace engine {

template <class T>
class Ref {
    using Base = std::conditional_t<std::is_base_of_v<Component, std::remove_const_t<T>>, Component, Object>;
    static_assert(std::is_base_of_v<Component, std::remove_const_t<T>> || std::is_same_v<std::remove_const_t<T>, Object>,
                  "Ref holds an engine::Object or a component");

public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Implicit, so a raw pointer of the frame can be kept as a handle where it is stored.
    Ref(T* target) : id_(target ? target->Handle() : HandleId{}) {}
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>>>
    Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const {
        auto* base = static_cast<Base*>(HandleTable::Resolve(id_));
        if (!base || base->IsDestroyed()) return nullptr;
        return static_cast<T*>(base);
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    // True when this handle was made from an object, alive or not.
    bool WasSet() const { return id_.slot != 0; }
    void Reset() { id_ = {}; }

    friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

private:
    HandleId id_;
};

} // namespace engine
