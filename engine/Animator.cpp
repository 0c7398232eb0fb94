/*
 * Runs an animator controller on an object: each update applies requested state changes, advances
 * every layer's clock and transitions, then blends the layers into one pose and writes it. State
 * times are normalised, so 1 is one full length of the state, and the conversion to and from
 * seconds goes through StateLength. Binding is lazy: changes of controller or avatar only mark the
 * layout stale, and EnsureBound rebuilds slots, masks and pose buffers together before the next
 * use. The pose buffers are shared by all layers, so the order in which the sampling methods fill
 * them matters. Parameters are shared by the layers too.
 */
#include "engine/Animator.h"

#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/RigBuilder.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/TransformSearch.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace engine {

void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
    // An unresolved controller is refused before anything is touched, so the previous one goes on
    // running.
    if (controller && !controller->IsResolved()) {
        Log::Error("Animator \"" + Name() + "\": controller \"" + controller->name + "\" is not resolved");
        return;
    }
    // Puts the object back to its unanimated values while the old layout still describes what was
    // written.
    RestoreDefaults();
    controller_ = std::move(controller);
    layers_.clear();
    params_.clear();
    bound_ = false;
    if (!controller_) return;
    layers_.resize(controller_->layers.size());
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        const auto& layer = controller_->layers[i];
        // A layer without states gets -1, which Advance and Evaluate take as nothing to play.
        layers_[i].current = layer.states.empty() ? -1 : layer.defaultState;
        layers_[i].weight = layer.defaultWeight;
    }
    for (const auto& p : controller_->parameters) {
        Value v{};
        switch (p.type) {
        case AnimatorControllerParameterType::Float: v.f = p.defaultFloat; break;
        case AnimatorControllerParameterType::Int: v.i = p.defaultInt; break;
        case AnimatorControllerParameterType::Bool: v.b = p.defaultBool; break;
        case AnimatorControllerParameterType::Trigger: v.b = false; break;
        }
        params_.push_back(v);
    }
}

void Animator::SetAvatar(std::shared_ptr<const Avatar> avatar) {
    if (avatar == avatar_) return;
    // Without a source avatar no retargeting takes place, so the avatar has no part in the binding
    // and it can stay.
    if (sourceAvatar_) RestoreDefaults();
    avatar_ = std::move(avatar);
}

void Animator::SetSourceAvatar(std::shared_ptr<const Avatar> source) {
    if (source == sourceAvatar_) return;
    // Whether curves bind to transforms or to source bones depends on this avatar, so the old pose
    // is undone and the next update binds afresh.
    RestoreDefaults();
    sourceAvatar_ = std::move(source);
}

// The avatar only supplies a name; the transform is searched for below this object on each call,
// so callers that need it often should keep the result.
Transform* Animator::GetBoneTransform(HumanBodyBones bone) const {
    if (!IsHuman()) return nullptr;
    const std::string& name = avatar_->BoneName(bone);
    if (name.empty()) return nullptr;
    return FindDepthFirst(GetTransform(), name);
}

// A layer in the middle of a transition jumps to its destination, and every layer then starts its
// state from 0. Requests still pending are kept and apply on the next update.
void Animator::RestartStates() {
    for (LayerRun& run : layers_) {
        if (run.next >= 0) {
            run.current = run.next;
            run.next = -1;
        }
        run.time = 0.0f;
        run.nextTime = 0.0f;
        run.duration = 0.0f;
        run.elapsed = 0.0f;
        run.anyState = false;
        run.frozen = false;
    }
}

// Drops the layout without restoring it, unlike RestoreDefaults. The values the objects hold at
// the next binding therefore become the new defaults.
void Animator::Rebind() {
    layout_.Clear();
    bound_ = false;
}

void Animator::RestoreDefaults() {
    // Once unbound, the layout may be empty or out of date, so there is nothing to restore; this
    // also makes a second call harmless.
    if (!bound_) return;
    for (const auto& s : layout_.transforms) {
        Transform* t = s.transform.Get();
        if (!t) continue;
        // Only channels that clips drive are put back, so changes other code made to the rest
        // survive.
        if (s.channels & anim::kPosition) t->SetLocalPosition(s.position);
        if (s.channels & anim::kRotation) t->SetLocalRotation(s.rotation);
        if (s.channels & anim::kScale) t->SetLocalScale(s.scale);
    }
    for (const auto& s : layout_.floats) {
        if (s.object) s.target->SetAnimatedFloat(s.handle, s.value);
    }
    // Retargeted slots have no transform and were skipped above, so the retargeter has to undo its
    // own writes.
    if (retargeting_) retargeter_.Restore();
    bound_ = false;
}

