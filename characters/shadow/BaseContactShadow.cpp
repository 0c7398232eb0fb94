/*
 * Start gathers the joints, shader and textures, and when the ones it needs are there
 * InitalizeProjector builds, sizes and places one projector per foot and sets
 * validProjectionShadow last. LateUpdate does nothing until that flag is set, then writes each
 * projector's rotation and both materials' softness. Subclasses supply the joint lookups, sizes
 * and rotations through the virtual methods. The materials are owned here while the projectors
 * only point at them, so OnDestroy unhooks them before freeing.
 */
#include "characters/shadow/BaseContactShadow.h"

#include "characters/shadow/Projector.h"
#include "characters/shadow/ProjectorShadowShader.h"
#include "engine/LayerMask.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Mathf.h"
#include "engine/Object.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "host/helpers/TransformHelp.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <algorithm>

namespace qv {
namespace {

// The box starts almost at the projector and reaches one unit along its axis; a floor farther away
// than that gets no shadow.
constexpr float PROJECTOR_NEAR = 0.0001f;
constexpr float PROJECTOR_FAR = 1.0f;

std::unique_ptr<engine::Texture2D> LoadTexture(const char* path) {
    const auto bytes = engine::Resources::LoadBytes(path);
    if (!bytes) return nullptr;
    auto texture = std::make_unique<engine::Texture2D>(1, 1);
    if (!texture->LoadImage(*bytes)) return nullptr;
    texture->SetName(path);
    // Clamping keeps filtering at 0 and 1 from blending in the opposite edge, which in the falloff
    // picture would mix the near and far ends.
    texture->SetWrapMode(engine::TextureWrapMode::Clamp);
    return texture;
}

} // namespace

BaseContactShadow::BaseContactShadow() = default;

// Defined here because the header only forward-declares the types its unique_ptr members must
// delete.
BaseContactShadow::~BaseContactShadow() = default;

// Full softness up to yOffset, then a linear drop to 0 over SOFTNESS_RANGE. At height 0.13 and
// offset 0.08 the excess is 0.05, half the range, which gives 0.5.
float BaseContactShadow::SoftnessAt(float actorHeight, float yOffset) {
    const float s = std::clamp(actorHeight - yOffset, 0.0f, SOFTNESS_RANGE);
    return 1.0f - s / SOFTNESS_RANGE;
}

void BaseContactShadow::Start() {
    engine::Transform* root = FindRootTransform();
    lAnkle = FindLeftAnkle(root);
    rAnkle = FindRightAnkle(root);
    lToes = FindLeftToes(root);
    rToes = FindRightToes(root);

    // Register has to precede Find, which looks the shader up by name in the same library.
    ProjectorShadowShader::Register();
    projectorShader = engine::Shader::Find(ProjectorShadowShader::NAME);
    shadowTexture = LoadTexture(SHADOW_TEXTURE);
    falloffTexture = LoadTexture(FALLOFF_TEXTURE);

    // The toes are not required; GetShadowSettings and CalculateProjectorRotation must cope with
    // null ones.
    if (!lAnkle || !rAnkle || !shadowTexture || !falloffTexture || !projectorShader) return;
    const int receiver = engine::LayerMask::NameToLayer(RECEIVER_LAYER);
    // Bits set beforehand stay excluded. Without the receiver layer the mask covers everything, so
    // the projectors exist but land nowhere.
    excludeMask |= receiver >= 0 ? ~(1 << receiver) : engine::LayerMask::Everything;
    InitalizeProjector();
}

engine::Object* BaseContactShadow::MakeProjector(const char* name, engine::Material& material, engine::Transform& ankle) {
    engine::Object* object = GetScene().CreateObject(name);
    material.SetTexture("_ShadowTex", shadowTexture.get());
    material.SetTexture("_FalloffTex", falloffTexture.get());
    Projector* projector = object->AddComponent<Projector>();
    projector->SetOrthographic(true);
    projector->SetNearClipPlane(PROJECTOR_NEAR);
    projector->SetFarClipPlane(PROJECTOR_FAR);
    projector->SetSharedMaterial(&material);
    projector->SetIgnoreLayers(excludeMask);
    object->GetTransform().SetParent(&ankle, true);
    return object;
}

void BaseContactShadow::InitalizeProjector() {
    // One material per foot, because each projector writes its own "_Projector" matrix into its
    // material when drawn.
    LFootMaterial = std::make_unique<engine::Material>(projectorShader);
    RFootMaterial = std::make_unique<engine::Material>(projectorShader);
    engine::Object* left = MakeProjector("LeftProjector", *LFootMaterial, *lAnkle.Get());
    engine::Object* right = MakeProjector("RightProjector", *RFootMaterial, *rAnkle.Get());
    leftProjectorGO = left;
    rightProjectorGO = right;
    leftProjectorTransform = &left->GetTransform();
    rightProjectorTransform = &right->GetTransform();

    const ShadowSettings l = GetShadowSettings(lAnkle.Get(), lToes.Get());
    const ShadowSettings r = GetShadowSettings(rAnkle.Get(), rToes.Get());
    Projector* lp = left->GetComponent<Projector>();
    Projector* rp = right->GetComponent<Projector>();
    lp->SetAspectRatio(l.aspect);
    lp->SetOrthographicSize(l.size);
    rp->SetAspectRatio(r.aspect);
    rp->SetOrthographicSize(r.size);
    // Needs the projector transforms stored above, or it returns without moving them; passing the
    // field applies an offset chosen before Start.
    SetProjectorsYOffset(YOffset);
    validProjectionShadow = true;
}

void BaseContactShadow::SetProjectorsYOffset(float yOffset) {
    YOffset = yOffset;
    engine::Transform* left = leftProjectorTransform.Get();
    engine::Transform* right = rightProjectorTransform.Get();
    engine::Transform* la = lAnkle.Get();
    engine::Transform* ra = rAnkle.Get();
    if (!left || !right || !la || !ra) return;
    // The height comes from the actor and only x and z from the ankles, so a lifted foot does not
    // raise its projector at this call.
    const float y = GetTransform().Position().y + YOffset;
    const engine::Vector3 lp = la->Position(), rp = ra->Position();
    left->SetPosition({lp.x, y, lp.z});
    right->SetPosition({rp.x, y, rp.z});
}

void BaseContactShadow::LateUpdate() {
    engine::Transform* la = lAnkle.Get();
    engine::Transform* ra = rAnkle.Get();
    if (!la || !ra || !validProjectionShadow) return;
    lAnkleRot = la->Rotation().EulerAngles();
    rAnkleRot = ra->Rotation().EulerAngles();
    const auto [left, right] = CalculateProjectorRotation(lAnkleRot, rAnkleRot);
    if (engine::Transform* l = leftProjectorTransform.Get()) l->SetRotation(left);
    if (engine::Transform* r = rightProjectorTransform.Get()) r->SetRotation(right);
    // Both feet share one softness, taken from the actor's height. YOffset is read afresh, so
    // writing the field shifts the fade even though the projectors stay put.
    const float softness = SoftnessAt(GetTransform().Position().y, YOffset);
    if (LFootMaterial) LFootMaterial->SetFloat("_Softness", softness);
    if (RFootMaterial) RFootMaterial->SetFloat("_Softness", softness);
}

void BaseContactShadow::OnDestroy() {
    // The projectors go with the ankles they hang under; while they live they must not draw with
    // freed materials.
    for (const engine::Ref<engine::Object>& ref : {leftProjectorGO, rightProjectorGO}) {
        if (engine::Object* object = ref.Get()) {
            if (Projector* projector = object->GetComponent<Projector>()) projector->SetSharedMaterials({});
        }
    }
    LFootMaterial.reset();
    RFootMaterial.reset();
    validProjectionShadow = false;
}

// Passing a null root through lets a failed FindRootTransform end as null joints, which Start
// already checks.
engine::Transform* BaseContactShadow::FindJoint(engine::Transform* root, const char* name) {
    return root ? TransformHelp::FindChildRecursive(root, name) : nullptr;
}

} // namespace qv
