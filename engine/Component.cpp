/*
 * Ties a component to its handle, its object and the scene's routine runner. The handle lives from
 * constructor to destructor, while object_ is set later, so the accessors that dereference it need
 * an attached component; the routine methods check it first.
 */
#include "engine/Component.h"

#include "engine/Log.h"
#include "engine/Scene.h"

#include <exception>

namespace engine {

Component::Component() : handle_(HandleTable::Acquire(this)) {}

Component::~Component() { HandleTable::Release(handle_); }

Transform& Component::GetTransform() const { return object_->GetTransform(); }
Scene& Component::GetScene() const { return object_->GetScene(); }
const std::string& Component::Name() const { return object_->Name(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // The flag is already stored, so a change made before Awake or on an inactive object is kept
    // without a callback.
    if (destroyed_ || dying_ || !object_ || !awoken_ || !object_->activeInHierarchy_) return;
    if (enabled && !enableDelivered_) {
        // Set before the callback, so that OnEnable can itself call SetEnabled(false) and have
        // OnDisable delivered.
        enableDelivered_ = true;
        detail::SafeCall(*this, "OnEnable", [this] { OnEnable(); });
        object_->scene_->QueueStart(this);
    } else if (!enabled && enableDelivered_) {
        enableDelivered_ = false;
        detail::SafeCall(*this, "OnDisable", [this] { OnDisable(); });
    }
}

bool Component::IsActiveAndEnabled() const {
    return !destroyed_ && enabled_ && object_ && object_->activeInHierarchy_;
}

RoutineHandle Component::StartRoutine(Routine routine) {
    if (destroyed_ || dying_ || !object_ || !object_->activeInHierarchy_) {
        Log::Warning("Routine not started: '" + (object_ ? object_->Name() : std::string()) +
                     "' is inactive or destroyed");
        return {};
    }
    return object_->scene_->routines_.Start(this, std::move(routine));
}

void Component::StopRoutine(RoutineHandle handle) {
    if (object_) object_->scene_->routines_.Stop(handle);
}

void Component::StopAllRoutines() {
    if (object_) object_->scene_->routines_.StopAll(this);
}

bool Component::IsRoutineRunning(RoutineHandle handle) const {
    return object_ && object_->scene_->routines_.IsRunning(handle);
}

namespace detail {

void LogCallbackFailure(const Component& c, const char* what) {
    std::string message;
    try {
        // Rethrows the exception in flight to learn its type. Outside a catch handler this would
        // end the program.
        throw;
    } catch (const std::exception& e) {
        message = e.what();
    } catch (...) {
        message = "unknown exception";
    }
    Log::Error(std::string(what) + " of '" + c.Name() + "' threw: " + message);
}

std::string DescribeOwner(const Component* owner) {
    return owner ? "'" + owner->Name() + "'" : std::string("no component");
}

} // namespace detail

} // namespace engine
