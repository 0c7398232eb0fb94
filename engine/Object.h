#pragma once
// A named scene object: a transform, an active flag, layer and tag, and its components.
// Objects are made and destroyed by their Scene. A destroyed object (and its components) stays in
// memory, flagged IsDestroyed(), until the end of the frame after the one that destroyed it.
#include "engine/Component.h"
#include "engine/HandleTable.h"
#include "engine/Transform.h"

#include <cstddef>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

class Scene;

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ~Object();

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    Transform& GetTransform() { return transform_; }
    const Transform& GetTransform() const { return transform_; }
    Scene& GetScene() const { return *scene_; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Deactivation disables the components of the subtree (OnDisable) and stops their routines;
    // reactivation awakes the ones never awoken and enables them again (OnEnable).
    void SetActive(bool active);

    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }

    bool IsDestroyed() const { return destroyed_; }
    // The id behind engine::Ref.
    HandleId Handle() const { return handle_; }

    // Awake and OnEnable run inside this call when the object is active in the hierarchy.
    // Refused (nullptr) on a destroyed object.
    template <class T, class... A>
    T* AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>, "components derive from engine::Component");
        auto component = std::make_unique<T>(std::forward<A>(args)...);
        T* raw = component.get();
        return Attach(std::move(component)) ? raw : nullptr;
    }

    template <class T>
    T* GetComponent() const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> out;
        AppendComponents(out);
        return out;
    }
    // This object first, then its descendants depth first; inactive ones only when asked.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return nullptr;
        if (T* t = GetComponent<T>()) return t;
        for (const Transform* child : transform_.Children()) {
            if (T* t = child->GetObject().GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> out;
        AppendComponentsInChildren(out, includeInactive);
        return out;
    }
    // This object first, then its ancestors.
    template <class T>
    T* GetComponentInParent() const {
        for (const Transform* t = &transform_; t; t = t->Parent()) {
            if (T* c = t->GetObject().GetComponent<T>()) return c;
        }
        return nullptr;
    }

    std::size_t ComponentCount() const { return components_.size(); }
    Component* GetComponentAt(std::size_t index) const {
        return index < components_.size() ? components_[index].get() : nullptr;
    }

private:
    friend class Scene;
    friend class Component;
    friend class Transform;

    Object(Scene& scene, std::string name);
    bool Attach(std::unique_ptr<Component> component);
    // Brings the cached hierarchy flag of this subtree up to date, delivering the callbacks.
    void RefreshActive();
    void Activate();
    void Deactivate();

    template <class T>
    void AppendComponents(std::vector<T*>& out) const {
        for (const auto& c : components_) {
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->destroyed_) out.push_back(t);
        }
    }
    template <class T>
    void AppendComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
        if (!includeInactive && !activeInHierarchy_) return;
        AppendComponents(out);
        for (const Transform* child : transform_.Children()) {
            child->GetObject().AppendComponentsInChildren(out, includeInactive);
        }
    }

    Scene* scene_;
    std::string name_;
    std::string tag_ = "Untagged";
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    std::size_t sceneIndex_ = 0;
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = true;
    bool pendingDestroy_ = false;
    bool destroyed_ = false;
    HandleId handle_;
};

template <class T>
T* Component::GetComponent() const {
    return object_->GetComponent<T>();
}
template <class T>
std::vector<T*> Component::GetComponents() const {
    return object_->GetComponents<T>();
}
template <class T>
T* Component::GetComponentInChildren(bool includeInactive) const {
    return object_->GetComponentInChildren<T>(includeInactive);
}
template <class T>
T* Component::GetComponentInParent() const {
    return object_->GetComponentInParent<T>();
}

} // namespace engine
