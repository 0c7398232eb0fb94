#pragma once
// Owns the scene objects, their hierarchy roots, the deferred destroys and the routines.
#include "engine/Object.h"
#include "engine/Routine.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Loop;

class Scene {
public:
    Scene();
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    // The scene the loop is running (or, outside frames, the latest one made).
    static Scene* Current();

    // A new active object, the last child of parent (or the last root).
    Object* CreateObject(std::string name, Transform* parent = nullptr);

    // At the end of the frame. Destroying an object destroys its subtree.
    void Destroy(Object* object);
    void Destroy(Component* component);
    // Now: OnDisable of every enabled component of the subtree, then OnDestroy of every awoken one.
    void DestroyImmediate(Object* object);
    void DestroyImmediate(Component* component);
    // Destroys every object now and releases all memory of destroyed ones.
    void DestroyAll();
    // An asset (mesh, material, texture, clip) whose owner is done with it: kept alive as long as
    // destroyed components, which may still point at it, so that it goes with them.
    void ReleaseAtEndOfFrame(std::shared_ptr<void> asset);

    // Depth first over the roots in order, skipping inactive objects unless asked.
    Object* Find(std::string_view name, bool includeInactive = false) const;
    // ASCII case-insensitive.
    Object* FindIgnoreCase(std::string_view name, bool includeInactive = false) const;

    template <class T>
    T* FindObjectOfType(bool includeInactive = false) const {
        for (const Transform* root : roots_) {
            if (T* t = root->GetObject().GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T>
    std::vector<T*> FindObjectsOfType(bool includeInactive = false) const {
        std::vector<T*> out;
        for (const Transform* root : roots_) root->GetObject().AppendComponentsInChildren(out, includeInactive);
        return out;
    }

    std::vector<Object*> Roots() const;
    std::size_t RootCount() const { return roots_.size(); }
    // Live objects, wherever they are in the hierarchy.
    std::size_t ObjectCount() const { return objects_.size(); }

    RoutineScheduler& Routines() { return routines_; }

    // End of frame: runs the deferred destroys (and any they cause) and frees what was destroyed
    // a frame ago. The loop calls this; tests without a loop may too.
    void EndFrame();

private:
    friend class Object;
    friend class Component;
    friend class Transform;
    friend class Loop;

    static void SetCurrent(Scene* scene);
    void Register(Component* component);
    void QueueStart(Component* component);
    void DestroyComponentNow(Component* component, bool detach);
    void Release(bool all);

    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<Transform*> roots_;
    // Every component in the order added; destroyed ones are dropped at the end of the frame.
    std::vector<Component*> components_;
    std::vector<Component*> pendingStart_;
    std::vector<Object*> destroyObjects_;
    std::vector<Component*> destroyComponents_;
    std::vector<std::unique_ptr<Object>> deadObjects_, deadObjectsOld_;
    std::vector<std::unique_ptr<Component>> deadComponents_, deadComponentsOld_;
    std::vector<std::shared_ptr<void>> deadAssets_, deadAssetsOld_;
    RoutineScheduler routines_;
    bool tearingDown_ = false;
};

} // namespace engine
