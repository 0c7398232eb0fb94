/*
 * Checks the blend shape enumeration against a hand-written list of names, then checks the tables
 * and lookups built on it. The position of a name in kNames is its numeric value, and the later
 * tests lean on that order by naming shapes as bare numbers such as 57 or 189. Three spellings of
 * one name meet here: the member form "JawOpen", the camel form "jawOpen" and the lower-case form
 * "jawopen", and each lookup takes just one of them. Adding, removing or moving a name shifts the
 * values after it, so the ranges and numbers in these tests have to move with it.
 */
#include "avatarclient/metadata/DovinaBlendShapeNames.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace qv {
namespace {

using S = DovinaBlendShapes;

// Every name in value order, as the base body's data spells them.
const char* const kNames[] = {
    "Unknown", "BrowDownLeft", "BrowDownRight", "BrowInnerUp", "BrowOuterUpLeft", "BrowOuterUpRight",
    "CheekPuff", "CheekSquintLeft", "CheekSquintRight", "EyeBlinkLeft", "EyeBlinkRight", "EyeLookDownLeft",
    "EyeLookDownRight", "EyeLookInLeft", "EyeLookInRight", "EyeLookOutLeft", "EyeLookOutRight", "EyeLookUpLeft",
    "EyeLookUpRight", "EyeSquintLeft", "EyeSquintRight", "EyeWideLeft", "EyeWideRight", "JawForward",
    "JawLeft", "JawOpen", "JawRight", "MouthClose", "MouthDimpleLeft", "MouthDimpleRight",
    "MouthFrownLeft", "MouthFrownRight", "MouthFunnel", "MouthLeft", "MouthLowerDownLeft", "MouthLowerDownRight",
    "MouthPressLeft", "MouthPressRight", "MouthPucker", "MouthRight", "MouthRollLower", "MouthRollUpper",
    "MouthShrugLower", "MouthShrugUpper", "MouthSmileLeft", "MouthSmileRight", "MouthStretchLeft", "MouthStretchRight",
    "MouthUpperUpLeft", "MouthUpperUpRight", "NoseSneerLeft", "NoseSneerRight", "TongueOut", "TongueOutJawOpen",
    "TongueOutMouthClose", "TongueOutMouthLeft", "TongueOutMouthRight", "FaceLong", "FaceShort", "FaceWide",
    "FaceNarrow", "HeadUp", "HeadDown", "HeadWide", "HeadNarrow", "ForeheadFoward",
    "ForeheadBackward", "CheekboneWide", "CheekboneNarrow", "CheekboneUp", "CheekboneDown", "CheekWide",
    "CheekNarrow", "JawWide", "JawNarrow", "JawOuterDown", "JawOuterUp", "JawMiddleDown",
    "JawMiddleUp", "ChinLong", "ChinShort", "ChinForward", "ChinBackward", "ChinWide",
    "ChinNarrow", "ChinDimple", "EyebrowUp", "EyebrowDown", "EyebrowInside", "EyebrowInsideWide",
    "EyebrowInsideNarrow", "EyebrowOutside", "EyebrowOutsideWide", "EyebrowOutsideNarrow", "EyebrowThick", "EyebrowThin",
    "EyebrowInnerUp", "EyebrowInnerDown", "EyebrowMiddleUp", "EyebrowMiddleDown", "EyebrowOuterUp", "EyebrowOuterDown",
    "EyeBig", "EyeSmall", "EyeWide", "EyeNarrow", "EyeForward", "EyeBackWard",
    "EyeUp", "EyeDown", "EyeInside", "EyeInnerUp", "EyeInnerDown", "EyeInnerWide",
    "EyeInnerNarrow", "EyeFrontUpperUp", "EyeFrontUpperDown", "EyeMiddleUpperUp", "EyeMiddleUpperDown", "EyeOuterUpperUp",
    "EyeOuterUpperDown", "EyeFrontLowerUp", "EyeFrontLowerDown", "EyeMiddleLowerUp", "EyeMiddleLowerDown", "EyeOuterLowerUp",
    "EyeOuterLowerDown", "EyeOuterUp", "EyeOuterDown", "EyeOuterWide", "EyeOuterNarrow", "EyeOutside",
    "EyelashLong", "NoseBig", "NoseSmall", "NoseWide", "NoseNarrow", "NoseForward",
    "NoseBackward", "NoseHeightUp", "NoseHeightDown", "NoseBridgeWide", "NoseBridgeNarrow", "NoseBridgeUp",
    "NoseBridgeDown", "NoseLong", "NoseShort", "NoseTipWide", "NoseTipNarrow", "NoseTipAngleUp",
    "NoseTipAngleDown", "NoseWingWide", "NoseWingNarrow", "NoseWingDown", "NoseWingUpperUp", "NoseHoleWide",
    "NoseSneer", "MouthBig", "MouthSmall", "MouthWide", "MouthNarrow", "MouthUp",
    "MouthDown", "MouthForward", "MouthBackward", "MouthCornerUp", "MouthCornerDown", "LipPhiltrumUp",
    "LipPhiltrumDown", "LipPhiltrumNarrow", "LipPhiltrumWide", "LipUpperThin", "LipUpperThick", "LipUpperFrontUp",
    "LipUpperFrontDown", "LipUpperOutUp", "LipUpperOutDown", "LipInnerFrontUp", "LipInnerFrontDown", "LipInnerOutUp",
    "LipInnerOutDown", "LipLowerThin", "LipLowerThick", "LipLowerFrontUp", "LipLowerFrontDown", "LipLowerFrontWide",
    "LipLowerOutUp", "LipLowerOutDown", "LipLowerOpen", "BrowUpAL", "BrowUpAR", "BrowDownAL",
    "BrowDownAR", "BrowUpBL", "BrowUpBR", "BrowDownBL", "BrowDownBR", "BrowUpCL",
    "BrowUpCR", "BrowDownCL", "BrowDownCR", "CheekPuffL", "CheekPuffR", "EyeHalfL",
    "EyeHalfR", "LipLowerUpL", "LipLowerUpR", "LipUpperDownL", "LipUpperDownR", "EyeBlinkLeftEyeLookDownLeft",
    "EyeBlinkRightEyeLookDownRight", "EyeBlinkLeftEyeLookUpLeft", "EyeBlinkRightEyeLookUpRight", "EyeBlinkLeftEyeSquintLeft", "EyeBlinkRightEyeSquintRight", "EyeBlinkLeftEyeWide",
    "EyeBlinkRightEyeWide", "EyeBlinkLeftEyeNarrow", "EyeBlinkRightEyeNarrow", "EyeBlinkLeftEyeInnerUp", "EyeBlinkRightEyeInnerUp", "EyeBlinkLeftEyeInnerDown",
    "EyeBlinkRightEyeInnerDown", "EyeBlinkLeftEyeOuterUp", "EyeBlinkLeftEyeOuterDown", "EyeBlinkRightEyeOuterUp", "EyeBlinkRightEyeOuterDown", "EyeBlinkLeftEyeFrontUpperUp",
    "EyeBlinkLeftEyeFrontUpperDown", "EyeBlinkLeftEyeMiddleUpperUp", "EyeBlinkLeftEyeMiddleUpperDown", "EyeBlinkLeftEyeOuterUpperUp", "EyeBlinkLeftEyeOuterUpperDown", "EyeBlinkLeftEyeFrontLowerUp",
    "EyeBlinkLeftEyeFrontLowerDown", "EyeBlinkLeftEyeMiddleLowerUp", "EyeBlinkLeftEyeMiddleLowerDown", "EyeBlinkLeftEyeOuterLowerUp", "EyeBlinkLeftEyeOuterLowerDown", "EyeBlinkRightEyeFrontUpperUp",
    "EyeBlinkRightEyeFrontUpperDown", "EyeBlinkRightEyeMiddleUpperUp", "EyeBlinkRightEyeMiddleUpperDown", "EyeBlinkRightEyeOuterUpperUp", "EyeBlinkRightEyeOuterUpperDown", "EyeBlinkRightEyeFrontLowerUp",
    "EyeBlinkRightEyeFrontLowerDown", "EyeBlinkRightEyeMiddleLowerUp", "EyeBlinkRightEyeMiddleLowerDown", "EyeBlinkRightEyeOuterLowerUp", "EyeBlinkRightEyeOuterLowerDown",
};

TEST(DovinaBlendShapeNames, TheEnumerationHoldsEveryNameInOrder) {
    // Both counts are fatal checks because the loop below turns each index into an enumeration
    // value. With a different length it would compare names that do not belong together, or miss
    // values at the end.
    ASSERT_EQ(std::size(kNames), 251u);
    ASSERT_EQ(kDovinaBlendShapeCount, 251u);
    for (std::size_t i = 0; i < std::size(kNames); ++i) {
        EXPECT_EQ(DovinaBlendShapeMemberName(static_cast<S>(i)), kNames[i]) << i;
    }
    // Ties one named member to its number, so the cast used in the loop is also checked from the
    // other side: entry 25 of kNames, counting from 0, is "JawOpen".
    EXPECT_EQ(static_cast<int>(S::JawOpen), 25);
    // The mesh name is "dovina." followed by the member name with its first letter lowered. The
    // spellings "Foward" and "BackWard" have to survive unchanged, because the names must match
    // the body's data letter for letter.
    EXPECT_EQ(DovinaBlendShapeNames::MeshName(S::ForeheadFoward), "dovina.foreheadFoward");
    EXPECT_EQ(DovinaBlendShapeNames::MeshName(S::EyeBackWard), "dovina.eyeBackWard");
}

TEST(DovinaBlendShapeNames, TablesHoldTheirRanges) {
    // Holds when the table lists exactly first to last in rising order. Both ends count, so 1 to
    // 56 needs 56 entries, with entry 0 equal to 1 and entry 55 equal to 56.
    auto range = [](const std::vector<S>& table, int first, int last) {
        if (table.size() != static_cast<std::size_t>(last - first + 1)) return false;
        for (std::size_t i = 0; i < table.size(); ++i) {
            if (static_cast<int>(table[i]) != first + static_cast<int>(i)) return false;
        }
        return true;
    };
    // A set has no order to check, so this combines the size with bounds. With distinct members,
    // 20 values that all lie between 189 and 208 must be the whole range.
    auto setRange = [](const DovinaBlendShapeNames::Set& set, int first, int last) {
        if (set.size() != static_cast<std::size_t>(last - first + 1)) return false;
        return std::all_of(set.begin(), set.end(), [&](S s) { return static_cast<int>(s) >= first && static_cast<int>(s) <= last; });
    };
    // The two expression ranges, the deformations and the combos split 1 to 250 without gap or
    // overlap: 1-56, 57-188, 189-208 and 209-250. Value 0, Unknown, is in none of them.
    EXPECT_TRUE(range(DovinaBlendShapeNames::FacialExpressions(), 1, 56));
    EXPECT_TRUE(range(DovinaBlendShapeNames::Deformations(), 57, 188));
    EXPECT_TRUE(range(DovinaBlendShapeNames::BlendShapeCombos(), 209, 250));
    EXPECT_TRUE(setRange(DovinaBlendShapeNames::FacialExtraExpressions(), 189, 208));
    // Despite its name this set covers the same 1 to 56 as FacialExpressions, not a part of the
    // deformations at 57 to 188.
    EXPECT_TRUE(setRange(DovinaBlendShapeNames::FacialDeformations(), 1, 56));
    EXPECT_TRUE(setRange(DovinaBlendShapeNames::AllDeformations(), 57, 188));
    // The four part sets hold 31, 29, 24 and 32 shapes, 116 in all. The 16 eyebrow shapes from 86
    // to 101 make up the rest of the 132 deformations.
    EXPECT_TRUE(setRange(DovinaBlendShapeNames::EyeDeformations(), 102, 132));
    EXPECT_TRUE(setRange(DovinaBlendShapeNames::FaceDeformations(), 57, 85));
    EXPECT_TRUE(setRange(DovinaBlendShapeNames::NoseDeformations(), 133, 156));
    EXPECT_TRUE(setRange(DovinaBlendShapeNames::MouthDeformations(), 157, 188));
    // The eyebrow shapes belong to none of the four part sets.
    for (int v = 86; v <= 101; ++v) {
        const auto shape = static_cast<S>(v);
        EXPECT_FALSE(DovinaBlendShapeNames::EyeDeformations().contains(shape) || DovinaBlendShapeNames::FaceDeformations().contains(shape) ||
                     DovinaBlendShapeNames::NoseDeformations().contains(shape) || DovinaBlendShapeNames::MouthDeformations().contains(shape));
    }
    // Reached through an object here rather than a static call; 42 is the length of the combo
    // range, 250 - 209 + 1.
    EXPECT_EQ(DovinaBlendShapeNames().AllBlendShapeCombos.size(), 42u);
}

TEST(DovinaBlendShapeNames, ParseMatchesLowerCaseNamesExactly) {
    EXPECT_EQ(DovinaBlendShapeNames::Parse("jawopen"), S::JawOpen);
    // Parse does not fold case, so a caller holding a name in another spelling must lower it first
    // or it silently gets Unknown.
    EXPECT_EQ(DovinaBlendShapeNames::Parse("JawOpen"), S::Unknown);
    EXPECT_EQ(DovinaBlendShapeNames::Parse("facelong"), static_cast<S>(57));
    // The combo name starts with "eyeblinkleft", itself a shape with value 9, so the lookup has to
    // compare the whole text and not stop at a prefix.
    EXPECT_EQ(DovinaBlendShapeNames::Parse("eyeblinklefteyewide"), static_cast<S>(215));
    EXPECT_EQ(DovinaBlendShapeNames::Parse("browupal"), static_cast<S>(189));
    // The real name "unknown" and a name that does not exist give the same result, so callers
    // can't tell the two apart from the return value.
    EXPECT_EQ(DovinaBlendShapeNames::Parse("unknown"), S::Unknown);
    EXPECT_EQ(DovinaBlendShapeNames::Parse("notashape"), S::Unknown);
    // Runs over every value, so two shapes sharing a lower-case name would fail here: Parse could
    // return only one of them.
    for (std::size_t i = 0; i < kDovinaBlendShapeCount; ++i) {
        const auto shape = static_cast<S>(i);
        EXPECT_EQ(DovinaBlendShapeNames::Parse(DovinaBlendShapeNames::ShortName(shape)), shape);
    }
}

TEST(DovinaBlendShapeNames, FacialExpressionsMapUsesTheCamelForm) {
    const auto& map = DovinaBlendShapeNames::FacialExpressionsMap();
    EXPECT_EQ(map.size(), 56u);
    // Keys lower the first letter only, so neither the text that Parse takes nor the member name
    // would be found in this map.
    EXPECT_EQ(map.at("jawOpen"), S::JawOpen);
    EXPECT_EQ(map.at("tongueOutMouthRight"), static_cast<S>(56));
    // faceLong is value 57, the first one past the expression range that ends at 56, which makes
    // it the tightest check of the upper end.
    EXPECT_FALSE(map.contains("faceLong"));
    // CreateMap builds keys in the same camel form for whatever list it is given.
    EXPECT_EQ(DovinaBlendShapeNames::CreateMap({S::EyeBlinkLeft}).at("eyeBlinkLeft"), S::EyeBlinkLeft);
}

} // namespace
} // namespace qv
