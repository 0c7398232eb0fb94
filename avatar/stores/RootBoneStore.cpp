/*
 * Moves a root to the world origin with its bones in the reference pose, and undoes this one level
 * per Dispose. Each Store pushes a record holding the root's local pose and the bone store's
 * scope.
 */
#include "avatar/stores/RootBoneStore.h"

namespace qv {

RootBoneStore& RootBoneStore::Store() {
    engine::Transform* root = _transform.Get();
    Recorded recorded;
    // Recorded also without a root, so that every Dispose closes its own Store.
    if (root == nullptr) {
        open_.push_back(std::move(recorded));
        return *this;
    }
    recorded._position = root->LocalPosition();
    recorded._scale = root->LocalScale();
    recorded._rotation = root->LocalRotation();
    // The local pose is saved before these world-space setters change it.
    root->SetPosition(engine::Vector3(0, 0, 0));
    root->SetRotation(engine::Quaternion::Identity());
    engine::Vector3 unit(1, 1, 1);
    if (const engine::Transform* parent = root->Parent()) {
        const engine::Vector3 lossy = parent->LossyScale();
        // A parent scale of 2 gives a local scale of 0.5; a zero axis keeps 1 to avoid dividing by
        // zero.
        unit = engine::Vector3(lossy.x != 0 ? 1 / lossy.x : 1, lossy.y != 0 ? 1 / lossy.y : 1, lossy.z != 0 ? 1 / lossy.z : 1);
    }
    root->SetLocalScale(unit);
    if (_boneStore) recorded._boneStoreDisposable = _boneStore->Store();
    open_.push_back(std::move(recorded));
    return *this;
}

void RootBoneStore::Dispose() {
    if (open_.empty()) return;
    Recorded recorded = std::move(open_.back());
    open_.pop_back();
    // Closes the bone scope explicitly, so the bones return before the root does.
    recorded._boneStoreDisposable.Dispose();
    if (engine::Transform* root = _transform.Get()) {
        root->SetLocalPosition(recorded._position);
        root->SetLocalScale(recorded._scale);
        root->SetLocalRotation(recorded._rotation);
    }
}

} // namespace qv
