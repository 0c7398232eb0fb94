/*
 * Saves the root's local transform, moves it to a neutral world pose and opens the bone store's
 * scope, all of which Dispose undoes once, provided Store found a root.
 */
#include "avatar/RootBoneStore.h"

namespace qv {

RootBoneStore& RootBoneStore::Store() {
    engine::Transform* root = _transform.Get();
    if (root == nullptr) return *this;
    _position = root->LocalPosition();
    _scale = root->LocalScale();
    _rotation = root->LocalRotation();
    root->SetPosition(engine::Vector3(0, 0, 0));
    root->SetRotation(engine::Quaternion::Identity());
    engine::Vector3 unit(1, 1, 1);
    if (const engine::Transform* parent = root->Parent()) {
        const engine::Vector3 lossy = parent->LossyScale();
        // Cancels the parent's world scale per axis, with 1 for a zero axis: (2, 0.5, 0) gives
        // (0.5, 2, 1).
        unit = engine::Vector3(lossy.x != 0 ? 1 / lossy.x : 1, lossy.y != 0 ? 1 / lossy.y : 1, lossy.z != 0 ? 1 / lossy.z : 1);
    }
    root->SetLocalScale(unit);
    if (_boneStore) _boneStoreDisposable = _boneStore->Store();
    open_ = true;
    return *this;
}

void RootBoneStore::Dispose() {
    if (!open_) return;
    open_ = false;
    // The bones go back first, while the root is still in the pose they were stored under.
    _boneStoreDisposable.Dispose();
    if (engine::Transform* root = _transform.Get()) {
        root->SetLocalPosition(_position);
        root->SetLocalScale(_scale);
        root->SetLocalRotation(_rotation);
    }
}

} // namespace qv
