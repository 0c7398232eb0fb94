/*
 * Owns a scene's objects and takes them down in stages. Destroy only queues; EndFrame passes the
 * queue to DestroyImmediate, which delivers OnDisable and OnDestroy and removes the target from
 * the scene. Removed objects and components then wait in two generations of dead lists, so raw
 * pointers to them can still be checked for destroyed_ until Release frees them. Name lookups walk
 * the tree depth first from roots_.
 */
#include "engine/Scene.h"

#include "engine/Log.h"

#include <algorithm>
#include <cctype>

namespace engine {
namespace {

Scene* g_current = nullptr;

// Deferred destroys that keep causing more are cut off rather than looping forever.
constexpr int MAX_DESTROY_ROUNDS = 64;

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts matter because tolower is undefined for the negative values a signed char
        // gives for bytes above 127.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

template <class Pred>
Object* FindIn(const Transform* t, const Pred& pred, bool includeInactive) {
    Object& o = t->GetObject();
    // Skips the whole branch, children included.
    if (!includeInactive && !o.ActiveInHierarchy()) return nullptr;
    if (pred(o.Name())) return &o;
    for (const Transform* child : t->Children()) {
        if (Object* found = FindIn(child, pred, includeInactive)) return found;
    }
    return nullptr;
}

void CollectSubtree(Object* o, std::vector<Object*>& out) {
    out.push_back(o);
    for (Transform* child : o->GetTransform().Children()) CollectSubtree(&child->GetObject(), out);
}

} // namespace

Scene::Scene() { g_current = this; }

Scene::~Scene() {
    tearingDown_ = true;
    DestroyAll();
    // Another scene may have become current since, and must stay so.
    if (g_current == this) g_current = nullptr;
}

Scene* Scene::Current() { return g_current; }

void Scene::SetCurrent(Scene* scene) { g_current = scene; }

Object* Scene::CreateObject(std::string name, Transform* parent) {
    if (parent && (parent->object_->scene_ != this || parent->object_->destroyed_)) {
        Log::Error("CreateObject '" + name + "': parent is destroyed or in another scene; made a root");
        parent = nullptr;
    }
    auto object = std::unique_ptr<Object>(new Object(*this, std::move(name)));
    Object* raw = object.get();
    // Each object knows its slot in objects_, so removal needs no search.
    raw->sceneIndex_ = objects_.size();
    objects_.push_back(std::move(object));
    if (parent) {
        raw->transform_.parent_ = parent;
        parent->children_.push_back(&raw->transform_);
        raw->activeInHierarchy_ = parent->object_->activeInHierarchy_;
    } else {
        roots_.push_back(&raw->transform_);
    }
    return raw;
}

void Scene::Destroy(Object* object) {
    if (!object || object->destroyed_ || object->pendingDestroy_ || object->scene_ != this) return;
    object->pendingDestroy_ = true;
    destroyObjects_.push_back(object);
}

void Scene::Destroy(Component* component) {
    if (!component || component->destroyed_ || component->dying_ || component->pendingDestroy_) return;
    component->pendingDestroy_ = true;
    destroyComponents_.push_back(component);
}

void Scene::DestroyImmediate(Object* object) {
    if (!object || object->destroyed_ || object->scene_ != this) return;
    std::vector<Object*> subtree;
    CollectSubtree(object, subtree);
    // The whole subtree is marked before any callback runs, so a callback can neither destroy part
    // of it again nor create an object under it.
    for (Object* o : subtree) o->destroyed_ = true;

    std::vector<Component*> snapshot;
    for (Object* o : subtree) {
        // Callbacks may change the component lists, so the loops run over a copy. A component
        // destroyed meanwhile stays in memory on a dead list, and its flags make the loops skip
        // it.
        for (auto& c : o->components_) snapshot.push_back(c.get());
    }
    for (Component* c : snapshot) {
        if (c->destroyed_ || c->dying_) continue;
        if (c->enableDelivered_) {
            // Cleared before the call, so a nested destroy cannot deliver OnDisable twice.
            c->enableDelivered_ = false;
            detail::SafeCall(*c, "OnDisable", [c] { c->OnDisable(); });
        }
    }
    // A second pass, so every OnDisable in the subtree comes before its first OnDestroy.
    for (Component* c : snapshot) {
        if (c->destroyed_ || c->dying_) continue;
        c->destroyed_ = true;
        if (c->awoken_) detail::SafeCall(*c, "OnDestroy", [c] { c->OnDestroy(); });
    }
    for (Component* c : snapshot) routines_.StopAll(c);

    object->transform_.Detach();
    for (Object* o : subtree) {
        o->activeInHierarchy_ = false;
        // Read afresh for each object, since an earlier removal may have moved it.
        const std::size_t index = o->sceneIndex_;
        std::unique_ptr<Object> owned = std::move(objects_[index]);
        // Fills the gap with the last object: removing slot 2 of 5 moves the object in slot 4
        // there and updates its index. The order of objects_ is therefore not creation order.
        if (index + 1 != objects_.size()) {
            objects_[index] = std::move(objects_.back());
            objects_[index]->sceneIndex_ = index;
        }
        objects_.pop_back();
        deadObjects_.push_back(std::move(owned));
    }
}

void Scene::DestroyImmediate(Component* component) {
    if (!component || component->destroyed_ || component->dying_) return;
    DestroyComponentNow(component, true);
}

void Scene::DestroyComponentNow(Component* c, bool detach) {
    // Refuses another destroy of this component from within OnDisable, when destroyed_ is not yet
    // set.
    c->dying_ = true;
    if (c->enableDelivered_) {
        c->enableDelivered_ = false;
        detail::SafeCall(*c, "OnDisable", [c] { c->OnDisable(); });
    }
    c->destroyed_ = true;
    if (c->awoken_) detail::SafeCall(*c, "OnDestroy", [c] { c->OnDestroy(); });
    routines_.StopAll(c);
    if (!detach) return;
    auto& list = c->object_->components_;
    // Looked up only after the callbacks, which may have changed the list.
    auto it = std::find_if(list.begin(), list.end(), [c](const auto& p) { return p.get() == c; });
    if (it != list.end()) {
        deadComponents_.push_back(std::move(*it));
        list.erase(it);
    }
}

void Scene::DestroyAll() {
    for (int round = 0; round < MAX_DESTROY_ROUNDS && !roots_.empty(); ++round) {
        // Destroying changes roots_, so each round walks a copy. Roots created by callbacks are
        // taken in the next round.
        const std::vector<Transform*> roots = roots_;
        for (Transform* root : roots) DestroyImmediate(root->object_);
    }
    // Queued pointers may name what Release is about to free, so they are dropped first.
    destroyObjects_.clear();
    destroyComponents_.clear();
    Release(true);
}

Object* Scene::Find(std::string_view name, bool includeInactive) const {
    auto pred = [name](const std::string& n) { return n == name; };
    for (const Transform* root : roots_) {
        if (Object* o = FindIn(root, pred, includeInactive)) return o;
    }
    return nullptr;
}

Object* Scene::FindIgnoreCase(std::string_view name, bool includeInactive) const {
    auto pred = [name](const std::string& n) { return EqualsIgnoreCase(n, name); };
    for (const Transform* root : roots_) {
        if (Object* o = FindIn(root, pred, includeInactive)) return o;
    }
    return nullptr;
}

std::vector<Object*> Scene::Roots() const {
    std::vector<Object*> out;
    out.reserve(roots_.size());
    for (Transform* t : roots_) out.push_back(t->object_);
    return out;
}

void Scene::Register(Component* component) { components_.push_back(component); }

void Scene::QueueStart(Component* component) {
    if (component->started_ || component->pendingStart_) return;
    component->pendingStart_ = true;
    pendingStart_.push_back(component);
}

void Scene::ReleaseAtEndOfFrame(std::shared_ptr<void> asset) {
    // The reference passes through the same two generations as dead objects, so it is dropped at
    // the second EndFrame from now.
    if (asset) deadAssets_.push_back(std::move(asset));
}

void Scene::EndFrame() {
    std::vector<Object*> objects;
    std::vector<Component*> components;
    for (int round = 0; round < MAX_DESTROY_ROUNDS; ++round) {
        if (destroyObjects_.empty() && destroyComponents_.empty()) break;
        // Swapping leaves the queues empty for destroys made by callbacks, which the next round
        // handles.
        objects.swap(destroyObjects_);
        components.swap(destroyComponents_);
        for (Object* o : objects) DestroyImmediate(o);
        // A component whose object went in the loop above is already marked destroyed and is
        // skipped; its memory is still there to check.
        for (Component* c : components) DestroyImmediate(c);
        objects.clear();
        components.clear();
    }
    if (!destroyObjects_.empty() || !destroyComponents_.empty()) {
        Log::Error("Destroys keep causing destroys; the rest waits for the next frame");
    }
    Release(false);
}

void Scene::Release(bool all) {
    routines_.Compact();
    if (all) routines_.Clear();
    // These lists hold raw pointers and the test reads the component, so they are purged before
    // anything is freed.
    std::erase_if(components_, [](const Component* c) { return c->destroyed_; });
    std::erase_if(pendingStart_, [](const Component* c) { return c->destroyed_; });
    // Moved out first: destructors of what is freed may destroy more.
    {
        auto objects = std::move(deadObjectsOld_);
        auto components = std::move(deadComponentsOld_);
        auto assets = std::move(deadAssetsOld_);
        // Components go before objects, and assets last, so an asset held here outlives the
        // destructors of both.
        components.clear();
        objects.clear();
        assets.clear();
    }
    if (all) {
        // At teardown no later frame will free the newer generation, so it goes now as well.
        auto objects = std::move(deadObjects_);
        auto components = std::move(deadComponents_);
        auto assets = std::move(deadAssets_);
        components.clear();
        objects.clear();
        assets.clear();
    } else {
        // What is destroyed during frame 10 moves to the old lists when that frame ends and is
        // freed at the end of frame 11.
        deadObjectsOld_ = std::move(deadObjects_);
        deadComponentsOld_ = std::move(deadComponents_);
        deadAssetsOld_ = std::move(deadAssets_);
        deadObjects_.clear();
        deadComponents_.clear();
        deadAssets_.clear();
    }
}

} // namespace engine