void Animator::EnsureBound() {
    // A destroyed target also forces a rebuild, which drops its slot and looks its path up again.
    if (bound_ && !layout_.HasDestroyedTargets()) return;
    // A pose written earlier must not become the new unanimated one.
    RestoreDefaults();
    layout_.Clear();
    bindings_.clear();
    bindingIndex_.clear();
    Transform& root = GetTransform();
    // The retargeter is bound only for two different avatars with a human target. If any part
    // fails, clips bind straight to the transforms below root.
    retargeting_ = sourceAvatar_ && avatar_ && sourceAvatar_ != avatar_ && avatar_->IsHuman() &&
                   retargeter_.Bind(*sourceAvatar_, *avatar_, root);
    const HumanoidRetargeter* through = retargeting_ ? &retargeter_ : nullptr;
    auto bind = [&](const AnimationClip* clip) {
        // A clip used by several states is bound once. The index is stored rather than an address,
        // which would not survive growth of the list.
        if (!clip || bindingIndex_.count(clip)) return;
        bindingIndex_[clip] = bindings_.size();
        bindings_.emplace_back().Bind(*clip, root, layout_, through);
    };
    // Every clip of every layer is bound before the masks and poses below are made, because those
    // have one entry per slot and the layout must have stopped growing.
    for (const auto& layer : controller_->layers) {
        for (const auto& s : layer.states) {
            bind(s.clip.get());
            for (const auto& c : s.children) bind(c.clip.get());
        }
    }
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        LayerRun& run = layers_[i];
        const auto& mask = controller_->layers[i].mask;
        run.transformMask.clear();
        run.floatMask.clear();
        if (!mask.empty()) {
            std::vector<Transform*> roots;
            for (const auto& path : mask) {
                // A masked path that is not found adds no root. If none is found, the layer's mask
                // excludes all real transforms rather than including them.
                if (Transform* t = path.empty() ? &root : root.Find(path)) roots.push_back(t);
            }
            auto inside = [&](const Transform& t) {
                return std::any_of(roots.begin(), roots.end(), [&](Transform* r) { return t.IsChildOf(r); });
            };
            // A source bone is inside when its path lies under a masked path.
            auto insidePath = [&](const std::string& path) {
                return std::any_of(mask.begin(), mask.end(), [&](const std::string& m) {
                    // The slash test keeps siblings apart: a mask of "Hips/Spine" takes in
                    // "Hips/Spine/Chest" but not "Hips/Spine1".
                    return m.empty() || path == m || (path.size() > m.size() && path.compare(0, m.size(), m) == 0 && path[m.size()] == '/');
                });
            };
            for (const auto& s : layout_.transforms) {
                const bool in = s.sourceBone >= 0
                                    ? insidePath(retargeter_.SourceBones()[static_cast<std::size_t>(s.sourceBone)].path)
                                    : inside(*s.transform);
                run.transformMask.push_back(in ? 1 : 0);
            }
            for (const auto& s : layout_.floats) run.floatMask.push_back(inside(s.object->GetTransform()) ? 1 : 0);
        }
        // The snapshot's old contents belonged to the previous slots, so a fade that was running
        // from it goes on from the live state instead.
        run.snapshot.Reset(layout_);
        run.frozen = false;
    }
    result_.Reset(layout_);
    layerPose_.Reset(layout_);
    scratch_.Reset(layout_);
    scratch2_.Reset(layout_);
    scratch3_.Reset(layout_);
    bound_ = true;
}

const anim::ClipBinding* Animator::BindingFor(const AnimationClip* clip) const {
    auto it = bindingIndex_.find(clip);
    return it == bindingIndex_.end() ? nullptr : &bindings_[it->second];
}

// ---- Requests ----

