#pragma once
// A weak handle to a scene object, a component, a transform, a texture, or an interface that a
// component implements: cheap to copy and safe to keep across frames. Get() is nullptr once the
// target is destroyed (from the moment it is flagged destroyed, not only once its memory goes).
// Hold engine objects this way in anything that outlives a frame; raw pointers stay for calls
// that finish within it.
//
// A transform reads as its object; an interface as the component behind it (an implementation
// that is no component gives an empty handle). The target's kind is looked at only where the
// handle is made or read, so a header may hold a Ref to a type it only declares.
#include "engine/HandleTable.h"
#include "engine/Object.h"

#include <cstddef>
#include <type_traits>

namespace engine {

class Texture;

namespace detail {

template <class U>
inline constexpr bool IsObjectLike = std::is_same_v<U, Object>;
template <class U>
inline constexpr bool IsTransformLike = std::is_same_v<U, Transform>;

// The handle of a target, by kind.
template <class U>
HandleId HandleOf(U* target) {
    if (!target) return {};
    if constexpr (std::is_base_of_v<Component, U> || IsObjectLike<U>) {
        return target->Handle();
    } else if constexpr (IsTransformLike<U>) {
        return target->GetObject().Handle();
    } else if constexpr (std::is_base_of_v<Texture, U>) {
        return target->Handle();
    } else {
        static_assert(std::is_polymorphic_v<U>, "Ref holds an engine object, component, transform, texture or interface");
        auto* component = dynamic_cast<Component*>(target);
        return component ? component->Handle() : HandleId{};
    }
}

template <class U>
U* Resolve(HandleId id) {
    void* raw = HandleTable::Resolve(id);
    if (!raw) return nullptr;
    if constexpr (IsObjectLike<U>) {
        auto* object = static_cast<Object*>(raw);
        return object->IsDestroyed() ? nullptr : object;
    } else if constexpr (IsTransformLike<U>) {
        auto* object = static_cast<Object*>(raw);
        return object->IsDestroyed() ? nullptr : &object->GetTransform();
    } else if constexpr (std::is_base_of_v<Component, U>) {
        auto* component = static_cast<Component*>(raw);
        return component->IsDestroyed() ? nullptr : static_cast<U*>(component);
    } else if constexpr (std::is_base_of_v<Texture, U>) {
        return static_cast<U*>(static_cast<Texture*>(raw));
    } else {
        auto* component = static_cast<Component*>(raw);
        return component->IsDestroyed() ? nullptr : dynamic_cast<U*>(component);
    }
}

} // namespace detail

template <class T>
class Ref {
    using U = std::remove_const_t<T>;

public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    // Implicit, so a raw pointer of the frame can be kept as a handle where it is stored.
    Ref(T* target) : id_(detail::HandleOf<U>(const_cast<U*>(target))) {}
    template <class V, class = std::enable_if_t<std::is_convertible_v<V*, T*> && !std::is_same_v<V, T>>>
    Ref(const Ref<V>& other) : Ref(static_cast<T*>(other.Get())) {}

    T* Get() const { return detail::Resolve<U>(id_); }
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
