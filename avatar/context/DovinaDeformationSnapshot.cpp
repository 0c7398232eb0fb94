/*
 * Puts an avatar into a known state for measuring and answers questions about bone and vertex
 * positions in it. The constructor stores the root bones, animator culling mode and modifiers,
 * then applies a pose and the expressions; Dispose gives the stored state back. Vertex positions
 * are worked out on the CPU from the base model's mesh and the body's live bones, so they follow
 * the pose at the time of the call.
 */
#include "avatar/context/DovinaDeformationSnapshot.h"

#include "avatar/context/DovinaContext.h"
#include "avatar/body/DovinaInitializer.h"
#include "avatar/context/IDovinaModifierContext.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

#include <cctype>
#include <string>
#include <string_view>

namespace qv {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The casts are needed because tolower is undefined for negative char values other than
        // EOF.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    }
    return true;
}

} // namespace

DovinaDeformationSnapshot::DovinaDeformationSnapshot(DovinaContext& context, bool withAnimation) : _context(&context) {
    // The engine has no cloth simulation, so the cloth scope has nothing to switch off.
    _rootBoneStore = context.StoreRootBones();
    IDovinaModifierContext* modifier = context.ModifierContext();
    // Restore comes before the store and the pose, so both start from the restored modifiers.
    if (modifier) modifier->Restore();
    engine::Animator* animator = context.Animator();
    if (animator) {
        _animator = animator;
        _oldCullingMode = animator->CullingMode();
        animator->SetCullingMode(engine::AnimatorCullingMode::AlwaysAnimate);
    }
    if (modifier) _modifierStore = modifier->Store(true);
    // Without animation the base model pose is applied, if there is one. With animation, an update
    // of zero seconds evaluates the controller without advancing time; an animator without a
    // controller leaves the pose as it is.
    if (!withAnimation) {
        if (const auto& pose = DovinaInitializer::BaseModelPose()) context.SetPose(*pose);
    } else if (animator && animator->Controller()) {
        animator->Update(0.0f);
    }
    context.ApplyExpressions(true);
}

void DovinaDeformationSnapshot::Dispose() {
    // A second call does nothing, so a culling mode set by others after the first is not
    // overwritten.
    if (disposed_) return;
    disposed_ = true;
    if (engine::Animator* animator = _animator.Get()) animator->SetCullingMode(_oldCullingMode);
    _modifierStore.Dispose();
    _rootBoneStore.Dispose();
    _clothScope.Dispose();
}

// Asks the animation rig first and then searches the bone map by name. The search is linear
// because the map's own lookup is case-sensitive, while here "Hips" has to match "hips".
engine::Transform* DovinaDeformationSnapshot::GetTransform(engine::HumanBodyBones bone) const {
    DovinaContext* context = _context.Get();
    if (context == nullptr) return nullptr;
    if (engine::Animator* animator = context->Animator()) {
        if (engine::Transform* found = animator->GetBoneTransform(bone)) return found;
    }
    const std::string_view name = engine::HumanTrait::BoneName(bone);
    engine::Log::Warning("[" + std::string(name) + "] is not in the animation rig; trying the avatar's bone map");
    for (const auto& [key, transform] : context->BonesMap()) {
        if (transform != nullptr && EqualsIgnoringCase(key, name)) return transform;
    }
    engine::Log::Error("[" + std::string(name) + "] is in neither the animation rig nor the avatar's bone map");
    return nullptr;
}

// Skins one base model vertex to world space, without blend shapes. The body's bones must be in
// the same order as the base model's bind poses, since one index is used for both.
std::optional<engine::Vector3> DovinaDeformationSnapshot::GetVertex(std::int32_t vertexIndex) {
    DovinaContext* context = _context.Get();
    engine::SkinnedMeshRenderer* body = context ? context->Renderer() : nullptr;
    if (body == nullptr) return std::nullopt;
    if (!baseRead_) {
        // Set before the mesh is asked for, so a missing mesh is not looked up again; the arrays
        // then stay empty and the range check below gives no value for any index.
        baseRead_ = true;
        if (const engine::Mesh* mesh = DovinaInitializer::BaseModelMesh()) {
            _baseModelVertices = mesh->Vertices();
            _baseModelBoneWeights = mesh->BoneWeights();
            _baseModelBindPoses = mesh->Bindposes();
        }
    }
    if (vertexIndex < 0) return std::nullopt;
    const auto index = static_cast<std::size_t>(vertexIndex);
    if (index >= _baseModelVertices.size() || index >= _baseModelBoneWeights.size()) return std::nullopt;

    const std::vector<engine::Transform*> bones = body->Bones();
    const engine::BoneWeight& w = _baseModelBoneWeights[index];
    const int boneIndexes[4] = {w.boneIndex0, w.boneIndex1, w.boneIndex2, w.boneIndex3};
    const float weights[4] = {w.weight0, w.weight1, w.weight2, w.weight3};
    engine::Matrix4x4 blended;
    // The loop below adds into this matrix, so it has to start at zero.
    for (float& entry : blended.m.v) entry = 0.0f;
    for (int k = 0; k < 4; ++k) {
        if (weights[k] == 0.0f) continue;
        const auto b = static_cast<std::size_t>(boneIndexes[k]);
        // A bone the body or its bind poses lack adds nothing.
        if (boneIndexes[k] < 0 || b >= bones.size() || b >= _baseModelBindPoses.size() || bones[b] == nullptr) continue;
        // The bind pose takes the vertex from mesh space into the bone's space, and the bone's
        // matrix takes it on to the world. If two such products only shift x by 2 and 4, weights
        // 0.75 and 0.25 blend to a shift of 2.5.
        const engine::Matrix4x4 m = bones[b]->LocalToWorldMatrix() * _baseModelBindPoses[b];
        for (int e = 0; e < 16; ++e) blended.m.v[e] += weights[k] * m.m.v[e];
    }
    return blended.MultiplyPoint3x4(_baseModelVertices[index]);
}

std::optional<float> DovinaDeformationSnapshot::GetHeight() {
    const auto head = GetVertex(HumanVertex::Head);
    const auto foot = GetVertex(HumanVertex::RightFoot);
    if (!head || !foot) return std::nullopt;
    // A difference in world y, so it depends on pose and scale: a head at 1.7 and a foot at 0.1
    // give 1.6.
    return head->y - foot->y;
}

} // namespace qv