void Animator::Enqueue(int stateHash, int layer, float time, bool timeInSeconds, RequestKind kind, float duration,
                       bool durationInSeconds, std::string_view nameForLog) {
    // All the Play and CrossFade variants end here. The request is only stored; the next update
    // carries it out.
    auto describe = [&]() {
        return nameForLog.empty() ? "with hash " + std::to_string(stateHash) : "\"" + std::string(nameForLog) + "\"";
    };
    if (!controller_) {
        Log::Warning("Animator \"" + Name() + "\" has no controller to play state " + describe());
        return;
    }
    int state = -1;
    // A negative layer means the first layer that has the state, and layer is then set to the one
    // found.
    if (layer < 0) {
        for (std::size_t i = 0; i < layers_.size() && state < 0; ++i) {
            state = controller_->layers[i].FindState(stateHash);
            if (state >= 0) layer = static_cast<int>(i);
        }
    } else if (layer < LayerCount()) {
        state = controller_->layers[static_cast<std::size_t>(layer)].FindState(stateHash);
    }
    if (state < 0) {
        Log::Warning("Animator \"" + Name() + "\": state " + describe() + " not found on layer " + std::to_string(layer));
        return;
    }
    // There is one pending request per layer, so a later call before the update replaces the
    // earlier one.
    layers_[static_cast<std::size_t>(layer)].pending = {kind, state, time, timeInSeconds, duration, durationInSeconds};
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    Enqueue(AnimatorHash(stateName), layer, normalizedTime, false, RequestKind::Play, 0.0f, false, stateName);
}
void Animator::Play(int stateHash, int layer, float normalizedTime) {
    Enqueue(stateHash, layer, normalizedTime, false, RequestKind::Play, 0.0f, false, {});
}
void Animator::PlayInFixedTime(std::string_view stateName, int layer, float fixedTime) {
    Enqueue(AnimatorHash(stateName), layer, fixedTime, true, RequestKind::Play, 0.0f, false, stateName);
}
void Animator::PlayInFixedTime(int stateHash, int layer, float fixedTime) {
    Enqueue(stateHash, layer, fixedTime, true, RequestKind::Play, 0.0f, false, {});
}
void Animator::CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer,
                         float normalizedTimeOffset) {
    Enqueue(AnimatorHash(stateName), layer, normalizedTimeOffset, false, RequestKind::CrossFade,
            normalizedTransitionDuration, false, stateName);
}
void Animator::CrossFade(int stateHash, float normalizedTransitionDuration, int layer, float normalizedTimeOffset) {
    Enqueue(stateHash, layer, normalizedTimeOffset, false, RequestKind::CrossFade, normalizedTransitionDuration, false, {});
}
void Animator::CrossFadeInFixedTime(std::string_view stateName, float transitionSeconds, int layer, float fixedTimeOffset) {
    Enqueue(AnimatorHash(stateName), layer, fixedTimeOffset, true, RequestKind::CrossFade, transitionSeconds, true,
            stateName);
}
void Animator::CrossFadeInFixedTime(int stateHash, float transitionSeconds, int layer, float fixedTimeOffset) {
    Enqueue(stateHash, layer, fixedTimeOffset, true, RequestKind::CrossFade, transitionSeconds, true, {});
}

// ---- Time ----

float Animator::BlendFactor(const AnimatorState& s, std::size_t& first) const {
    // Finds the pair of children around the parameter: first is the lower one and the result is
    // the share of the next. With thresholds 0, 2 and 6 and a value of 3, first is 1 and the
    // result (3 - 2) / 4 = 0.25. The children must be in ascending order of threshold. Whenever
    // the result is above 0, first + 1 is a valid index.
    const auto& c = s.children;
    first = 0;
    if (c.size() < 2) return 0.0f;
    int p = controller_->FindParameter(s.blendParameterHash);
    float v = p >= 0 ? params_[static_cast<std::size_t>(p)].f : 0.0f;
    if (v <= c.front().threshold) return 0.0f;
    if (v >= c.back().threshold) {
        first = c.size() - 1;
        return 0.0f;
    }
    while (first + 2 < c.size() && v >= c[first + 1].threshold) ++first;
    float span = c[first + 1].threshold - c[first].threshold;
    // Equal thresholds give no span to divide by, so the lower child is used alone.
    return span > 0.0f ? (v - c[first].threshold) / span : 0.0f;
}

float Animator::StateLength(const AnimatorState& s) const {
    float len = 0.0f;
    if (s.clip) {
        len = s.clip->Length();
    } else if (s.IsBlendTree()) {
        std::size_t i = 0;
        float f = BlendFactor(s, i);
        auto childLen = [&](std::size_t k) { return s.children[k].clip ? s.children[k].clip->Length() : 0.0f; };
        len = childLen(i);
        // A blend tree's length is mixed like its pose: children of 1 and 2 seconds at a factor of
        // 0.25 last 1.25 seconds.
        if (f > 0.0f) len += (childLen(i + 1) - len) * f;
    }
    // An empty state counts as one second long, which lets callers divide by the result without a
    // check.
    return len > 0.0f ? len : 1.0f;
}

