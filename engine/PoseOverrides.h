#pragma once
// Values laid over the animator's pose: local rotations of bones and blend-shape weights of skinned
// renderers that a driver other than the animator sets (an actor's face player). The animator
// writes its bound transforms in every update; these values are written again in every late
// update, after it, so a driver that changes them only on some frames is not undone on the others.
// A value set is also written at once. Targets are held weakly; destroyed ones are dropped.
#include "engine/Component.h"
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"

#include <cstddef>
#include <vector>

namespace engine {

class Object;
class Transform;

class PoseOverrides : public Component {
public:
    void SetLocalRotation(Transform& bone, const Quaternion& rotation);
    // Percent, as SkinnedMeshRenderer takes it.
    void SetBlendShapeWeight(SkinnedMeshRenderer& renderer, int index, float weight);
    // The bone goes back to whatever else poses it.
    void ReleaseBone(const Transform& bone);
    void ReleaseAll();

    bool HasBone(const Transform& bone) const;
    std::size_t BoneCount() const { return bones_.size(); }
    std::size_t BlendShapeCount() const { return shapes_.size(); }

    // Writes every held value (dropping those whose target is gone).
    void Apply();
    void LateUpdate() override { Apply(); }

private:
    struct BoneValue {
        Ref<Object> bone;
        Quaternion rotation;
    };
    struct ShapeValue {
        Ref<SkinnedMeshRenderer> renderer;
        int index = 0;
        float weight = 0.0f;
    };

    std::vector<BoneValue> bones_;
    std::vector<ShapeValue> shapes_;
};

} // namespace engine
