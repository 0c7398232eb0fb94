/*
 * Owns an object's components and delivers Awake, OnEnable and OnDisable as its active state
 * changes. SetActive() records the object's own flag, RefreshActive() combines it with the
 * parent's state, and Activate() or Deactivate() runs the callbacks and then refreshes the
 * children. Callbacks can re-enter these methods, so state flags are set before each call and
 * checked again after it.
 */
#include "engine/Object.h"

#include "engine/Log.h"
#include "engine/Scene.h"

namespace engine {

Object::Object(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)), transform_(*this), handle_(HandleTable::Acquire(this)) {}

Object::~Object() { HandleTable::Release(handle_); }

bool Object::Attach(std::unique_ptr<Component> component) {
    if (destroyed_) {
        Log::Error("AddComponent refused: '" + name_ + "' is destroyed");
        return false;
    }
    Component* c = component.get();
    c->object_ = this;
    components_.push_back(std::move(component));
    scene_->Register(c);
    // On an inactive object Awake waits until Activate() finds awoken_ still false.
    if (!activeInHierarchy_) return true;
    c->awoken_ = true;
    detail::SafeCall(*c, "Awake", [c] { c->Awake(); });
    // Awake may have destroyed or disabled the component, deactivated the object, or toggled it so
    // that Activate() already delivered OnEnable.
    if (c->destroyed_ || c->dying_ || !activeInHierarchy_ || !c->enabled_ || c->enableDelivered_) return true;
    c->enableDelivered_ = true;
    detail::SafeCall(*c, "OnEnable", [c] { c->OnEnable(); });
    scene_->QueueStart(c);
    return true;
}

void Object::SetActive(bool active) {
    if (destroyed_ || activeSelf_ == active) return;
    activeSelf_ = active;
    // Under an inactive parent this changes nothing yet; the flag takes effect when the parent's
    // activation reaches this object.
    RefreshActive();
}

void Object::RefreshActive() {
    const Transform* parent = transform_.Parent();
    const bool should = !destroyed_ && activeSelf_ && (!parent || parent->object_->activeInHierarchy_);
    if (should == activeInHierarchy_) return;
    if (should) {
        Activate();
    } else {
        Deactivate();
    }
}

void Object::Activate() {
    // Set ahead of the callbacks and the child pass, because each child's RefreshActive() reads
    // this flag from its parent.
    activeInHierarchy_ = true;
    // Callbacks may add, destroy or move things: work on copies and re-check the state.
    std::vector<Component*> snapshot;
    snapshot.reserve(components_.size());
    for (auto& c : components_) snapshot.push_back(c.get());
    for (Component* c : snapshot) {
        if (!activeInHierarchy_) return;
        if (c->destroyed_ || c->dying_) continue;
        if (!c->awoken_) {
            c->awoken_ = true;
            detail::SafeCall(*c, "Awake", [c] { c->Awake(); });
        }
        if (!activeInHierarchy_) return;
        if (c->destroyed_ || c->dying_ || !c->enabled_ || c->enableDelivered_) continue;
        c->enableDelivered_ = true;
        detail::SafeCall(*c, "OnEnable", [c] { c->OnEnable(); });
        scene_->QueueStart(c);
    }
    const std::vector<Transform*> children = transform_.Children();
    for (Transform* child : children) {
        if (!activeInHierarchy_) return;
        // A callback may have moved the child elsewhere since the copy was taken.
        if (child->Parent() == &transform_) child->object_->RefreshActive();
    }
}

void Object::Deactivate() {
    activeInHierarchy_ = false;
    std::vector<Component*> snapshot;
    snapshot.reserve(components_.size());
    for (auto& c : components_) snapshot.push_back(c.get());
    for (Component* c : snapshot) {
        if (c->destroyed_) continue;
        // Routines stop even for a component that never had OnEnable delivered; only OnDisable
        // depends on that.
        scene_->routines_.StopAll(c);
        if (!c->enableDelivered_) continue;
        c->enableDelivered_ = false;
        detail::SafeCall(*c, "OnDisable", [c] { c->OnDisable(); });
        if (activeInHierarchy_) return; // reactivated from a callback: that pass took over
    }
    const std::vector<Transform*> children = transform_.Children();
    for (Transform* child : children) {
        if (activeInHierarchy_) return;
        if (child->Parent() == &transform_) child->object_->RefreshActive();
    }
}

} // namespace engine
