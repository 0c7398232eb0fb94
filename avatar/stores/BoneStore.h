#pragma once
// Puts bones in a reference pose for one operation and back as they were: Store records every
// bone's local pose and sets the reference pose; closing the scope (Restore) gives each bone that
// still exists its recorded pose back. Scopes nest: an inner one gives back what it recorded and
// leaves the outer one's record for the outer close.
#include "avatar/stores/BoneTransformStore.h"
#include "avatar/context/DovinaDisposableScope.h"

#include <vector>

namespace engine {
class SkinnedMeshRenderer;
class Transform;
}

namespace qv {

class BoneStore {
public:
    // With references of the same length, bone i takes reference i's local pose as its reference;
    // otherwise every bone is its own reference.
    BoneStore(const std::vector<engine::Transform*>& transforms, const std::vector<engine::Transform*>& references);
    explicit BoneStore(const std::vector<engine::Transform*>& transforms) : BoneStore(transforms, {}) {}
    BoneStore(engine::SkinnedMeshRenderer* skmr, const std::vector<engine::Transform*>& references);
    // Its scopes hold it: it stays where it is.
    BoneStore(const BoneStore&) = delete;
    BoneStore& operator=(const BoneStore&) = delete;

    DovinaDisposableScope Store();
    void Restore();

    std::vector<BoneTransformStore> Transforms;

private:
    struct Recorded {
        engine::Vector3 position;
        engine::Quaternion rotation;
        engine::Vector3 scale;
    };
    // The records of the scopes still open outside the innermost one, innermost last.
    std::vector<std::vector<Recorded>> outer_;
    std::size_t open_ = 0;
};

} // namespace qv
