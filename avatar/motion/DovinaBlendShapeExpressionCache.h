#pragma once
// The face's derived values: 46 combination blend shapes (the product of two shapes' weights) and
// 14 facial bones whose scale, position or rotation follow linearly from deformation and eye-look
// weights. Bound once to a renderer and the avatar's bone and blend-shape maps; each Execute reads
// every input afresh and writes back only what differs from what it read (weights exactly, in the
// renderer's units; angles beyond a thousandth of a degree, as read-back angles carry rounding). A name that a map lacks
// leaves its slot unbound: a missing input reads as 0, a missing output or bone is not written.
// Main thread only; Execute allocates nothing.
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {
class SkinnedMeshRenderer;
class Transform;
} // namespace engine

namespace qv {

class DovinaBlendShapeExpressionCache {
public:
    static constexpr int CombinationCount = 46;
    static constexpr int InputCount = 65;
    static constexpr int SlotCount = CombinationCount + InputCount;
    static constexpr int BoneCount = 14;
    // Indexes from here on stand for entry (index - BakedIndexBase) of the baked weights.
    static constexpr std::int32_t BakedIndexBase = 10000;
    static constexpr std::int32_t Unbound = -1;

    using BoneMap = std::unordered_map<std::string, engine::Transform*>;
    using IndexMap = std::unordered_map<std::string, int>;

    // Slot s's camel name: combinations first (in the order they are written back), then inputs.
    static std::string_view SlotName(int slot);
    // The two input slots a combination slot multiplies.
    static std::array<int, 2> CombinationFactors(int combinationSlot);
    static std::string_view BoneName(int bone);
    // Angles of a rotation in degrees, as the evaluator reads bones (identity exactly: zeros).
    static engine::Vector3 ToEulerDegrees(const engine::Quaternion& q);

    DovinaBlendShapeExpressionCache() = default;

    // Binds (or rebinds) the renderer, the 14 bones and the 111 indexes ("dovina." + camel name).
    // baked: weights of shapes that are no longer on the renderer, or null.
    void Build(engine::SkinnedMeshRenderer& renderer, const BoneMap& bones, const IndexMap& indexes,
               std::shared_ptr<const std::vector<float>> baked = nullptr);
    bool IsBuilt() const { return built_; }
    // The names Build could not find, bones first; empty when all were bound.
    const std::vector<std::string>& MissingNames() const { return missing_; }

    // One evaluation. Returns how many bone channels and weights it wrote. Without a bound renderer
    // (never built, or destroyed since) it does nothing and returns 0.
    std::size_t Execute();

    std::int32_t IndexOf(int slot) const { return indexes_[static_cast<std::size_t>(slot)]; }
    // The fractions of the last evaluation (engine weight / 100); for a combination slot its new value.
    float Weight(int slot) const { return blendShapes_[static_cast<std::size_t>(slot)]; }

private:
    enum Channel : std::uint8_t { Scale, Translate, Rotate };
    struct BoneSlot {
        engine::Ref<engine::Transform> transform;
        engine::Vector3 scale, scale_old;
        engine::Vector3 translate, translate_old;
        engine::Vector3 rotate, rotate_old;
    };

    // The first step of Execute: every weight and bone channel read into the slots.
    void LoadValues();
    void LoadValuesWithConst();
    float ReadWeight(std::int32_t index) const;
    void Compute();
    std::size_t Apply();

    engine::Ref<engine::SkinnedMeshRenderer> renderer_;
    // Resolved once per Execute.
    engine::SkinnedMeshRenderer* live_ = nullptr;
    std::shared_ptr<const std::vector<float>> bakedBlendShapeWeights_;
    std::array<std::int32_t, SlotCount> indexes_{};
    std::array<float, SlotCount> blendShapes_{};
    std::array<float, CombinationCount> blendShapes_old_{};
    std::array<BoneSlot, BoneCount> transforms_{};
    std::array<engine::Transform*, BoneCount> liveBones_{};
    std::vector<std::string> missing_;
    bool built_ = false;
};

} // namespace qv
