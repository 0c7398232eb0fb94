/*
 * Swaps a list of bones between their current local pose and a reference pose fixed at
 * construction. Store saves the current pose into each bone's entry, applies the reference and
 * returns a scope whose closing calls Restore. Only the innermost open scope's record lives in
 * Transforms; those of the scopes around it wait on outer_, so scopes must close in reverse order
 * of opening.
 */
#include "avatar/stores/BoneStore.h"

#include "engine/Renderer.h"

namespace qv {

BoneStore::BoneStore(const std::vector<engine::Transform*>& transforms, const std::vector<engine::Transform*>& references) {
    const bool paired = references.size() == transforms.size();
    Transforms.reserve(transforms.size());
    for (std::size_t i = 0; i < transforms.size(); ++i) {
        BoneTransformStore bone;
        bone.m_Transform = transforms[i];
        // Lists of different length are not matched partially: the whole store falls back to each
        // bone's pose at this moment.
        const engine::Transform* reference = paired ? references[i] : transforms[i];
        if (reference != nullptr) {
            bone.originalPosition = reference->LocalPosition();
            bone.originalRotation = reference->LocalRotation();
            bone.originalScale = reference->LocalScale();
        }
        // Null bones are added too, which keeps entry i matching input i.
        Transforms.push_back(bone);
    }
}

BoneStore::BoneStore(engine::SkinnedMeshRenderer* skmr, const std::vector<engine::Transform*>& references)
    : BoneStore(skmr ? skmr->Bones() : std::vector<engine::Transform*>{}, references) {}

DovinaDisposableScope BoneStore::Store() {
    // The loop below overwrites the entries, so the enclosing scope's record is moved aside first.
    if (open_ > 0) {
        std::vector<Recorded> record;
        record.reserve(Transforms.size());
        for (const auto& bone : Transforms) record.push_back({bone.position, bone.rotation, bone.scale});
        outer_.push_back(std::move(record));
    }
    ++open_;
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
    if (open_ > 0) --open_;
    // With two scopes open, the inner close takes open_ from 2 to 1 and reloads the outer record;
    // the outer close then reaches 0 and has nothing to reload.
    if (open_ == 0 || outer_.empty()) return;
    const std::vector<Recorded>& record = outer_.back();
    for (std::size_t i = 0; i < Transforms.size() && i < record.size(); ++i) {
        Transforms[i].position = record[i].position;
        Transforms[i].rotation = record[i].rotation;
        Transforms[i].scale = record[i].scale;
    }
    outer_.pop_back();
}

} // namespace qv
