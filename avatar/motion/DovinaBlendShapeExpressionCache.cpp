/*
 * Turns facial input weights into products of two weights and into bone channels, then writes back
 * the ones that changed. Build resolves names to bones and renderer indexes; after that each
 * Execute resolves its references, loads the current values, computes and applies, in that order,
 * because Apply compares the results with what the load stored. Slots run with the combinations
 * first and the inputs after them, and the names, the index table and the weight array all share
 * that numbering. live_ is set only for the span of one Execute, so the private steps depend on
 * being called from it.
 */
#include "avatar/motion/DovinaBlendShapeExpressionCache.h"

#include "engine/Renderer.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qv {

namespace {

// The input weights, in slot order after the combinations.
enum In : int {
    // Each value is both the position of its name in kInputNames and, with CombinationCount added,
    // its slot: tongueOut is 0 and so slot 46, jawOpen is slot 47. Moving or inserting one means
    // doing the same in kInputNames.
    tongueOut, jawOpen, mouthClose, mouthLeft, mouthRight, eyeBlinkLeft, eyeBlinkRight, eyeLookDownLeft,
    eyeLookDownRight, eyeLookUpLeft, eyeLookUpRight, eyeLookInLeft, eyeLookInRight, eyeLookOutLeft, eyeLookOutRight,
    eyeSquintLeft, eyeSquintRight, noseBig, noseSmall, headWide, headNarrow, faceLong, faceShort, headUp, headDown,
    jawWide, jawNarrow, faceWide, faceNarrow, foreheadFoward, foreheadBackward, mouthBig, mouthSmall, mouthWide,
    mouthNarrow, eyeInside, eyeOutside, eyeUp, eyeDown, eyeForward, eyeBackWard, eyeBig, eyeSmall, eyeWide, eyeNarrow,
    eyeInnerUp, eyeInnerDown, eyeInnerWide, eyeInnerNarrow, eyeOuterUp, eyeOuterDown, eyeOuterWide, eyeOuterNarrow,
    eyeFrontUpperUp, eyeFrontUpperDown, eyeMiddleUpperUp, eyeMiddleUpperDown, eyeOuterUpperUp, eyeOuterUpperDown,
    eyeFrontLowerUp, eyeFrontLowerDown, eyeMiddleLowerUp, eyeMiddleLowerDown, eyeOuterLowerUp, eyeOuterLowerDown,
    InEnd,
};
// The header sizes its slot arrays from InputCount, so a new input has to raise that constant too.
static_assert(InEnd == DovinaBlendShapeExpressionCache::InputCount);

// Same order as In. The size check below catches a missing name but not two swapped ones, which
// would bind an input to another shape's index.
constexpr const char* kInputNames[] = {
    "tongueOut", "jawOpen", "mouthClose", "mouthLeft", "mouthRight", "eyeBlinkLeft", "eyeBlinkRight", "eyeLookDownLeft",
    "eyeLookDownRight", "eyeLookUpLeft", "eyeLookUpRight", "eyeLookInLeft", "eyeLookInRight", "eyeLookOutLeft",
    "eyeLookOutRight", "eyeSquintLeft", "eyeSquintRight", "noseBig", "noseSmall", "headWide", "headNarrow", "faceLong",
    "faceShort", "headUp", "headDown", "jawWide", "jawNarrow", "faceWide", "faceNarrow", "foreheadFoward",
    "foreheadBackward", "mouthBig", "mouthSmall", "mouthWide", "mouthNarrow", "eyeInside", "eyeOutside", "eyeUp",
    "eyeDown", "eyeForward", "eyeBackWard", "eyeBig", "eyeSmall", "eyeWide", "eyeNarrow", "eyeInnerUp", "eyeInnerDown",
    "eyeInnerWide", "eyeInnerNarrow", "eyeOuterUp", "eyeOuterDown", "eyeOuterWide", "eyeOuterNarrow", "eyeFrontUpperUp",
    "eyeFrontUpperDown", "eyeMiddleUpperUp", "eyeMiddleUpperDown", "eyeOuterUpperUp", "eyeOuterUpperDown",
    "eyeFrontLowerUp", "eyeFrontLowerDown", "eyeMiddleLowerUp", "eyeMiddleLowerDown", "eyeOuterLowerUp",
    "eyeOuterLowerDown",
};
static_assert(std::size(kInputNames) == InEnd);

// This order fixes slot numbers: paired with the left blink these twelve take slots 10 to 21, with
// the right blink 22 to 33.
constexpr In kEyelids[] = {eyeFrontUpperUp, eyeFrontUpperDown, eyeMiddleUpperUp, eyeMiddleUpperDown,
                           eyeOuterUpperUp, eyeOuterUpperDown, eyeFrontLowerUp, eyeFrontLowerDown,
                           eyeMiddleLowerUp, eyeMiddleLowerDown, eyeOuterLowerUp, eyeOuterLowerDown};
// Slots 34 to 39 with the left blink, 40 to 45 with the right.
constexpr In kEyeShapes[] = {eyeWide, eyeNarrow, eyeInnerUp, eyeInnerDown, eyeOuterUp, eyeOuterDown};

using Pair = std::array<In, 2>;
// Evaluated at compile time, so writing past the end of the array fails to compile. Too few pairs
// would compile and leave {tongueOut, tongueOut} in the last slots, since In's zero value is
// tongueOut.
constexpr std::array<Pair, DovinaBlendShapeExpressionCache::CombinationCount> MakeCombinations() {
    std::array<Pair, DovinaBlendShapeExpressionCache::CombinationCount> out{};
    std::size_t n = 0;
    for (In m : {jawOpen, mouthClose, mouthLeft, mouthRight}) out[n++] = {tongueOut, m};
    out[n++] = {eyeBlinkLeft, eyeLookDownLeft};
    out[n++] = {eyeBlinkRight, eyeLookDownRight};
    out[n++] = {eyeBlinkLeft, eyeLookUpLeft};
    out[n++] = {eyeBlinkRight, eyeLookUpRight};
    out[n++] = {eyeBlinkLeft, eyeSquintLeft};
    out[n++] = {eyeBlinkRight, eyeSquintRight};
    for (In lid : kEyelids) out[n++] = {eyeBlinkLeft, lid};
    for (In lid : kEyelids) out[n++] = {eyeBlinkRight, lid};
    for (In shape : kEyeShapes) out[n++] = {eyeBlinkLeft, shape};
    for (In shape : kEyeShapes) out[n++] = {eyeBlinkRight, shape};
    return out;
}
constexpr auto kCombinations = MakeCombinations();
// The groups add up to 4 + 6 + 12 + 12 + 6 + 6 = 46 pairs; the last one landing in slot 45 shows
// that none was left out.
static_assert(kCombinations[45][0] == eyeBlinkRight && kCombinations[45][1] == eyeOuterDown);

const std::array<std::string, DovinaBlendShapeExpressionCache::SlotCount>& SlotNames() {
    // Built on first use and kept until the program ends, so the views that SlotName hands out
    // stay valid.
    static const auto names = [] {
        std::array<std::string, DovinaBlendShapeExpressionCache::SlotCount> out;
        for (std::size_t c = 0; c < kCombinations.size(); ++c) {
            std::string second = kInputNames[kCombinations[c][1]];
            // Joins the two names in camel case: tongueOut and jawOpen give tongueOutJawOpen. The
            // subtraction needs a lowercase ASCII first letter, which every entry of kInputNames
            // has.
            second[0] = static_cast<char>(second[0] - 'a' + 'A');
            out[c] = std::string(kInputNames[kCombinations[c][0]]) + second;
        }
        for (int i = 0; i < InEnd; ++i) out[static_cast<std::size_t>(DovinaBlendShapeExpressionCache::CombinationCount + i)] = kInputNames[i];
        return out;
    }();
    return names;
}

// The order carries meaning, as LoadValues and Apply pick channels by range: bones up to mouth are
// scaled, the two iScale bones are scaled and moved, and those from eye_L on are rotated. A bone
// added in the wrong range gets the wrong channels.
enum Bone : int { nose, headUpper, jBone, hairAll, foreHead, mouth, iScale_L, iScale_R, eye_L, eye_R, eLineIn_L, eLineIn_R, eLineOut_L, eLineOut_R };
constexpr const char* kBoneNames[] = {"nose", "headUpper", "jBone", "hairAll", "foreHead", "mouth", "iScale_L",
                                      "iScale_R", "eye_L", "eye_R", "eLineIn_L", "eLineIn_R", "eLineOut_L", "eLineOut_R"};
static_assert(std::size(kBoneNames) == DovinaBlendShapeExpressionCache::BoneCount);

bool Differs(const engine::Vector3& a, const engine::Vector3& b) { return a.x != b.x || a.y != b.y || a.z != b.z; }

// Angles read back from a rotation just written differ from the ones written by rounding; an exact
// test would rewrite every rotated bone on every run. A thousandth of a degree is far below sight.
constexpr float kAngleTolerance = 1e-3f;
// Compares component by component without wrapping, so 180 and -180 count as different and lead to
// a write.
bool RotationDiffers(const engine::Vector3& a, const engine::Vector3& b) {
    return std::abs(a.x - b.x) > kAngleTolerance || std::abs(a.y - b.y) > kAngleTolerance || std::abs(a.z - b.z) > kAngleTolerance;
}

} // namespace

