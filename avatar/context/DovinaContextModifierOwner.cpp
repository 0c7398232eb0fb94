/*
 * Answers a modifier context's questions about its avatar and passes body mask updates back, by
 * forwarding to the avatar context. Every method resolves context_ afresh, and when that yields
 * null it gives a neutral answer such as null, an empty container, -1 or false. The methods that
 * return references need storage that outlives the call, which the file-level empty tables and the
 * bones_ member provide.
 */
#include "avatar/context/DovinaContextModifierOwner.h"

#include "avatar/body/DovinaBaseModel.h"
#include "avatar/context/DovinaContext.h"
#include "avatar/textures/DovinaTextureCustomizer.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

namespace qv {
namespace {

// Returned by reference when there is no context or base model; a temporary in their place would
// dangle as soon as the method returned.
const std::unordered_map<std::string, engine::Transform*> kNoBones;
const std::unordered_map<std::string, int> kNoIndexes;
const std::vector<std::vector<std::uint32_t>> kNoTriangles;

} // namespace

engine::SkinnedMeshRenderer* DovinaContextModifierOwner::ModifierBodyRenderer() {
    DovinaContext* context = context_.Get();
    return context ? context->Renderer() : nullptr;
}

engine::Transform* DovinaContextModifierOwner::ModifierRootTransform() {
    DovinaContext* context = context_.Get();
    return context ? &context->GetTransform() : nullptr;
}

const std::unordered_map<std::string, engine::Transform*>& DovinaContextModifierOwner::ModifierBonesMap() {
    DovinaContext* context = context_.Get();
    if (!context) return kNoBones;
    // The map is rebuilt in the same member on each call, so a reference from an earlier call
    // shows the new contents and iterators into it become invalid.
    bones_.clear();
    for (engine::Transform* bone : context->Bones()) {
        // emplace keeps the first entry for a name, so of two bones with the same name the one
        // earlier in Bones() wins.
        if (bone) bones_.emplace(bone->GetObject().Name(), bone);
    }
    return bones_;
}

std::int64_t DovinaContextModifierOwner::LastUpdatedFrame() const {
    const DovinaContext* context = context_.Get();
    return context ? context->LastUpdatedFrame : -1;
}

DovinaLODFlags DovinaContextModifierOwner::ModifierLODFlags() const {
    const DovinaContext* context = context_.Get();
    return context ? context->LODFlags() : DovinaLODFlags::None;
}

std::vector<IDovinaDeformable*> DovinaContextModifierOwner::ModifierDeformables() {
    DovinaContext* context = context_.Get();
    return context ? context->Deformables() : std::vector<IDovinaDeformable*>{};
}

bool DovinaContextModifierOwner::UsesBodyMaskTexture() const {
    const DovinaContext* context = context_.Get();
    return context && context->useBodyMaskTexture;
}

void DovinaContextModifierOwner::UpdateBodyMaskTexture(const std::vector<bool>& hidden, const std::vector<std::vector<std::uint32_t>>& triangles,
                                                       const std::vector<engine::Vector2>& uvs) {
    DovinaContext* context = context_.Get();
    // The cast gives null both when there is no customizer and when it is of another class; either
    // way the update is dropped without an error.
    if (auto* customizer = context ? dynamic_cast<DovinaTextureCustomizer*>(context->TextureCustomizer()) : nullptr) {
        customizer->UpdateBodyMaskTexture(hidden, triangles, uvs);
    }
}

const std::unordered_map<std::string, int>& DovinaContextModifierOwner::BaseBlendShapeIndexes() {
    DovinaContext* context = context_.Get();
    return context && context->BaseModel() ? context->BaseModel()->AllBlendShapeIndexes() : kNoIndexes;
}

const std::vector<std::vector<std::uint32_t>>& DovinaContextModifierOwner::OriginalTriangles() const {
    const DovinaContext* context = context_.Get();
    return context && context->BaseModel() ? context->BaseModel()->OriginalTriangles() : kNoTriangles;
}

} // namespace qv
