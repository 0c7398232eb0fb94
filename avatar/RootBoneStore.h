#pragma once
// The avatar root for one operation: at the world origin, unrotated, at unit world scale, with
// every bone in the reference pose; closing puts bones and root back.
#include "avatar/BoneStore.h"
#include "avatar/DovinaDisposableScope.h"
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/Vector3.h"

namespace qv {

class RootBoneStore {
public:
    // The bone store, when given, must outlive every scope opened here.
    RootBoneStore(engine::Transform* transform, BoneStore* boneStore) : _transform(transform), _boneStore(boneStore) {}
    RootBoneStore(const RootBoneStore&) = delete;
    RootBoneStore& operator=(const RootBoneStore&) = delete;
    ~RootBoneStore() { Dispose(); }

    RootBoneStore& Store();
    void Dispose();

private:
    engine::Ref<engine::Transform> _transform;
    BoneStore* _boneStore = nullptr;
    DovinaDisposableScope _boneStoreDisposable;
    engine::Vector3 _position;
    engine::Quaternion _rotation;
    engine::Vector3 _scale{1, 1, 1};
    bool open_ = false;
};

} // namespace qv