std::string_view DovinaBlendShapeExpressionCache::SlotName(int slot) {
    if (slot < 0 || slot >= SlotCount) return {};
    return SlotNames()[static_cast<std::size_t>(slot)];
}

// Gives Unbound twice for a slot that is not a combination. Slot 4 multiplies eyeBlinkLeft (5) and
// eyeLookDownLeft (7), so it returns 46 + 5 = 51 and 46 + 7 = 53.
std::array<int, 2> DovinaBlendShapeExpressionCache::CombinationFactors(int combinationSlot) {
    if (combinationSlot < 0 || combinationSlot >= CombinationCount) return {Unbound, Unbound};
    const Pair& p = kCombinations[static_cast<std::size_t>(combinationSlot)];
    return {CombinationCount + p[0], CombinationCount + p[1]};
}

std::string_view DovinaBlendShapeExpressionCache::BoneName(int bone) {
    return bone >= 0 && bone < BoneCount ? kBoneNames[bone] : std::string_view{};
}

// The x angle comes from an arcsine and stays within -90 to 90 degrees, while y and z can cover
// the full turn. For x = 0.21644 and w = 0.976296 the sine is 2 * x * w = 0.4226, which gives 25
// degrees about x.
engine::Vector3 DovinaBlendShapeExpressionCache::ToEulerDegrees(const engine::Quaternion& q) {
    if (q.x == 0.0f && q.y == 0.0f && q.z == 0.0f && q.w == 1.0f) return {};
    constexpr float r = 57.29578f;
    // Rounding can carry the sine a hair past 1.
    const float sinX = std::clamp(2.0f * (q.x * q.w - q.y * q.z), -1.0f, 1.0f);
    return {std::asin(sinX) * r,
            std::atan2(2.0f * q.w * q.y + 2.0f * q.z * q.x, 1.0f - 2.0f * (q.y * q.y + q.x * q.x)) * r,
            std::atan2(2.0f * q.w * q.z + 2.0f * q.x * q.y, 1.0f - 2.0f * (q.z * q.z + q.x * q.x)) * r};
}

