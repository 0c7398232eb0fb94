/*
 * Makes a content copy of an item, then walks the source and the copy side by side to add the
 * renderers and mesh filters the copy lacks.
 */
#include "characters/object/CreatorItemInstance.h"

#include "characters/items/CCItem.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

namespace qv {

namespace {

// The trees have the same shape: the copy is made child by child from the source.
void CopyRenderers(const engine::Object& source, engine::Object& copy) {
    // A renderer already on the copy is left as it is. Bones, root bone and bounds are not carried
    // over; for mesh parts CreatorMeshComponent::Update sets them.
    if (const auto* skinned = source.GetComponent<engine::SkinnedMeshRenderer>(); skinned && !copy.GetComponent<engine::SkinnedMeshRenderer>()) {
        auto* renderer = copy.AddComponent<engine::SkinnedMeshRenderer>();
        renderer->SetSharedMesh(skinned->SharedMesh());
        renderer->SetSharedMaterials(skinned->SharedMaterials());
        renderer->SetQuality(skinned->Quality());
        renderer->SetEnabled(skinned->Enabled());
    }
    if (const auto* filter = source.GetComponent<engine::MeshFilter>(); filter && !copy.GetComponent<engine::MeshFilter>()) {
        copy.AddComponent<engine::MeshFilter>()->SetSharedMesh(filter->SharedMesh());
    }
    if (const auto* mesh = source.GetComponent<engine::MeshRenderer>(); mesh && !copy.GetComponent<engine::MeshRenderer>()) {
        auto* renderer = copy.AddComponent<engine::MeshRenderer>();
        renderer->SetSharedMaterials(mesh->SharedMaterials());
        renderer->SetEnabled(mesh->Enabled());
    }
    const auto& from = source.GetTransform().Children();
    const auto& to = copy.GetTransform().Children();
    // Children are paired by index and the shorter list sets the limit: with three source children
    // and two copied ones, the third is skipped.
    for (std::size_t i = 0; i < from.size() && i < to.size(); ++i) CopyRenderers(from[i]->GetObject(), to[i]->GetObject());
}

} // namespace

engine::Object* CreatorItemInstance::Create(CCItem& item) {
    engine::Object* source = item.GetSceneObject();
    engine::Object* copy = item.CreateContentInstance();
    // Without a source the copy is returned as it came, and a failed copy is returned as null.
    if (source && copy) CopyRenderers(*source, *copy);
    return copy;
}

} // namespace qv