float Animator::SpeedMultiplier(const AnimatorState& s) const {
    // A hash of 0 means no speed parameter is set.
    if (s.speedParameterHash == 0) return 1.0f;
    int p = controller_->FindParameter(s.speedParameterHash);
    return p >= 0 ? params_[static_cast<std::size_t>(p)].f : 1.0f;
}

// Normalised time gained per animator second: a speed of 2 on a state 4 seconds long gives 0.5.
float Animator::StateRate(const AnimatorState& s) const { return s.speed * SpeedMultiplier(s) / StateLength(s); }

void Animator::StartTransition(std::size_t layer, int dest, float destTime, float durationSeconds, float elapsed,
                               bool anyState) {
    LayerRun& run = layers_[layer];
    // With no time left to fade, or nothing to fade from, the layer switches at once. Past this
    // point duration is above 0 and elapsed below it, which later divisions by duration rely on.
    if (durationSeconds <= 0.0f || elapsed >= durationSeconds || run.current < 0) {
        run.current = dest;
        run.time = destTime;
        run.next = -1;
        run.frozen = false;
        return;
    }
    // frozen is left as it is, because ApplyPending sets it just before calling here when a fade
    // is interrupted.
    run.next = dest;
    run.nextTime = destTime;
    run.duration = durationSeconds;
    run.elapsed = elapsed;
    run.anyState = anyState;
}

// Needs a current binding, as interrupting a fade evaluates the layer's pose. The request is
// cleared first, so each one is carried out once.
void Animator::ApplyPending(std::size_t layer) {
    LayerRun& run = layers_[layer];
    Pending p = run.pending;
    if (p.kind == RequestKind::None) return;
    run.pending.kind = RequestKind::None;
    const auto& states = controller_->layers[layer].states;
    const AnimatorState& dest = states[static_cast<std::size_t>(p.state)];
    float time = 0.0f;
    if (p.time == kKeepTime) {
        // Playing the state that already runs, with no time given, leaves it undisturbed; any
        // other request without a time starts at 0.
        if (p.kind == RequestKind::Play && run.current == p.state && run.next < 0) return;
    } else {
        time = p.timeInSeconds ? p.time / StateLength(dest) : p.time;
    }
    float duration = 0.0f;
    if (p.kind == RequestKind::CrossFade && run.current >= 0) {
        // A normalised duration is measured in lengths of the state being left, not of the
        // destination: 0.25 of a 2 second state is half a second.
        duration = p.durationInSeconds ? p.duration
                                       : p.duration * StateLength(states[static_cast<std::size_t>(run.current)]);
    }
    if (duration <= 0.0f) {
        run.current = p.state;
        run.time = time;
        run.next = -1;
        run.frozen = false;
        return;
    }
    // The snapshot stands in for the source pose from here on. If the fade was already running
    // from a snapshot, the new one is blended in place over it, so repeated interruptions stay
    // smooth. The old destination becomes the current state, though only its clock matters while
    // frozen.
    if (run.next >= 0) {
        // Interrupted: the new fade starts from the pose the layer shows now.
        EvaluateLayer(layer, run.snapshot);
        run.frozen = true;
        run.current = run.next;
        run.time = run.nextTime;
        run.next = -1;
    }
    StartTransition(layer, p.state, time, duration, 0.0f, false);
}