// A rebind replaces the renderer, the baked weights, every bone slot and every index. Missing
// names do not make it fail: built_ becomes true even if nothing was found, and the caller learns
// of gaps from MissingNames.
void DovinaBlendShapeExpressionCache::Build(engine::SkinnedMeshRenderer& renderer, const BoneMap& bones,
                                            const IndexMap& indexes, std::shared_ptr<const std::vector<float>> baked) {
    renderer_ = &renderer;
    bakedBlendShapeWeights_ = std::move(baked);
    missing_.clear();
    for (int b = 0; b < BoneCount; ++b) {
        auto it = bones.find(kBoneNames[b]);
        engine::Transform* t = it == bones.end() ? nullptr : it->second;
        // Replacing the whole slot also drops the values read from a previously bound bone.
        transforms_[static_cast<std::size_t>(b)] = BoneSlot{};
        transforms_[static_cast<std::size_t>(b)].transform = t;
        if (!t) missing_.emplace_back(kBoneNames[b]);
    }
    for (int s = 0; s < SlotCount; ++s) {
        // Slot 0 is looked up as dovina.tongueOutJawOpen; the match is exact, including case.
        const std::string name = "dovina." + SlotNames()[static_cast<std::size_t>(s)];
        auto it = indexes.find(name);
        // A negative index in the map addresses nothing either.
        const bool found = it != indexes.end() && it->second >= 0;
        indexes_[static_cast<std::size_t>(s)] = found ? it->second : Unbound;
        if (!found) missing_.push_back(name);
    }
    built_ = true;
}

// With baked weights held, index 10003 reads baked entry 3, or 0 when there are three entries or
// fewer. Without them the same index goes to the renderer like any other.
float DovinaBlendShapeExpressionCache::ReadWeight(std::int32_t index) const {
    if (index < 0) return 0.0f;
    if (index >= BakedIndexBase && bakedBlendShapeWeights_) {
        const auto entry = static_cast<std::size_t>(index - BakedIndexBase);
        return entry < bakedBlendShapeWeights_->size() ? (*bakedBlendShapeWeights_)[entry] : 0.0f;
    }
    // Relies on live_, which Execute sets before loading and clears at its end.
    return live_->GetBlendShapeWeight(index);
}

