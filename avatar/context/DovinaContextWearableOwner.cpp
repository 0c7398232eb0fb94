/*
 * Gives one worn part its view of the avatar context: renderers, bones, metadata, rigging tables
 * and colour dependencies. Both the context and the part are held as references that are resolved
 * on use. When the context is gone, lookups that return pointers give null and the bone map is
 * empty, but metadata and base model tables have no neutral value, so those two throw.
 */
#include "avatar/context/DovinaContextWearableOwner.h"

#include "avatar/context/DovinaContext.h"
#include "avatar/body/DovinaInitializer.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

#include <stdexcept>

namespace qv {

DovinaContextWearableOwner::DovinaContextWearableOwner(DovinaContext& context, IDovinaDeformable& part) : context_(&context), part_(&part) {}

DovinaContext& DovinaContextWearableOwner::Live() const {
    DovinaContext* context = context_.Get();
    if (!context) throw std::runtime_error("the avatar context of a worn part is gone");
    return *context;
}

engine::SkinnedMeshRenderer* DovinaContextWearableOwner::BodyRenderer() {
    DovinaContext* context = context_.Get();
    return context ? context->Renderer() : nullptr;
}

// Prefers the combined renderer and falls back to the context's own one while no combined renderer
// exists.
engine::SkinnedMeshRenderer* DovinaContextWearableOwner::ShownRenderer() {
    DovinaContext* context = context_.Get();
    if (!context) return nullptr;
    engine::SkinnedMeshRenderer* combined = context->CombinedRenderer();
    return combined ? combined : context->Renderer();
}

std::vector<engine::Transform*> DovinaContextWearableOwner::Bones() {
    DovinaContext* context = context_.Get();
    return context ? context->Bones() : std::vector<engine::Transform*>{};
}

engine::Transform* DovinaContextWearableOwner::RootBone() {
    DovinaContext* context = context_.Get();
    return context ? context->RootBone() : nullptr;
}

engine::Transform* DovinaContextWearableOwner::ContextTransform() {
    DovinaContext* context = context_.Get();
    return context ? &context->GetTransform() : nullptr;
}

const std::unordered_map<std::string, engine::Transform*>& DovinaContextWearableOwner::BonesMap() {
    DovinaContext* context = context_.Get();
    // noBones_ stays empty; it is a member so that the returned reference lives as long as this
    // object.
    return context ? context->BonesMap() : noBones_;
}

// Builds the tables from the body's current bones and mesh and keeps them until the mesh pointer
// changes. A rebuild replaces the contents of tables_, so callers should not keep the reference
// across a change of body.
const DovinaBaseModelTables& DovinaContextWearableOwner::BaseModelTables() {
    engine::SkinnedMeshRenderer* body = BodyRenderer();
    const engine::Mesh* mesh = body ? body->SharedMesh() : nullptr;
    if (!mesh) throw std::runtime_error("the avatar has no body mesh to rig worn parts from");
    // A new body (another base model) makes new tables.
    if (tables_ && tablesMesh_ == mesh) return *tables_;
    const std::vector<engine::Transform*> bones = body->Bones();
    std::vector<std::string> names;
    std::vector<int> parents;
    // A null bone still gets an entry, an empty name here and parent -1 below, so that positions
    // in both lists match the body's bone indexes.
    for (engine::Transform* bone : bones) names.push_back(bone ? bone->GetObject().Name() : std::string());
    for (engine::Transform* bone : bones) {
        // Only the direct parent counts: if it is not among the body's bones, the result is -1
        // even when a more distant ancestor is. For bones Hips, Spine, Head in a chain, the
        // parents come out as -1, 0, 1.
        int parent = -1;
        for (std::size_t j = 0; bone && bone->Parent() && j < bones.size(); ++j) {
            if (bones[j] == bone->Parent()) parent = static_cast<int>(j);
        }
        parents.push_back(parent);
    }
    tables_ = DovinaBaseModelTables::Build(names, parents, *mesh, {}, DovinaInitializer::BaseModelVertexKDTree());
    // Recorded only after Build has succeeded, so if Build throws, the next call with this mesh
    // tries again.
    tablesMesh_ = mesh;
    return *tables_;
}

const DovinaMetadata& DovinaContextWearableOwner::Metadata() {
    const DovinaMetadata* metadata = Live().Metadata();
    if (!metadata) throw std::runtime_error("the avatar context has no metadata");
    return *metadata;
}

bool DovinaContextWearableOwner::UsesBodyMaskTexture() {
    DovinaContext* context = context_.Get();
    return context && context->useBodyMaskTexture;
}

IDovinaLODContext* DovinaContextWearableOwner::SwingContext() { return context_.Get(); }

void DovinaContextWearableOwner::AddColorDependency(DovinaPropertyFlag flag) {
    DovinaContext* context = context_.Get();
    // The part may be gone before this object, so it is checked as well as the context.
    if (context && part_.Get()) context->AddColorDependency(flag, part_.Get());
}

void DovinaContextWearableOwner::RemoveColorDependency(DovinaPropertyFlag flag) {
    DovinaContext* context = context_.Get();
    if (context && part_.Get()) context->RemoveColorDependency(flag, part_.Get());
}

} // namespace qv