// All conditions must hold, so an empty list passes. An unknown parameter, or a mode that does not
// suit the parameter's type, makes the transition fail.
bool Animator::ConditionsHold(const AnimatorStateTransition& t) const {
    for (const auto& c : t.conditions) {
        int i = controller_->FindParameter(c.parameterHash);
        if (i < 0) return false;
        const Value& v = params_[static_cast<std::size_t>(i)];
        bool ok = false;
        switch (controller_->parameters[static_cast<std::size_t>(i)].type) {
        case AnimatorControllerParameterType::Float:
            ok = c.mode == AnimatorConditionMode::Greater ? v.f > c.threshold
               : c.mode == AnimatorConditionMode::Less    ? v.f < c.threshold
               : c.mode == AnimatorConditionMode::Equals  ? v.f == c.threshold
               : c.mode == AnimatorConditionMode::NotEqual ? v.f != c.threshold
                                                           : false;
            break;
        case AnimatorControllerParameterType::Int: {
            // The threshold is cut to a whole number: 2.7 becomes 2, so Greater holds from 3 on.
            auto th = static_cast<int>(c.threshold);
            ok = c.mode == AnimatorConditionMode::Greater ? v.i > th
               : c.mode == AnimatorConditionMode::Less    ? v.i < th
               : c.mode == AnimatorConditionMode::Equals  ? v.i == th
               : c.mode == AnimatorConditionMode::NotEqual ? v.i != th
                                                           : false;
            break;
        }
        case AnimatorControllerParameterType::Bool:
        case AnimatorControllerParameterType::Trigger:
            ok = c.mode == AnimatorConditionMode::If ? v.b : c.mode == AnimatorConditionMode::IfNot ? !v.b : false;
            break;
        }
        if (!ok) return false;
    }
    return true;
}

// Clears the triggers a transition used, so that one SetTrigger does not fire again. As parameters
// are shared and layers advance in order, a trigger used by a lower layer is already off when a
// higher one looks at it in the same update.
void Animator::ConsumeTriggers(const AnimatorStateTransition& t) {
    for (const auto& c : t.conditions) {
        int i = controller_->FindParameter(c.parameterHash);
        if (i >= 0 && controller_->parameters[static_cast<std::size_t>(i)].type == AnimatorControllerParameterType::Trigger)
            params_[static_cast<std::size_t>(i)].b = false;
    }
}

// Takes the first transition in list order that is due and whose conditions hold. prevTime is the
// state's time before this step and run.time the time after it, so an exit point is due when it
// lies between them.
bool Animator::TryTransitions(std::size_t layer, const std::vector<AnimatorStateTransition>& list, bool anyState,
                              float prevTime) {
    LayerRun& run = layers_[layer];
    const auto& states = controller_->layers[layer].states;
    const AnimatorState& s = states[static_cast<std::size_t>(run.current)];
    for (const auto& t : list) {
        if (t.destinationState < 0) continue;
        if (anyState && !t.canTransitionToSelf && t.destinationState == run.current) continue;
        // Without an exit time or a condition there is nothing to set the transition off, so it is
        // never taken.
        if (!t.hasExitTime && t.conditions.empty()) continue;
        float overshoot = 0.0f;  // animator seconds since the exit point
        if (t.hasExitTime) {
            float rate = StateRate(s);
            // A paused or reversed state does not move toward its exit point, and the rate is a
            // divisor below.
            if (rate <= 0.0f) continue;
            float now = run.time, e = t.exitTime, point;
            if (e >= 1.0f) {
                if (now < e) continue;
                // An exit time of 1 or more is passed once and stays open afterwards. If the
                // conditions come true only later, the overshoot counts from the start of this
                // step, not from the exit point.
                point = std::max(prevTime, e);
            } else {
                // The latest k + e not after now, in every loop.
                if (now < e) continue;
                // With an exit time of 0.75, a step from 2.7 to 2.8 gives floor(2.05) + 0.75 =
                // 2.75, which was crossed. A step from 2.76 to 2.8 gives 2.75 again, which lies
                // behind prevTime, so it waits for the next loop.
                point = std::floor(now - e) + e;
                if (point <= prevTime) continue;
            }
            overshoot = (now - point) / rate;
        }
        if (!ConditionsHold(t)) continue;
        const AnimatorState& dest = states[static_cast<std::size_t>(t.destinationState)];
        float duration = t.hasFixedDuration ? t.duration : t.duration * StateLength(s);
        // Only a transition that is really taken uses up its triggers, hence after every test.
        ConsumeTriggers(t);
        // The overshoot is handed on to both the fade and the destination's clock, so the result
        // does not depend on where the frame boundary fell. If it exceeds the duration, the switch
        // is immediate.
        StartTransition(layer, t.destinationState, t.offset + overshoot * StateRate(dest), duration, overshoot, anyState);
        return true;
    }
    return false;
}

