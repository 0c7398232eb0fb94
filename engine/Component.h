#pragma once
// Base of everything attached to a scene object. The lifecycle, in the order a component sees it:
//   Awake      once, when added to an object active in the hierarchy, else on its first activation
//   OnEnable   each time it becomes enabled and its object active in the hierarchy
//   Start      once, before its first Update (in the Start phase of the frame it is first enabled)
//   FixedUpdate / Update / LateUpdate / OnPreRender / OnPostRender   per frame, once started
//   OnDisable  each time it stops being active and enabled (also before OnDestroy)
//   OnDestroy  once, when destroyed, if it was awoken
// Per-frame calls go in the order components were added. Exceptions escaping a callback are
// logged and the frame goes on. The object is not known in the constructor: set up in Awake.
#include "engine/HandleTable.h"
#include "engine/Routine.h"

#include <string>
#include <vector>

namespace engine {

class Object;
class Scene;
class Transform;

class Component {
public:
    Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    virtual ~Component();

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void FixedUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}
    virtual void OnApplicationQuit() {}
    virtual void OnPreRender() {}
    virtual void OnPostRender() {}

    Object& GetObject() const { return *object_; }
    Transform& GetTransform() const;
    Scene& GetScene() const;
    const std::string& Name() const;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool IsDestroyed() const { return destroyed_; }
    // The id behind engine::Ref.
    HandleId Handle() const { return handle_; }

    // Runs the first step now. Refused (logged, empty handle) on an inactive or destroyed object.
    // Routines end with the component, and when its object leaves the active hierarchy.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineHandle handle) const;

    template <class T> T* GetComponent() const;
    template <class T> std::vector<T*> GetComponents() const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

private:
    friend class Object;
    friend class Scene;
    friend class Loop;

    Object* object_ = nullptr;
    bool enabled_ = true;
    bool awoken_ = false;
    bool enableDelivered_ = false;
    bool started_ = false;
    bool pendingStart_ = false;
    bool pendingDestroy_ = false;
    bool dying_ = false;
    bool destroyed_ = false;
    HandleId handle_;
};

namespace detail {
// Runs one callback of a component, logging what it throws.
// Logs the exception being handled.
void LogCallbackFailure(const Component& c, const char* what);
template <class F>
void SafeCall(Component& c, const char* what, F&& f) {
    try {
        f();
    } catch (...) {
        LogCallbackFailure(c, what);
    }
}
} // namespace detail

} // namespace engine

#include "engine/Object.h"
