/*
 * Takes the name from the metadata's name table, so no second list is kept here.
 */
#include "animation/actors/DovinaBlendShapeExtensions.h"

#include "avatarclient/metadata/DovinaBlendShapeNames.h"

namespace qv {

std::string DovinaBlendShapeExtensions::ToBlendshapeName(DovinaBlendShapes blendShape) {
    return DovinaBlendShapeNames::CamelName(blendShape);
}

} // namespace qv