void Animator::Advance(std::size_t layer, float dt) {
    LayerRun& run = layers_[layer];
    if (run.current < 0) return;
    const auto& states = controller_->layers[layer].states;
    const AnimatorState& s = states[static_cast<std::size_t>(run.current)];
    // During a fade both states keep moving and no transition is tested; only a request through
    // ApplyPending can interrupt it.
    if (run.next >= 0) {
        run.time += dt * StateRate(s);
        run.nextTime += dt * StateRate(states[static_cast<std::size_t>(run.next)]);
        run.elapsed += dt;
        if (run.elapsed >= run.duration) {
            run.current = run.next;
            // The destination keeps the time it gained during the fade, so its motion runs on
            // without a jump.
            run.time = run.nextTime;
            run.next = -1;
            run.frozen = false;
        }
        return;
    }
    float prev = run.time;
    run.time += dt * StateRate(s);
    // Transitions from any state go first, and the state's own are tried only if none of those was
    // taken.
    if (!TryTransitions(layer, controller_->layers[layer].anyStateTransitions, true, prev))
        TryTransitions(layer, s.transitions, false, prev);
}

void Animator::Update(float deltaTime) {
    if (!controller_) return;
    // Must come first: applying a request may evaluate a pose, which needs up-to-date slots and
    // buffers.
    EnsureBound();
    float dt = deltaTime * speed_;
    // Requests come before the advance, so a state just requested already moves by this frame's
    // time.
    for (std::size_t i = 0; i < layers_.size(); ++i) ApplyPending(i);
    for (std::size_t i = 0; i < layers_.size(); ++i) Advance(i, dt);
    Evaluate();
}

void Animator::Update() {
    // In manual mode only the overload with an explicit time step moves the animator.
    if (updateMode_ == AnimatorUpdateMode::Manual) return;
    Update(updateMode_ == AnimatorUpdateMode::UnscaledTime ? Time::UnscaledDeltaTime() : Time::DeltaTime());
}

// ---- Pose ----

void Animator::SampleMotion(const AnimatorState& s, float normalizedTime, anim::Pose& out) {
    // Adds the clip's values to out, which the caller has reset. Normalised time becomes seconds
    // of the clip: 1.25 on a 2 second clip is 2.5, which LocalTime wraps to 0.5 if the clip loops.
    float t = normalizedTime + s.cycleOffset;
    if (s.clip) {
        if (const anim::ClipBinding* b = BindingFor(s.clip.get())) b->Sample(s.clip->LocalTime(t * s.clip->Length()), out);
        return;
    }
    if (!s.IsBlendTree()) return;
    std::size_t i = 0;
    float f = BlendFactor(s, i);
    // Children share the normalised time, so they stay in step despite different lengths: at 0.5,
    // clips of 1 and 2 seconds are sampled at 0.5 and 1 second.
    auto sampleChild = [&](std::size_t k, anim::Pose& into) {
        const AnimationClip* clip = s.children[k].clip.get();
        if (const anim::ClipBinding* b = clip ? BindingFor(clip) : nullptr) b->Sample(clip->LocalTime(t * clip->Length()), into);
    };
    sampleChild(i, out);
    if (f > 0.0f) {
        // scratch3_ belongs to this method. Callers pass layerPose_, a snapshot, scratch_ or
        // scratch2_ as out, never this one.
        scratch3_.Reset(layout_);
        sampleChild(i + 1, scratch3_);
        anim::Blend(out, scratch3_, f);
    }
}

void Animator::SampleState(std::size_t layer, int state, float normalizedTime, anim::Pose& out) {
    const AnimatorState& s = controller_->layers[layer].states[static_cast<std::size_t>(state)];
    out.Reset(layout_);
    SampleMotion(s, normalizedTime, out);
    if (controller_->layers[layer].blendingMode == AnimatorLayerBlendingMode::Additive) {
        scratch2_.Reset(layout_);
        // The negative offset cancels the one SampleMotion adds, so the reference for an additive
        // layer is the state at time 0.
        SampleMotion(s, -s.cycleOffset, scratch2_);
        anim::ToDelta(out, scratch2_);
    }
}

