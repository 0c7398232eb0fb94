#pragma once
// The parts of a registered actor that the commands drive, read from its record whether the
// record holds them as raw pointers or as weak handles.
#include "animation/actors/FacialAnimation.h"
#include "engine/Animator.h"
#include "engine/Ref.h"
#include "staging/ActorInfo.h"

namespace qv::actor_parts {

template <class T>
T* Raw(T* pointer) {
    return pointer;
}
template <class T>
T* Raw(const engine::Ref<T>& handle) {
    return handle.Get();
}

inline engine::Animator* AnimatorOf(const ActorInfo& actor) { return Raw(actor.Anim); }
inline FacialAnimation* FaceOf(const ActorInfo& actor) {
    return dynamic_cast<FacialAnimation*>(Raw(actor.FacialAnimationComponent));
}

} // namespace qv::actor_parts
