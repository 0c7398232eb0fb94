/*
 * Fills the table that maps the face rig's channels to the avatar's blend shapes and eye bones,
 * once, in the constructor. The helpers build the kinds of binding used: shape to shape with one
 * weight per target, joint rotation to shape with one weight per axis, and joint rotation to bone
 * rotation with remapped axes. Each entry's key is the name a stored channel carries, and its
 * targets are names on the avatar. ShouldBind searches these targets, so removing an entry can
 * also cost a shape its handle.
 */
#include "animation/actors/DovinaTransformBindings.h"

#include "animation/actors/DovinaBlendShapeExtensions.h"

#include <initializer_list>

namespace qv {

namespace {

using B = DovinaBlendShapes;

std::string Shape(B shape) { return DovinaBlendShapeExtensions::ToBlendshapeName(shape); }

// One source shape may drive several targets, each with its own weight, as when a single mouth
// shape moves the left and right sides.
TransformBinding Morph(std::initializer_list<std::pair<std::string, float>> targets) {
    TransformBinding binding;
    binding.bindingType = BindingType::MorphToMorphBinding;
    for (const auto& [name, weight] : targets) binding.bindingData.push_back({name, {weight}});
    return binding;
}

// The three weights belong to the x, y and z of the key; a zero leaves that axis out. The mapper,
// when given, changes the key before the weights apply.
TransformBinding RotationToMorph(const std::string& name, engine::Vector3 weights,
                                 IAnimationChannel::KeyMapper mapper = {}) {
    TransformBinding binding;
    binding.bindingType = BindingType::RotationToMorphBinding;
    binding.bindingData.push_back({name, {weights.x, weights.y, weights.z}});
    binding.mapKey = std::move(mapper);
    return binding;
}

TransformBinding RotationToRotation(const std::string& bone, IAnimationChannel::KeyMapper mapper) {
    TransformBinding binding;
    binding.bindingType = BindingType::RotationToRotationBinding;
    binding.bindingData.push_back({bone, {0.4f, 0.4f, 0.4f}});
    binding.mapKey = std::move(mapper);
    return binding;
}

} // namespace

DovinaTransformBindings::DovinaTransformBindings() {
    characterType = QCDCharacterType::Dovina;
    GenerateBindings();
}

void DovinaTransformBindings::GenerateBindings() {
    using V = engine::Vector3;
    // The mapper moves the rest position to zero: a key with z = 3.804 gives 0, and one with z =
    // 2.804 gives -1, which the weight of -6 turns into 6.
    Add("Mid_Head_Jnt_03", RotationToMorph(Shape(B::JawOpen), V(0, 0, -6),
                                           [](const V& v) { return V(v.x, v.y, v.z - JAW_REST_Z); }));
    Add("Corner_In", Morph({{Shape(B::MouthFunnel), 0.7f}}));
    // Corner_Up below drives the same two smile shapes, so a change to either entry affects the
    // same part of the face.
    Add("I", Morph({{Shape(B::MouthSmileRight), 0.4f}, {Shape(B::MouthSmileLeft), 0.4f}}));
    Add("Lip_LowerUp", Morph({{Shape(B::LipLowerUpL), 1.0f}, {Shape(B::LipLowerUpR), 1.0f}}));
    // The negative weight flips the sign, so a source value of -30 drives both shapes at 30.
    // Lip_UpperUp does the same.
    Add("Lip_LowerDown", Morph({{Shape(B::MouthLowerDownRight), -1.0f}, {Shape(B::MouthLowerDownLeft), -1.0f}}));
    // These two names are written out because the enumeration has no members for them, so the
    // compiler cannot catch a misspelling.
    Add("Lip_UpperDown", Morph({{"lipUpperDownL", 0.6f}, {"lipUpperDownR", 0.6f}}));
    Add("Lip_UpperUp", Morph({{Shape(B::MouthUpperUpLeft), -1.0f}, {Shape(B::MouthUpperUpRight), -1.0f}}));
    Add("Nose_Up", Morph({{Shape(B::NoseSneerLeft), 1.0f}, {Shape(B::NoseSneerRight), 1.0f}}));
    Add("Brow_InnerUpL", Morph({{Shape(B::BrowUpAL), 0.8f}}));
    Add("Brow_InnerUpR", Morph({{Shape(B::BrowUpAR), 0.8f}}));
    Add("Corner_Down", Morph({{Shape(B::MouthFrownLeft), 0.1f}, {Shape(B::MouthFrownRight), 0.1f}}));
    Add("Corner_Out", Morph({{Shape(B::MouthDimpleLeft), 0.1f}, {Shape(B::MouthDimpleRight), 0.1f}}));
    Add("Corner_Up", Morph({{Shape(B::MouthSmileLeft), 0.5f}, {Shape(B::MouthSmileRight), 0.5f}}));
    Add("Brow_MiddleDownL", Morph({{Shape(B::BrowDownBL), 1.3f}}));
    Add("Brow_MiddleDownR", Morph({{Shape(B::BrowDownBR), 1.3f}}));
    Add("Brow_MiddleUpL", Morph({{Shape(B::BrowUpBL), 1.3f}}));
    Add("Brow_MiddleUpR", Morph({{Shape(B::BrowUpBR), 1.3f}}));
    Add("Brow_InnerDownR", Morph({{Shape(B::BrowDownAR), 1.3f}}));
    Add("Brow_InnerDownL", Morph({{Shape(B::BrowDownAL), 1.3f}}));
    Add("Brow_Scrunch", Morph({{Shape(B::EyebrowInside), 1.3f}}));
    // The eyelids use only the z axis, and the upper lids weigh it ten times as much as the lower
    // ones.
    Add("L_LowEyelid_Jnt_00", RotationToMorph(Shape(B::EyeSquintLeft), V(0, 0, 0.22f)));
    Add("R_LowEyelid_Jnt_00", RotationToMorph(Shape(B::EyeSquintRight), V(0, 0, 0.22f)));
    Add("L_UpEyelid_Jnt_00", RotationToMorph(Shape(B::EyeBlinkLeft), V(0, 0, 2.2f)));
    Add("R_UpEyelid_Jnt_00", RotationToMorph(Shape(B::EyeBlinkRight), V(0, 0, 2.2f)));
    // The eye bones have other axes than the rig's joints. A key of (1, 2, 3) becomes (-3, -2, 1)
    // on the left and (-3, 2, 1) on the right; the two sides differ only in the sign of y.
    Add("L_Eyeball_Jnt_00", RotationToRotation("eye_L", [](const V& v) { return V(-v.z, -v.y, v.x); }));
    Add("R_Eyeball_Jnt_00", RotationToRotation("eye_R", [](const V& v) { return V(-v.z, v.y, v.x); }));
}

} // namespace qv
