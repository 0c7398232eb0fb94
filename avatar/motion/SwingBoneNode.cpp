/*
 * Reads easing rates out of a transform's name and holds the rest rotation a node returns to. The
 * constructor takes the rates from the name, else from the root node's values, else the defaults,
 * and records the current local rotation as the rest pose. It must therefore run before a step has
 * swung the transform, or Reset would return to a swung pose.
 */
#include "avatar/motion/SwingBoneNode.h"

#include "avatar/motion/SwingBone.h"
#include "engine/Transform.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace qv {

namespace {

bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

} // namespace

bool SwingBoneNode::ParseFloat(std::string_view text, float& out) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    // from_chars takes a minus but no plus.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        // Without this test "+-5" would pass as -5, since the plus is already gone.
        if (!text.empty() && text.front() == '-') return false;
    }
    if (text.empty()) return false;
    // Digits, one point and an exponent only: from_chars would also take "inf", "nan" and hex forms.
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E')) return false;
    }
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    // The whole text must be consumed: "1.2.3" stops after "1.2" and fails, and "1e50" fails as
    // out of float range. On failure out is left untouched.
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

bool SwingBoneNode::ParseValues(std::string_view name, Values& out) {
    const std::size_t at = name.find(SwingBone::SWING_BONE_PREFIX);
    if (at == std::string_view::npos) return false;
    std::string_view text = name.substr(at + SwingBone::SWING_BONE_PREFIX.size());
    if (!text.empty() && text.front() == '_') text.remove_prefix(1);
    // Rates the name leaves out keep their defaults: "hair_physics_8" gives 8, 30 and 50. An empty
    // part counts as given, so "hair_physics_8_" gives 8, 0 and 50.
    out = Values{};
    if (text.empty()) return true;
    float* slots[] = {&out.drag, &out.angelDrag, &out.restoreDrag};
    std::size_t part = 0;
    while (part < 3) {
        const std::size_t cut = text.find('_');
        const std::string_view piece = text.substr(0, cut);
        float value = 0.0f;
        *slots[part] = ParseFloat(piece, value) ? value : 0.0f;
        ++part;
        if (cut == std::string_view::npos) break;
        text.remove_prefix(cut + 1);
    }
    return true;
}

SwingBoneNode::SwingBoneNode(SwingBone& owner_, engine::Transform& transform_, const Values* rootValues)
    : owner(&owner_), transform(&transform_) {
    Values values;
    if (!ParseValues(transform_.Name(), values) && rootValues) values = *rootValues;
    drag = values.drag;
    angelDrag = values.angelDrag;
    restoreDrag = values.restoreDrag;
    m_initialRotation = transform_.LocalRotation();
}

void SwingBoneNode::Reset() {
    m_LastRotation = engine::Quaternion::Identity();
    m_LastPosition = engine::Vector3::Zero();
    if (engine::Transform* t = transform.Get()) t->SetLocalRotation(m_initialRotation);
}

} // namespace qv