// A combination's current weight goes to blendShapes_old_ as the baseline for Apply, unscaled; an
// input goes to blendShapes_ as a fraction, so a weight of 50 becomes 0.5 for Compute.
void DovinaBlendShapeExpressionCache::LoadValues() {
    for (int s = 0; s < SlotCount; ++s) {
        const float raw = ReadWeight(indexes_[static_cast<std::size_t>(s)]);
        // Outputs are compared in the renderer's own units: w * 100 / 100 need not give w back.
        if (s < CombinationCount) blendShapes_old_[static_cast<std::size_t>(s)] = raw;
        else blendShapes_[static_cast<std::size_t>(s)] = raw / 100.0f;
    }
    for (int b = 0; b < BoneCount; ++b) {
        BoneSlot& slot = transforms_[static_cast<std::size_t>(b)];
        engine::Transform* t = liveBones_[static_cast<std::size_t>(b)];
        if (!t) continue;
        // Both copies take the value just read, and Compute then replaces only the components it
        // drives. The others compare equal in Apply and are written back as they were: for
        // headUpper that is z, for mouth none.
        if (b <= mouth || b == iScale_L || b == iScale_R) slot.scale = slot.scale_old = t->LocalScale();
        if (b == iScale_L || b == iScale_R) slot.translate = slot.translate_old = t->LocalPosition();
        if (b >= eye_L) slot.rotate = slot.rotate_old = ToEulerDegrees(t->LocalRotation());
    }
}

void DovinaBlendShapeExpressionCache::LoadValuesWithConst() {
    // The baked variant reads through the same index rule; ReadWeight tells the two apart.
    LoadValues();
}

void DovinaBlendShapeExpressionCache::Compute() {
    auto in = [this](In i) { return blendShapes_[static_cast<std::size_t>(CombinationCount + i)]; };
    // Two inputs at 0.5 give 0.25, which Apply writes as 25; one input at 0 switches the
    // combination off.
    for (std::size_t c = 0; c < kCombinations.size(); ++c) blendShapes_[c] = in(kCombinations[c][0]) * in(kCombinations[c][1]);

    auto& t = transforms_;
    const float noseScale = 1.0f + 0.6f * in(noseBig) - 0.4f * in(noseSmall);
    t[nose].scale = {noseScale, noseScale, noseScale};
    t[headUpper].scale.x = 1.0f + 0.15f * in(headWide) - 0.15f * in(headNarrow);
    // faceLong and headUp share this axis and add up: both at 1 give 1.3.
    t[headUpper].scale.y = 1.0f + 0.15f * (in(faceLong) + in(headUp)) - 0.15f * (in(faceShort) + in(headDown));
    t[jBone].scale.x = 1.0f + 0.2f * in(jawWide) - 0.2f * in(jawNarrow);
    t[hairAll].scale.x = 1.0f + 0.15f * in(faceWide) - 0.12f * in(faceNarrow);
    t[foreHead].scale.z = 1.0f + 0.175f * in(foreheadFoward) - 0.2f * in(foreheadBackward);
    t[mouth].scale.x = 1.0f + 0.35f * in(mouthBig) + 0.5f * in(mouthWide) - 0.2f * in(mouthSmall) - 0.2f * in(mouthNarrow);
    // mouthWide and mouthNarrow act on x alone. With mouthBig and mouthWide both at 1, x is 1.85
    // while y and z are 1.35.
    t[mouth].scale.y = t[mouth].scale.z = 1.0f + 0.35f * in(mouthBig) - 0.2f * in(mouthSmall);

    // The two x positions mirror each other: -0.0374933 and 0.0374933 at rest, -0.0234933 and
    // 0.0234933 with eyeInside at 1. The rest positions on all three axes equal those of the
    // iScale rows in DovinaCustomAvatarBuilder.cpp, so changing one side alone would shift a
    // neutral face.
    t[iScale_L].translate.x = -0.01f * (3.74933f - 1.4f * in(eyeInside) + 0.5f * in(eyeOutside));
    t[iScale_R].translate.x = -0.01f * (1.4f * in(eyeInside) - 3.74933f - 0.5f * in(eyeOutside));
    t[iScale_L].translate.y = t[iScale_R].translate.y = 0.01f * (in(eyeUp) + 7.8622f - in(eyeDown));
    t[iScale_L].translate.z = t[iScale_R].translate.z = 0.01f * (0.4f * in(eyeForward) + 8.66821f - 0.7f * in(eyeBackWard));
    // Ranges from 0.6 with eyeSmall at 1 to 1.1 with eyeBig at 1, for inputs between 0 and 1.
    const float iris = 1.0f + 0.1f * in(eyeBig) - 0.4f * in(eyeSmall);
    t[iScale_L].scale = t[iScale_R].scale = {iris, iris, iris};

    t[eye_L].rotate.x = 25.0f * in(eyeLookDownLeft) - 25.0f * in(eyeLookUpLeft);
    // Looking out turns the eye by -35 degrees about y and looking in by 25, with the same signs
    // for both eyes. The z angle is left as read.
    t[eye_L].rotate.y = -(35.0f * in(eyeLookOutLeft) - 25.0f * in(eyeLookInLeft));
    t[eye_R].rotate.x = 25.0f * in(eyeLookDownRight) - 25.0f * in(eyeLookUpRight);
    t[eye_R].rotate.y = -(35.0f * in(eyeLookOutRight) - 25.0f * in(eyeLookInRight));
    // The eye line inputs have no left and right versions, so both sides get the same angles:
    // eyeInnerDown at 1 gives 12, 0, -8.
    for (Bone line : {eLineIn_L, eLineIn_R}) {
        t[line].rotate = {12.0f * in(eyeInnerDown) - 12.0f * in(eyeInnerUp), -(10.0f * in(eyeInnerNarrow) - 12.0f * in(eyeInnerWide)),
                          -(8.0f * in(eyeInnerDown) - 8.0f * in(eyeInnerUp))};
    }
    // Here z follows the opposite sign to the inner lines: eyeOuterDown at 1 gives 15, 0, 15.
    for (Bone line : {eLineOut_L, eLineOut_R}) {
        t[line].rotate = {15.0f * in(eyeOuterDown) - 15.0f * in(eyeOuterUp), -(15.0f * in(eyeOuterWide) - 15.0f * in(eyeOuterNarrow)),
                          -(15.0f * in(eyeOuterUp) - 15.0f * in(eyeOuterDown))};
    }
}