// Gives the pose a layer shows now, including a running fade. For additive layers it is a
// difference, because SampleState converts each state before the two are blended.
void Animator::EvaluateLayer(std::size_t layer, anim::Pose& out) {
    LayerRun& run = layers_[layer];
    if (run.current < 0) {
        out.Reset(layout_);
        return;
    }
    if (run.frozen && run.next >= 0) {
        // ApplyPending passes the snapshot itself as out, and then the starting pose is already in
        // place.
        if (&out != &run.snapshot) out.CopyFrom(run.snapshot);
    } else {
        SampleState(layer, run.current, run.time, out);
    }
    if (run.next >= 0) {
        // The destination goes into scratch_, as out holds the source and SampleState uses
        // scratch2_ and scratch3_ for itself.
        SampleState(layer, run.next, run.nextTime, scratch_);
        float t = run.duration > 0.0f ? Mathf::Clamp01(run.elapsed / run.duration) : 1.0f;
        anim::Blend(out, scratch_, t);
    }
}

void Animator::Evaluate() {
    // Starts from the unanimated values, so whatever no layer drives ends up at its default.
    // Layers are then laid on in order, and a later one covers earlier ones by its weight.
    result_.Reset(layout_);
    for (std::size_t i = 0; i < layers_.size(); ++i) {
        LayerRun& run = layers_[i];
        float w = Mathf::Clamp01(run.weight);
        if (w <= 0.0f || run.current < 0) continue;
        EvaluateLayer(i, layerPose_);
        bool masked = !controller_->layers[i].mask.empty();
        // A null mask means every slot, so an unmasked layer needs no flags.
        const auto* tm = masked ? &run.transformMask : nullptr;
        const auto* fm = masked ? &run.floatMask : nullptr;
        if (controller_->layers[i].blendingMode == AnimatorLayerBlendingMode::Additive)
            anim::ApplyAdditive(result_, layerPose_, w, tm, fm);
        else
            anim::ApplyOverride(result_, layerPose_, w, tm, fm);
    }
    // Reaches bound transforms and floats; slots of source bones are left for the retargeter
    // below.
    layout_.Write(result_);
    if (retargeting_) {
        const auto& bones = retargeter_.SourceBones();
        sourcePositions_.resize(bones.size());
        sourceRotations_.resize(bones.size());
        for (std::size_t i = 0; i < bones.size(); ++i) {
            // Bones or channels that no clip drives keep the source skeleton's own values, so the
            // retargeter is given a complete skeleton each time.
            sourcePositions_[i] = bones[i].position;
            sourceRotations_[i] = bones[i].rotation;
        }
        for (std::size_t i = 0; i < layout_.transforms.size(); ++i) {
            const auto& slot = layout_.transforms[i];
            if (slot.sourceBone < 0) continue;
            const auto b = static_cast<std::size_t>(slot.sourceBone);
            // Only positions and rotations are handed on; scale curves on source bones have no
            // effect on the target.
            if (slot.channels & anim::kPosition) sourcePositions_[b] = result_.position[i];
            if (slot.channels & anim::kRotation) sourceRotations_[b] = result_.rotation[i];
        }
        retargeter_.Apply(sourcePositions_, sourceRotations_);
    }
    // The object's constraints correct the pose just written.
    if (RigBuilder* rigs = GetObject().GetComponent<RigBuilder>(); rigs && rigs->IsActiveAndEnabled()) rigs->Evaluate();
}

// ---- Queries ----

std::string_view Animator::GetLayerName(int layer) const {
    // A missing controller or a layer out of range gives an empty view. The view does not copy the
    // name.
    return controller_ && layer >= 0 && layer < LayerCount() ? std::string_view(controller_->layers[static_cast<std::size_t>(layer)].name)
                                                             : std::string_view();
}

int Animator::GetLayerIndex(std::string_view layerName) const {
    return controller_ ? controller_->FindLayer(layerName) : -1;
}

float Animator::GetLayerWeight(int layer) const {
    return layer >= 0 && layer < LayerCount() ? layers_[static_cast<std::size_t>(layer)].weight : 0.0f;
}

void Animator::SetLayerWeight(int layer, float weight) {
    // The weight is stored as given and limited to 0 to 1 only when the pose is evaluated.
    if (layer >= 0 && layer < LayerCount()) layers_[static_cast<std::size_t>(layer)].weight = weight;
}

bool Animator::HasState(int layer, int stateHash) const {
    return controller_ && layer >= 0 && layer < LayerCount() &&
           controller_->layers[static_cast<std::size_t>(layer)].FindState(stateHash) >= 0;
}

