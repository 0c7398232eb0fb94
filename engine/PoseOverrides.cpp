/*
 * Remembers bone rotations and blend-shape weights and writes them again whenever Apply runs. The
 * setters write the value at once and keep one entry per target, which later calls update in
 * place. The release calls only forget entries.
 */
#include "engine/PoseOverrides.h"

#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"

#include <algorithm>

namespace engine {

void PoseOverrides::SetLocalRotation(Transform& bone, const Quaternion& rotation) {
    bone.SetLocalRotation(rotation);
    // A bone is identified by its object, since that is what the weak reference can hold.
    Object* object = &bone.GetObject();
    for (BoneValue& value : bones_) {
        if (value.bone.Get() == object) {
            value.rotation = rotation;
            return;
        }
    }
    bones_.push_back({Ref<Object>(object), rotation});
}

void PoseOverrides::SetBlendShapeWeight(SkinnedMeshRenderer& renderer, int index, float weight) {
    renderer.SetBlendShapeWeight(index, weight);
    for (ShapeValue& value : shapes_) {
        // Weights for shapes 3 and 4 of one renderer are two entries; setting shape 3 twice leaves
        // one, with the later weight.
        if (value.renderer.Get() == &renderer && value.index == index) {
            value.weight = weight;
            return;
        }
    }
    shapes_.push_back({Ref<SkinnedMeshRenderer>(&renderer), index, weight});
}

void PoseOverrides::ReleaseBone(const Transform& bone) {
    const Object* object = &bone.GetObject();
    std::erase_if(bones_, [&](const BoneValue& value) { return value.bone.Get() == object; });
}

// Nothing is written back: bones and shapes keep their last values until something else sets them.
void PoseOverrides::ReleaseAll() {
    bones_.clear();
    shapes_.clear();
}

bool PoseOverrides::HasBone(const Transform& bone) const {
    const Object* object = &bone.GetObject();
    return std::any_of(bones_.begin(), bones_.end(), [&](const BoneValue& value) { return value.bone.Get() == object; });
}

void PoseOverrides::Apply() {
    // Entries whose target is gone must be dropped first, because the loops below dereference
    // every reference without a check.
    std::erase_if(bones_, [](const BoneValue& value) { return value.bone.Get() == nullptr; });
    std::erase_if(shapes_, [](const ShapeValue& value) { return value.renderer.Get() == nullptr; });
    for (const BoneValue& value : bones_) value.bone->GetTransform().SetLocalRotation(value.rotation);
    for (const ShapeValue& value : shapes_) value.renderer->SetBlendShapeWeight(value.index, value.weight);
}

} // namespace engine
