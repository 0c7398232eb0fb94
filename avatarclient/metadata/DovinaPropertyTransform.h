#pragma once
// A property's placement override: enabled, an offset and a scale. The default (disabled, zero,
// one) stands for no override.
#include "engine/Vector3.h"

namespace qv {

struct DovinaPropertyTransform {
    bool enabled = false;
    engine::Vector3 translate{0.0f, 0.0f, 0.0f};
    engine::Vector3 scale{1.0f, 1.0f, 1.0f};

    bool IsDefault() const;
    static const DovinaPropertyTransform& Default();
};

} // namespace qv
