#pragma once
// A face-rig handle that channels drive: a bone or a blend shape of one face.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace qv {

class TransformBase {
public:
    explicit TransformBase(std::string name) : name(std::move(name)) {}
    virtual ~TransformBase() = default;

    const std::string& GetName() const { return name; }
    void ToggleUpdated(bool value) { updated = value; }
    bool IsTransformUpdated() const { return updated; }

    float GetWeightMultiplier() const { return GetWeightMultiplier(0); }
    // Element i; a shorter array counts as 1 for the missing elements, so a one-element array set
    // through SetWeightMultiplier(float) scales only the first component.
    float GetWeightMultiplier(std::size_t i) const { return i < weightMultipliers.size() ? weightMultipliers[i] : 1.0f; }
    const std::vector<float>& GetWeightMultipliers() const { return weightMultipliers; }
    void SetWeightMultiplier(float multiplier) { weightMultipliers = {multiplier}; }
    void SetWeightMultiplier(std::vector<float> multipliers) { weightMultipliers = std::move(multipliers); }

protected:
    std::string name;
    bool updated = false;
    std::vector<float> weightMultipliers{1.0f, 1.0f, 1.0f};
};

} // namespace qv
