#pragma once
// A contact shadow under each foot of an actor: at start it finds the ankles (and toes) in the
// rig and hangs an orthographic projector under each ankle, straight down onto the floor ("Water"
// layer only); every late frame the projectors turn with the feet and the shadow fades as the
// actor rises above its projectors' height. The variants know the rigs. A missing joint, texture
// or shader leaves the component idle for good. Main thread only.
#include "engine/Component.h"
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

#include <memory>
#include <utility>

namespace engine {
class Material;
class Shader;
class Texture2D;
class Transform;
} // namespace engine

namespace qv {

class BaseContactShadow : public engine::Component {
public:
    struct ShadowSettings {
        float aspect = 1.0f;
        float size = 0.0f;
    };
    enum class Foot { Left, Right };

    static constexpr float DEFAULT_PROJECTOR_Y_OFFSET = 0.08f;
    static constexpr const char* SHADOW_TEXTURE = "Textures/ContactShadow";
    static constexpr const char* FALLOFF_TEXTURE = "Textures/FalloffTex";
    static constexpr const char* RECEIVER_LAYER = "Water";
    // Height above the projectors at which the shadow is gone.
    static constexpr float SOFTNESS_RANGE = 0.1f;

    BaseContactShadow();
    ~BaseContactShadow() override;

    engine::Ref<engine::Transform> lAnkle, rAnkle;
    engine::Ref<engine::Transform> lToes, rToes;
    engine::Ref<engine::Object> leftProjectorGO, rightProjectorGO;
    engine::Ref<engine::Transform> leftProjectorTransform, rightProjectorTransform;
    std::unique_ptr<engine::Material> LFootMaterial, RFootMaterial;
    engine::Shader* projectorShader = nullptr;
    std::unique_ptr<engine::Texture2D> shadowTexture;
    std::unique_ptr<engine::Texture2D> falloffTexture;
    int excludeMask = 0;
    bool validProjectionShadow = false;
    // Height of the projectors above the actor's origin; writing it does not move them.
    float YOffset = DEFAULT_PROJECTOR_Y_OFFSET;
    engine::Vector3 lAnkleRot{}, rAnkleRot{};

    void Start() override;
    virtual void InitalizeProjector();
    void LateUpdate() override;
    void OnDestroy() override;
    // Stores the offset and, once both projectors exist, places them at it under the ankles.
    virtual void SetProjectorsYOffset(float yOffset);
    virtual std::pair<engine::Quaternion, engine::Quaternion> CalculateProjectorRotation(const engine::Vector3& lAnkleRot,
                                                                                       const engine::Vector3& rAnkleRot) = 0;
    virtual engine::Transform* FindLeftAnkle(engine::Transform* rootTransform) = 0;
    virtual engine::Transform* FindRightAnkle(engine::Transform* rootTransform) = 0;
    virtual engine::Transform* FindRootTransform() = 0;
    virtual engine::Transform* FindLeftToes(engine::Transform* rootTransform) = 0;
    virtual engine::Transform* FindRightToes(engine::Transform* rootTransform) = 0;
    virtual ShadowSettings GetShadowSettings(engine::Transform* foot, engine::Transform* toes) = 0;

    // The softness the late frame gives at a height of the actor's origin.
    static float SoftnessAt(float actorHeight, float yOffset);
    // The joint of that name anywhere below the root; none without a root.
    static engine::Transform* FindJoint(engine::Transform* root, const char* name);

private:
    engine::Object* MakeProjector(const char* name, engine::Material& material, engine::Transform& ankle);
};

} // namespace qv