AnimatorStateInfo Animator::Info(std::size_t layer, int state, float time) const {
    AnimatorStateInfo info;
    // Covers both a layer without states and, for the next state, a layer that is not in
    // transition.
    if (state < 0) return info;
    const AnimatorState& s = controller_->layers[layer].states[static_cast<std::size_t>(state)];
    info.fullPathHash = s.fullPathHash;
    info.shortNameHash = s.nameHash;
    // The time is not wrapped: 2.5 means halfway through the third pass.
    info.normalizedTime = time;
    info.length = StateLength(s);
    info.speed = s.speed;
    info.speedMultiplier = SpeedMultiplier(s);
    // A blend tree reports the looping of its first child, whichever children are playing.
    const AnimationClip* clip = s.clip ? s.clip.get() : (s.IsBlendTree() ? s.children.front().clip.get() : nullptr);
    info.loop = clip && clip->IsLooping();
    info.name = s.name;
    return info;
}

AnimatorStateInfo Animator::GetCurrentAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= LayerCount()) return {};
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    return Info(static_cast<std::size_t>(layer), run.current, run.time);
}

AnimatorStateInfo Animator::GetNextAnimatorStateInfo(int layer) const {
    if (layer < 0 || layer >= LayerCount()) return {};
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    return Info(static_cast<std::size_t>(layer), run.next, run.nextTime);
}

bool Animator::IsInTransition(int layer) const {
    return layer >= 0 && layer < LayerCount() && layers_[static_cast<std::size_t>(layer)].next >= 0;
}

AnimatorTransitionInfo Animator::GetAnimatorTransitionInfo(int layer) const {
    if (!IsInTransition(layer)) return {};
    const LayerRun& run = layers_[static_cast<std::size_t>(layer)];
    // The division is sound because StartTransition sets a next state only with a duration above
    // 0.
    return {Mathf::Clamp01(run.elapsed / run.duration), run.duration, run.anyState};
}

// ---- Parameters ----

int Animator::FindParameter(int hash, AnimatorControllerParameterType type, const char* what) const {
    // Shared check of the typed accessors below: a missing parameter or one of another type is
    // logged and gives -1. Setters then do nothing, and getters return 0 or false.
    int i = controller_ ? controller_->FindParameter(hash) : -1;
    if (i < 0) {
        Log::Warning("Animator \"" + Name() + "\": parameter with hash " + std::to_string(hash) + " does not exist");
        return -1;
    }
    if (controller_->parameters[static_cast<std::size_t>(i)].type != type) {
        Log::Warning("Animator \"" + Name() + "\": parameter \"" + controller_->parameters[static_cast<std::size_t>(i)].name +
                     "\" is not a " + what);
        return -1;
    }
    return i;
}

void Animator::SetFloat(int hash, float value) {
    if (int i = FindParameter(hash, AnimatorControllerParameterType::Float, "float"); i >= 0) params_[static_cast<std::size_t>(i)].f = value;
}
float Animator::GetFloat(int hash) const {
    int i = FindParameter(hash, AnimatorControllerParameterType::Float, "float");
    return i >= 0 ? params_[static_cast<std::size_t>(i)].f : 0.0f;
}
void Animator::SetInteger(int hash, int value) {
    if (int i = FindParameter(hash, AnimatorControllerParameterType::Int, "int"); i >= 0) params_[static_cast<std::size_t>(i)].i = value;
}
int Animator::GetInteger(int hash) const {
    int i = FindParameter(hash, AnimatorControllerParameterType::Int, "int");
    return i >= 0 ? params_[static_cast<std::size_t>(i)].i : 0;
}
void Animator::SetBool(int hash, bool value) {
    if (int i = FindParameter(hash, AnimatorControllerParameterType::Bool, "bool"); i >= 0) params_[static_cast<std::size_t>(i)].b = value;
}
bool Animator::GetBool(int hash) const {
    int i = FindParameter(hash, AnimatorControllerParameterType::Bool, "bool");
    return i >= 0 && params_[static_cast<std::size_t>(i)].b;
}
void Animator::SetTrigger(int hash) {
    // The trigger stays set until a transition that tests it is taken or ResetTrigger is called;
    // it does not expire at the end of the frame.
    if (int i = FindParameter(hash, AnimatorControllerParameterType::Trigger, "trigger"); i >= 0) params_[static_cast<std::size_t>(i)].b = true;
}
void Animator::ResetTrigger(int hash) {
    if (int i = FindParameter(hash, AnimatorControllerParameterType::Trigger, "trigger"); i >= 0) params_[static_cast<std::size_t>(i)].b = false;
}

} // namespace engine
