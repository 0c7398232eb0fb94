#pragma once
// Plays an animator controller on the object's hierarchy. Each layer runs one state (or a
// cross-fade between two); the layers' poses are stacked in order: an override layer blends its
// pose over the layers below by its weight, an additive one adds its difference from its clips'
// first frame. The pose is written to the bound transforms and floats every update.
//
// Play and CrossFade are requests: they take effect at the start of the next update, so the
// current state seen right after the call is still the old one. The animator updates itself in
// the frame's Update pass (by the frame's delta times speed) unless its update mode is Manual;
// Update(dt) advances and poses it by hand, enabled or not. Disabling it keeps the last pose and
// the state of every layer.
#include "engine/AnimationPose.h"
#include "engine/AnimatorController.h"
#include "engine/Avatar.h"
#include "engine/Component.h"
#include "engine/HumanoidRetargeter.h"

#include <limits>
#include <memory>
#include <unordered_map>
#include <string_view>
#include <vector>

namespace engine {

class Transform;

struct AnimatorStateInfo {
    int fullPathHash = 0;
    int shortNameHash = 0;
    // Integer part: completed loops; fraction: progress in the current one.
    float normalizedTime = 0.0f;
    // Seconds of the state's motion (1 for a state without one).
    float length = 0.0f;
    float speed = 1.0f;
    float speedMultiplier = 1.0f;
    bool loop = false;
    // The state's name, valid while the controller lives; empty when there is no state.
    std::string_view name;

    bool IsName(std::string_view stateName) const {
        if (fullPathHash == 0 && shortNameHash == 0) return false;
        int h = AnimatorHash(stateName);
        return h == shortNameHash || h == fullPathHash;
    }
};

struct AnimatorTransitionInfo {
    // Progress of the cross-fade, 0 to 1.
    float normalizedTime = 0.0f;
    // Seconds.
    float duration = 0.0f;
    bool anyState = false;
};

enum class AnimatorUpdateMode { Normal, UnscaledTime, Manual };
enum class AnimatorCullingMode { AlwaysAnimate, CullUpdateTransforms, CullCompletely };

class Animator : public Component {
public:
    static constexpr float kKeepTime = -std::numeric_limits<float>::infinity();

    static int StringToHash(std::string_view name) { return AnimatorHash(name); }

    // Takes only resolved controllers; restarts every layer in its default state.
    void SetController(std::shared_ptr<const AnimatorController> controller);
    const AnimatorController* Controller() const { return controller_.get(); }
    // The attached controller itself, for putting it back later.
    std::shared_ptr<const AnimatorController> SharedController() const { return controller_; }
    // A new rig of a retargeting animator takes effect with a new binding (the old pose put back).
    void SetAvatar(std::shared_ptr<const Avatar> avatar);
    const Avatar* GetAvatar() const { return avatar_.get(); }
    std::shared_ptr<const Avatar> SharedAvatar() const { return avatar_; }
    // The rig the controller's clips were made for. When this animator's own avatar is another
    // valid human rig, the clips' transform curves drive the source rig's skeleton and that pose is
    // played on this hierarchy through the human bones (HumanoidRetargeter); otherwise, or when
    // the source cannot be bound, clips bind by their paths as usual.
    void SetSourceAvatar(std::shared_ptr<const Avatar> source);
    const Avatar* SourceAvatar() const { return sourceAvatar_.get(); }
    // True once bound through the human bones.
    bool IsRetargeting() const { return bound_ && retargeting_; }
    bool IsHuman() const { return avatar_ && avatar_->IsHuman(); }
    bool HasBoundPlayables() const { return controller_ != nullptr; }

    // The transform of a human bone: the first transform below this object, depth first, whose
    // name is the one the avatar maps the bone to. Null without a human avatar or such transform.
    Transform* GetBoneTransform(HumanBodyBones bone) const;

    // Binds the clips to the hierarchy again and takes its current pose as the unanimated one
    // (after transforms were added, renamed or removed).
    void Rebind();

    // layer -1: the first layer that has the state. kKeepTime: from the start, unless the layer
    // already plays that state, which then goes on. Unknown states are logged and ignored.
    void Play(std::string_view stateName, int layer = -1, float normalizedTime = kKeepTime);
    void Play(int stateHash, int layer = -1, float normalizedTime = kKeepTime);
    void PlayInFixedTime(std::string_view stateName, int layer = -1, float fixedTime = kKeepTime);
    void PlayInFixedTime(int stateHash, int layer = -1, float fixedTime = kKeepTime);
    // Cross-fades to the state over a fraction of the current state's length; the state starts at
    // normalizedTimeOffset. A cross-fade during another one starts from the pose the layer has then.
    void CrossFade(std::string_view stateName, float normalizedTransitionDuration, int layer = -1,
                   float normalizedTimeOffset = 0.0f);
    void CrossFade(int stateHash, float normalizedTransitionDuration, int layer = -1, float normalizedTimeOffset = 0.0f);
    void CrossFadeInFixedTime(std::string_view stateName, float transitionSeconds, int layer = -1,
                              float fixedTimeOffset = 0.0f);
    void CrossFadeInFixedTime(int stateHash, float transitionSeconds, int layer = -1, float fixedTimeOffset = 0.0f);

    // Advances by deltaTime (seconds, times speed) and writes the pose. 0 poses at once.
    void Update(float deltaTime);
    void Update() override;
    // Every layer plays the state it plays (or is fading to) from its start, with no fade: what it
    // shows no longer depends on how long it has run. Requests and parameters are kept.
    void RestartStates();

    int LayerCount() const { return static_cast<int>(layers_.size()); }
    // Empty / -1 when missing.
    std::string_view GetLayerName(int layer) const;
    int GetLayerIndex(std::string_view layerName) const;
    float GetLayerWeight(int layer) const;
    void SetLayerWeight(int layer, float weight);
    bool HasState(int layer, int stateHash) const;

