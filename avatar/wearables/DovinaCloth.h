#pragma once
// Clothes: a wearable whose garment skeleton gets the body's scale bones it lacks, and whose
// vertices on scale-bone skin take the body's weights (from the stored correspondence, or for a
// garment modelled in A-pose from the nearest body vertex), so the garment follows the body's
// scale deformations. A vertex without a body vertex within the bound keeps its own weights and
// the transfer goes on with the next; transferred weights blend with the garment's own by nearness
// and always sum to one.
#include "avatar/wearables/DovinaWearable.h"
#include "engine/Matrix4x4.h"
#include "engine/Mesh.h"

#include <array>
#include <string_view>
#include <vector>

namespace qv {

class DovinaBaseModelTables;

class DovinaCloth : public DovinaWearable {
public:
    static constexpr float kNearestBound = 0.03f;
    static const std::array<std::string_view, 10>& APoseBones();

    using DovinaWearable::DovinaWearable;

    bool CanVertexMorph() const override { return !hasHeadTransform; }
    bool NeedClonedMesh() const override { return _autoRiggingEnabled || DovinaWearable::NeedClonedMesh(); }
    bool AutoRiggingEnabled() const { return _autoRiggingEnabled; }

    // Whether one arm bone is rolled by more than 0.785 rad about its Z axis at bind time.
    static bool IsAPose(const std::vector<engine::Transform*>& bones, const std::vector<engine::Matrix4x4>& poses);
    // The weight transfer: vertex k takes body vertex nearest[k]'s weights on remapped bones when
    // one of them is a scaled bone; distances are squared, below the bound.
    static void TransferWeights(std::vector<engine::BoneWeight>& weights, const std::vector<int>& nearest, const std::vector<float>& distances,
                                const std::vector<engine::BoneWeight>& baseWeights, const std::vector<bool>& scaled,
                                const std::vector<int>& remap);

protected:
    void AutoRigging() override;

private:
    bool _autoRiggingEnabled = false;
};

} // namespace qv
