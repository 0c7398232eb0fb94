#pragma once
// One transform of a swing bone, with the three easing rates its name gives: a name containing
// "_physics" may follow it with up to three numbers ("hair_physics_8_10_0.5": drag 8, angle drag 10,
// restore drag 0.5); a node without "_physics" takes its owner's root node's rates.
#include "engine/Quaternion.h"
#include "engine/Ref.h"
#include "engine/Vector3.h"

#include <string_view>

namespace engine {
class Transform;
}

namespace qv {

class SwingBone;

class SwingBoneNode {
public:
    static constexpr float DRAG_DEFAULT = 5.0f;
    static constexpr float ANGLE_DRAG_DEFAULT = 30.0f;
    static constexpr float RESTORE_DRAG_DEFAULT = 50.0f;

    struct Values {
        float drag = DRAG_DEFAULT;
        float angelDrag = ANGLE_DRAG_DEFAULT;
        float restoreDrag = RESTORE_DRAG_DEFAULT;
        bool operator==(const Values&) const = default;
    };

    // The rates a name gives; false when it holds no "_physics". A part that is no finite number
    // gives 0.
    static bool ParseValues(std::string_view name, Values& out);
    // One part as an invariant-culture float: blanks around it, a sign, a decimal point and an
    // exponent allowed; false for anything else, and for what does not fit a finite float.
    static bool ParseFloat(std::string_view text, float& out);

    // owner's root node gives the rates of a node without its own (rootValues; null for the root).
    SwingBoneNode(SwingBone& owner, engine::Transform& transform, const Values* rootValues);

    // Clears the history and puts the transform back at its initial local rotation.
    void Reset();

    engine::Ref<SwingBone> owner;
    engine::Ref<engine::Transform> transform;
    float drag = DRAG_DEFAULT;
    float angelDrag = ANGLE_DRAG_DEFAULT;
    float restoreDrag = RESTORE_DRAG_DEFAULT;
    bool isRoot = false;
    engine::Vector3 m_LastPosition = engine::Vector3::Zero();
    engine::Quaternion m_LastRotation = engine::Quaternion::Identity();
    engine::Quaternion m_initialRotation = engine::Quaternion::Identity();

    Values GetValues() const { return {drag, angelDrag, restoreDrag}; }
};

} // namespace qv