    AnimatorStateInfo GetCurrentAnimatorStateInfo(int layer) const;
    // The state being faded to; an empty info outside transitions.
    AnimatorStateInfo GetNextAnimatorStateInfo(int layer) const;
    bool IsInTransition(int layer) const;
    AnimatorTransitionInfo GetAnimatorTransitionInfo(int layer) const;

    // Parameters by name or name hash. A missing parameter or one of another type is logged and
    // gives 0 / false.
    void SetFloat(std::string_view name, float value) { SetFloat(AnimatorHash(name), value); }
    void SetFloat(int hash, float value);
    float GetFloat(std::string_view name) const { return GetFloat(AnimatorHash(name)); }
    float GetFloat(int hash) const;
    void SetInteger(std::string_view name, int value) { SetInteger(AnimatorHash(name), value); }
    void SetInteger(int hash, int value);
    int GetInteger(std::string_view name) const { return GetInteger(AnimatorHash(name)); }
    int GetInteger(int hash) const;
    void SetBool(std::string_view name, bool value) { SetBool(AnimatorHash(name), value); }
    void SetBool(int hash, bool value);
    bool GetBool(std::string_view name) const { return GetBool(AnimatorHash(name)); }
    bool GetBool(int hash) const;
    // A trigger stays set until a transition uses it or it is reset.
    void SetTrigger(std::string_view name) { SetTrigger(AnimatorHash(name)); }
    void SetTrigger(int hash);
    void ResetTrigger(std::string_view name) { ResetTrigger(AnimatorHash(name)); }
    void ResetTrigger(int hash);
    int ParameterCount() const { return controller_ ? static_cast<int>(controller_->parameters.size()) : 0; }

    float Speed() const { return speed_; }
    void SetSpeed(float speed) { speed_ = speed; }
    AnimatorUpdateMode UpdateMode() const { return updateMode_; }
    void SetUpdateMode(AnimatorUpdateMode mode) { updateMode_ = mode; }
    // Kept for the content that sets them; root motion is never extracted, culling never applied.
    bool ApplyRootMotion() const { return applyRootMotion_; }
    void SetApplyRootMotion(bool apply) { applyRootMotion_ = apply; }
    AnimatorCullingMode CullingMode() const { return cullingMode_; }
    void SetCullingMode(AnimatorCullingMode mode) { cullingMode_ = mode; }

private:
    enum class RequestKind : std::uint8_t { None, Play, CrossFade };
    struct Pending {
        RequestKind kind = RequestKind::None;
        int state = -1;
        float time = 0.0f;
        bool timeInSeconds = false;
        float duration = 0.0f;
        bool durationInSeconds = false;
    };
    struct LayerRun {
        int current = -1;
        float time = 0.0f;  // normalised
        int next = -1;
        float nextTime = 0.0f;
        float duration = 0.0f;  // seconds
        float elapsed = 0.0f;
        bool anyState = false;
        bool frozen = false;  // the source is a snapshot pose
        float weight = 0.0f;
        Pending pending;
        std::vector<std::uint8_t> transformMask, floatMask;
        anim::Pose snapshot;
    };
    union Value {
        float f;
        int i;
        bool b;
    };

    void Enqueue(int stateHash, int layer, float time, bool timeInSeconds, RequestKind kind, float duration,
                 bool durationInSeconds, std::string_view nameForLog);
    int FindParameter(int hash, AnimatorControllerParameterType type, const char* what) const;
    void EnsureBound();
    void ApplyPending(std::size_t layer);
    void Advance(std::size_t layer, float dt);
    bool TryTransitions(std::size_t layer, const std::vector<AnimatorStateTransition>& list, bool anyState, float prevTime);
    bool ConditionsHold(const AnimatorStateTransition& t) const;
    void ConsumeTriggers(const AnimatorStateTransition& t);
    void StartTransition(std::size_t layer, int dest, float destTime, float durationSeconds, float elapsed, bool anyState);
    float StateLength(const AnimatorState& s) const;
    float StateRate(const AnimatorState& s) const;
    float SpeedMultiplier(const AnimatorState& s) const;
    // Puts the unanimated values back on the bound properties.
    void RestoreDefaults();  // normalised time per second of animator time
    void SampleState(std::size_t layer, int state, float normalizedTime, anim::Pose& out);
    void SampleMotion(const AnimatorState& s, float normalizedTime, anim::Pose& out);
    void EvaluateLayer(std::size_t layer, anim::Pose& out);
    void Evaluate();
    const anim::ClipBinding* BindingFor(const AnimationClip* clip) const;
    float BlendFactor(const AnimatorState& s, std::size_t& first) const;
    AnimatorStateInfo Info(std::size_t layer, int state, float time) const;

    std::shared_ptr<const AnimatorController> controller_;
    std::shared_ptr<const Avatar> avatar_;
    std::shared_ptr<const Avatar> sourceAvatar_;
    HumanoidRetargeter retargeter_;
    bool retargeting_ = false;
    std::vector<Vector3> sourcePositions_;
    std::vector<Quaternion> sourceRotations_;
    std::vector<LayerRun> layers_;
    std::vector<Value> params_;
    anim::PoseLayout layout_;
    std::vector<anim::ClipBinding> bindings_;
    std::unordered_map<const AnimationClip*, std::size_t> bindingIndex_;
    anim::Pose result_, layerPose_, scratch_, scratch2_, scratch3_;
    bool bound_ = false;
    float speed_ = 1.0f;
    AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Normal;
    bool applyRootMotion_ = false;
    AnimatorCullingMode cullingMode_ = AnimatorCullingMode::AlwaysAnimate;
};

} // namespace engine
