#pragma once
// The avatar root for one operation: at the world origin, unrotated, at unit world scale, with
// every bone in the reference pose; closing puts bones and root back. Stores nest: each Dispose
// closes the innermost open one.
#include "avatar/stores/BoneStore.h"
#include "avatar/context/DovinaDisposableScope.h"
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/Transform.h"
#include "engine/Vector3.h"

#include <vector>

namespace qv {

class RootBoneStore {
public:
    // The bone store, when given, must outlive every scope opened here.
    RootBoneStore(engine::Transform* transform, BoneStore* boneStore) : _transform(transform), _boneStore(boneStore) {}
    RootBoneStore(const RootBoneStore&) = delete;
    RootBoneStore& operator=(const RootBoneStore&) = delete;
    ~RootBoneStore() {
        while (!open_.empty()) Dispose();
    }

    RootBoneStore& Store();
    void Dispose();

private:
    struct Recorded {
        DovinaDisposableScope _boneStoreDisposable;
        engine::Vector3 _position;
        engine::Quaternion _rotation;
        engine::Vector3 _scale{1, 1, 1};
    };

    engine::Ref<engine::Transform> _transform;
    BoneStore* _boneStore = nullptr;
    // One per open store, innermost last.
    std::vector<Recorded> open_;
};

} // namespace qv