// Counts channels, not bones: an iScale bone whose position and scale both changed adds two.
std::size_t DovinaBlendShapeExpressionCache::Apply() {
    std::size_t writes = 0;
    for (int b = 0; b < BoneCount; ++b) {
        engine::Transform* t = liveBones_[static_cast<std::size_t>(b)];
        if (!t) continue;
        const BoneSlot& slot = transforms_[static_cast<std::size_t>(b)];
        if (b == iScale_L || b == iScale_R) {
            if (Differs(slot.translate, slot.translate_old)) t->SetLocalPosition(slot.translate), ++writes;
        }
        if (b <= mouth || b == iScale_L || b == iScale_R) {
            if (Differs(slot.scale, slot.scale_old)) t->SetLocalScale(slot.scale), ++writes;
        }
        if (b >= eye_L && RotationDiffers(slot.rotate, slot.rotate_old)) {
            t->SetLocalRotation(engine::Quaternion::Euler(slot.rotate)), ++writes;
        }
    }
    for (int c = 0; c < CombinationCount; ++c) {
        const std::int32_t index = indexes_[static_cast<std::size_t>(c)];
        // A baked shape has no renderer slot to go back to.
        if (index < 0 || (index >= BakedIndexBase && bakedBlendShapeWeights_)) continue;
        // Back in the renderer's units, so that the comparison is with the raw weight stored by
        // LoadValues.
        const float w = blendShapes_[static_cast<std::size_t>(c)] * 100.0f;
        if (w != blendShapes_old_[static_cast<std::size_t>(c)]) live_->SetBlendShapeWeight(index, w), ++writes;
    }
    return writes;
}

std::size_t DovinaBlendShapeExpressionCache::Execute() {
    live_ = renderer_.Get();
    if (!live_) return 0;
    // Resolved again at every run, so a bone that is gone becomes null here and is skipped by both
    // the load and the write.
    for (int b = 0; b < BoneCount; ++b) liveBones_[static_cast<std::size_t>(b)] = transforms_[static_cast<std::size_t>(b)].transform.Get();
    if (bakedBlendShapeWeights_) LoadValuesWithConst();
    else LoadValues();
    Compute();
    const std::size_t writes = Apply();
    // Leaves no raw renderer pointer behind, as the renderer may be destroyed before the next run.
    live_ = nullptr;
    return writes;
}

} // namespace qv
