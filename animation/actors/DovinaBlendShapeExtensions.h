#pragma once
// Blend-shape names of the avatar platform's face meshes.
#include "avatarclient/metadata/DovinaBlendShapes.h"

#include <string>

namespace qv {

class DovinaBlendShapeExtensions {
public:
    // The member's name with its first letter in lower case (JawOpen gives jawOpen); empty for a
    // value that names no blend shape.
    static std::string ToBlendshapeName(DovinaBlendShapes blendShape);
};

} // namespace qv
