#pragma once
// Blend-shape names of the avatar platform's face meshes.
#include "animation/actors/DovinaBlendShapes.h"

#include <string>

namespace qv {

class DovinaBlendShapeExtensions {
public:
    // The member's name with its first letter in lower case (JawOpen gives jawOpen); empty for a
    // value without a member here.
    static std::string ToBlendshapeName(DovinaBlendShapes blendShape);
};

} // namespace qv
