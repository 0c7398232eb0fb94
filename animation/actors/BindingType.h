#pragma once
// How a face-rig channel reaches the transform of another face.
namespace qv {

enum class BindingType : int {
    MorphToMorphBinding = 0,
    RotationToMorphBinding = 1,
    MorphToRotationBinding = 2,
    RotationToRotationBinding = 3,
    None = 4,
};

} // namespace qv
