/*
 * Holds two local poses for a set of bones: a reference pose read at construction and the pose
 * each bone has when Store is called. Store saves the current pose, puts the reference pose on the
 * bones and returns a scope object carrying a call to Restore, which writes the saved pose back.
 */
#include "avatar/BoneStore.h"

#include "engine/Renderer.h"

namespace qv {

BoneStore::BoneStore(const std::vector<engine::Transform*>& transforms, const std::vector<engine::Transform*>& references) {
    // References pair with transforms by index, so a list of another length is ignored whole: 50
    // transforms with 49 references each use their own current pose.
    const bool paired = references.size() == transforms.size();
    Transforms.reserve(transforms.size());
    for (std::size_t i = 0; i < transforms.size(); ++i) {
        BoneTransformStore bone;
        bone.m_Transform = transforms[i];
        const engine::Transform* reference = paired ? references[i] : transforms[i];
        if (reference != nullptr) {
            bone.originalPosition = reference->LocalPosition();
            bone.originalRotation = reference->LocalRotation();
            bone.originalScale = reference->LocalScale();
        }
        Transforms.push_back(bone);
    }
}

BoneStore::BoneStore(engine::SkinnedMeshRenderer* skmr, const std::vector<engine::Transform*>& references)
    : BoneStore(skmr ? skmr->Bones() : std::vector<engine::Transform*>{}, references) {}

DovinaDisposableScope BoneStore::Store() {
    for (auto& bone : Transforms) {
        engine::Transform* t = bone.m_Transform.Get();
        if (t == nullptr) continue;
        bone.position = t->LocalPosition();
        bone.rotation = t->LocalRotation();
        bone.scale = t->LocalScale();
        t->SetLocalPosition(bone.originalPosition);
        t->SetLocalRotation(bone.originalRotation);
        t->SetLocalScale(bone.originalScale);
    }
    // The callback holds a bare this, so the store must stay alive and in place until the scope
    // has run it.
    return DovinaDisposableScope([this] { Restore(); });
}

void BoneStore::Restore() {
    for (const auto& bone : Transforms) {
        if (engine::Transform* t = bone.m_Transform.Get()) {
            t->SetLocalPosition(bone.position);
            t->SetLocalRotation(bone.rotation);
            t->SetLocalScale(bone.scale);
        }
    }
}

} // namespace qv
