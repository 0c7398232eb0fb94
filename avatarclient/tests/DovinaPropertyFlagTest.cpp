/*
 * Checks the avatar property flags against a hand-written table holding each flag's number, name,
 * editability, group, customizer and asset type. The first test walks that table row by row, and
 * the second pins the lists built from the attributes, where order matters as much as content. The
 * others cover parsing of names, how an attribute picks its customizer from its group, the
 * per-flag map and the dirty marking of makeup. A new or changed flag therefore needs its row here
 * and, if it is editable, usually a change to the counts and lists in the second test.
 */
#include "avatarclient/metadata/DovinaEditablePropertyAttribute.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/metadata/DovinaMetadataExtensions.h"
#include "avatarclient/metadata/DovinaPropertyFlagMap.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace qv {
namespace {

using F = DovinaPropertyFlag;
using G = DovinaPropertyGroupFlag;
using C = DovinaCustomizerFlag;
using T = DovinaAssetRequest::AssetType;

// One expected row. When a flag is not editable the test moves on after finding no attribute, so
// the group, customizer and asset type of such a row are never compared.
struct FlagRow {
    // Also the index passed to DovinaPropertyFlagAt, so the rows tie each name to a fixed number:
    // 17 has to give Hair.
    int value;
    const char* name;
    bool editable;
    G group;
    C customizer;
    // When empty on an editable row, as for Skin, AssetType() called without arguments has to give
    // T::Texture.
    std::optional<T> assetType; // none: a texture by quality
};

// Every flag with its attribute and the asset it asks for.
const FlagRow kFlags[] = {
    {0, "None", false, G::None, C::None, std::nullopt},
    {1, "Skin", true, G::Makeup, C::Makeup, std::nullopt},
    {2, "SkinTone", false, G::None, C::None, std::nullopt},
    {3, "SkinDetail", true, G::Makeup, C::Makeup, std::nullopt},
    {4, "Face", false, G::None, C::None, std::nullopt},
    {5, "Eye", true, G::None, C::None, T::Bytes},
    {6, "EyeLens", true, G::None, C::EyeLens, T::Eye},
    {7, "Eyebrow", true, G::Makeup, C::Makeup, std::nullopt},
    {8, "Beard", false, G::None, C::None, std::nullopt},
    {9, "Mustache", false, G::None, C::None, std::nullopt},
    {10, "EyeShadow", true, G::Makeup, C::MakeupWithChunk, T::TextureWithChunk},
    {11, "EyeLiner", true, G::Makeup, C::MakeupWithChunk, T::TextureWithChunk},
    {12, "EyeLash", true, G::Makeup, C::Makeup, std::nullopt},
    {13, "Blusher", true, G::Makeup, C::MakeupWithChunk, T::TextureWithChunk},
    {14, "Nose", false, G::None, C::None, std::nullopt},
    {15, "Mouth", false, G::None, C::None, std::nullopt},
    {16, "Lips", true, G::Makeup, C::MakeupWithChunk, T::TextureWithChunk},
    {17, "Hair", true, G::None, C::Headwear, T::TemplateObject},
    {18, "ClothesGlasses", true, G::Clothes, C::Clothes, T::TemplateObject},
    {19, "ClothesTop", true, G::Clothes, C::Clothes, T::TemplateObject},
    {20, "ClothesBottom", true, G::Clothes, C::Clothes, T::TemplateObject},
    {21, "ClothesShoes", true, G::Clothes, C::Clothes, T::TemplateObject},
    {22, "ClothesDress", true, G::Clothes, C::Clothes, T::TemplateObject},
    {23, "Background", false, G::None, C::None, std::nullopt},
    {24, "RoomWallpaper", true, G::Room, C::None, std::nullopt},
    {25, "RoomFloor", true, G::Room, C::None, std::nullopt},
    {26, "RoomBottom", true, G::Room, C::None, std::nullopt},
    {27, "RoomTopLeft", true, G::Room, C::None, std::nullopt},
    {28, "RoomTopRight", true, G::Room, C::None, std::nullopt},
    {29, "RoomMiddleLeft", true, G::Room, C::None, std::nullopt},
    {30, "RoomMiddleRight", true, G::Room, C::None, std::nullopt},
    {31, "Point", true, G::Makeup, C::MakeupWithChunk, T::TextureWithChunk},
    {32, "Freckles", true, G::Makeup, C::MakeupWithChunk, T::TextureWithChunk},
    {33, "FaceHair", true, G::Makeup, C::MakeupWithChunk, T::TextureWithChunk},
    {34, "DoubleEyelid", true, G::Makeup, C::MakeupWithChunk, T::TextureWithChunk},
    {35, "NailArt", true, G::Clothes, C::Clothes, T::TemplateObject},
    {36, "ClothesSocks", true, G::Clothes, C::Clothes, T::TemplateObject},
    {37, "ClothesGlove", true, G::Clothes, C::Clothes, T::TemplateObject},
    {38, "AccessoryBracelet", true, G::Accessory, C::Clothes, T::TemplateObject},
    {39, "AccessoryNecklace", true, G::Accessory, C::Clothes, T::TemplateObject},
    {40, "AccessoryEarring", true, G::Accessory, C::Headwear, T::TemplateObject},
    {41, "AccessoryRing", true, G::Accessory, C::Clothes, T::TemplateObject},
    {42, "AccessoryHeadwear", true, G::Accessory, C::Headwear, T::TemplateObject},
    {43, "AccessoryPiercing", true, G::Accessory, C::None, T::TemplateObject},
    {44, "BoothBackground", false, G::None, C::None, std::nullopt},
    {45, "LUT", false, G::None, C::None, std::nullopt},
    {46, "AccessoryMask", true, G::Accessory, C::Clothes, T::TemplateObject},
    {47, "FacePainting", true, G::Makeup, C::MakeupWithChunk, T::TextureWithChunk},
    {48, "AccessoryBag", true, G::Accessory, C::Clothes, T::TemplateObject},
    {49, "AccessoryWing", true, G::Accessory, C::Clothes, T::TemplateObject},
    {50, "ClothesCape", true, G::Clothes, C::Clothes, T::TemplateObject},
    {51, "ClothesExtra", true, G::Clothes, C::Clothes, T::TemplateObject},
    {52, "MannequinFace", true, G::Clothes, C::Clothes, T::TemplateObject},
    {53, "WrinkleForehead", true, G::Makeup, C::MakeupWithChunk, T::TextureWithChunk},
    {54, "WrinkleEye", true, G::Makeup, C::MakeupWithChunk, T::TextureWithChunk},
    {55, "WrinkleMouth", true, G::Makeup, C::MakeupWithChunk, T::TextureWithChunk},
    {56, "DoubleEyelidBottom", true, G::Makeup, C::MakeupWithChunk, T::TextureWithChunk},
    {57, "WrinkleMongo", true, G::Makeup, C::MakeupWithChunk, T::TextureWithChunk},
    {58, "AccessoryTail", true, G::Accessory, C::Clothes, T::TemplateObject},
    {59, "AccessoryEffect", true, G::Accessory, C::Clothes, T::TemplateObject},
    {60, "ClothesDeform", true, G::Clothes, C::Clothes, T::TemplateObject},
    {61, "HairExtensions", true, G::Accessory, C::Headwear, T::TemplateObject},
    {62, "MakeupSet", true, G::Makeup, C::MakeupSet, T::MakeupSet},
    {63, "FaceContouring", true, G::Makeup, C::MakeupWithChunk, T::TextureWithChunk},
    {64, "BaseModel", true, G::BaseModel, C::BaseModel, T::BaseModel},
    {65, "CreatorLens", true, G::Accessory, C::Headwear, T::TemplateObject},
};

TEST(DovinaPropertyFlag, NamesValuesAndAttributesFollowTheTable) {
    // A flag added without a row, or a row without a flag, stops the test here, before any value
    // is used as an index.
    ASSERT_EQ(std::size(kFlags), kDovinaPropertyFlagCount);
    for (const auto& row : kFlags) {
        SCOPED_TRACE(row.name);
        const F flag = DovinaPropertyFlagAt(static_cast<std::size_t>(row.value));
        EXPECT_EQ(DovinaPropertyFlagName(flag), row.name);
        EXPECT_EQ(DovinaMetadata::ParsePropertyFlag(row.name), flag);
        const auto* attribute = DovinaMetadata::GetEditablePropertyAttribute(flag);
        // This has to be an ASSERT: past it, a null attribute can only belong to a row marked not
        // editable, so skipping that row hides no mismatch.
        ASSERT_EQ(attribute != nullptr, row.editable);
        if (!attribute) continue;
        EXPECT_EQ(attribute->group, row.group);
        EXPECT_EQ(attribute->customizer, row.customizer);
        if (row.assetType) {
            EXPECT_EQ(attribute->AssetType(), *row.assetType);
        } else {
            EXPECT_EQ(attribute->AssetType(), T::Texture);
        }
    }
}

TEST(DovinaPropertyFlag, EditableTablesKeepTheirOrders) {
    const auto& editable = DovinaMetadata::EditableProperties();
    // The table has 66 rows, 0 to 65, and 10 of them are not editable (0, 2, 4, 8, 9, 14, 15, 23,
    // 44 and 45), which leaves 56.
    EXPECT_EQ(editable.size(), 56u);
    EXPECT_TRUE(std::is_sorted(editable.begin(), editable.end()));

    // The groups come in the order in which their customizer first turns up among the editable
    // flags: Skin (1) brings Makeup, Eye (5) None, EyeLens (6) its own, EyeShadow (10)
    // MakeupWithChunk, Hair (17) Headwear, and so on up to BaseModel (64).
    const auto& groups = DovinaMetadata::EditablePropertyGroups();
    std::vector<C> keys;
    for (const auto& [customizer, flags] : groups) keys.push_back(customizer);
    EXPECT_EQ(keys, (std::vector<C>{C::Makeup, C::None, C::EyeLens, C::MakeupWithChunk, C::Headwear, C::Clothes, C::MakeupSet,
                                    C::BaseModel}));
    // Index 1 is the None customizer. It gathers flags of different groups: Eye has no group, the
    // seven room flags are in Room and the piercing is in Accessory.
    EXPECT_EQ(groups[1].second, (std::vector<F>{F::Eye, F::RoomWallpaper, F::RoomFloor, F::RoomBottom, F::RoomTopLeft,
                                                F::RoomTopRight, F::RoomMiddleLeft, F::RoomMiddleRight, F::AccessoryPiercing}));

    // These are the flags of group Makeup in ascending order, except EyeLash (12): the table has
    // 20 rows of that group and this list has 19. The dirty test at the end relies on that gap.
    const auto& makeup = DovinaMetadataExtensions::MakeupProperties();
    EXPECT_EQ(makeup, (std::vector<F>{F::Skin, F::SkinDetail, F::Eyebrow, F::EyeShadow, F::EyeLiner, F::Blusher, F::Lips,
                                      F::Point, F::Freckles, F::FaceHair, F::DoubleEyelid, F::FacePainting, F::WrinkleForehead,
                                      F::WrinkleEye, F::WrinkleMouth, F::DoubleEyelidBottom, F::WrinkleMongo, F::MakeupSet,
                                      F::FaceContouring}));
}

TEST(DovinaPropertyFlag, ParseIgnoresCaseOnly) {
    // Case is folded over the whole name, but a space still counts, so "Clothes Top" does not find
    // ClothesTop. A name that matches nothing gives None rather than an error, which callers
    // cannot tell apart from the name "None" itself.
    EXPECT_EQ(DovinaMetadata::ParsePropertyFlag("clothestop"), F::ClothesTop);
    EXPECT_EQ(DovinaMetadata::ParsePropertyFlag("CREATORLENS"), F::CreatorLens);
    // Parsing is not limited to editable flags: Beard has no attribute and is still found.
    EXPECT_EQ(DovinaMetadata::ParsePropertyFlag("Beard"), DovinaPropertyFlagAt(8));
    EXPECT_EQ(DovinaMetadata::ParsePropertyFlag("Clothes Top"), F::None);
    EXPECT_EQ(DovinaMetadata::ParsePropertyFlag(""), F::None);
    EXPECT_EQ(DovinaMetadata::ParsePropertyFlag("Unheard"), F::None);
}

TEST(DovinaEditablePropertyAttribute, CustomizerFollowsTheGroup) {
    // With only a group given, the constructor derives the customizer from it. Room has none,
    // which is a normal result.
    EXPECT_EQ(DovinaEditablePropertyAttribute(G::Clothes).customizer, C::Clothes);
    EXPECT_EQ(DovinaEditablePropertyAttribute(G::Makeup).customizer, C::Makeup);
    EXPECT_EQ(DovinaEditablePropertyAttribute(G::Room).customizer, C::None);
    EXPECT_EQ(DovinaEditablePropertyAttribute(G::BaseModel).customizer, C::BaseModel);
    // The capture has to exist before the Accessory attribute is built, because the constructor
    // itself logs the message. Accessory flags are split between several customizers in the table,
    // so the group alone cannot decide; the result is None plus a log line.
    engine::LogCapture log;
    EXPECT_EQ(DovinaEditablePropertyAttribute(G::Accessory).customizer, C::None);
    EXPECT_TRUE(log.Contains("Accessory doesn't have customizer"));
    // The kinds of a group None attribute come from its customizer.
    EXPECT_EQ(DovinaEditablePropertyAttribute(G::None, C::MakeupSet).AssetType(), T::Bytes);
    // The customizer is the same as in the check above and only the group differs: without a group
    // MakeupSet gives Bytes, while in Room it gives the MakeupSet type. The group is thus part of
    // the decision.
    EXPECT_EQ(DovinaEditablePropertyAttribute(G::Room, C::MakeupSet).AssetType(), T::MakeupSet);
    EXPECT_TRUE(DovinaAssetRequest::IsAssetBundle(T::BaseModel));
    EXPECT_FALSE(DovinaAssetRequest::IsAssetBundle(T::Texture));
}

TEST(DovinaPropertyFlagMap, SlotsStartEmpty) {
    DovinaPropertyFlagMap<int> map;
    int value = -1;
    EXPECT_FALSE(map.TryGetValue(F::Hair, value));
    // Writing through the index operator is what marks the slot as filled; until then TryGetValue
    // reports false.
    map[F::Hair] = 7;
    EXPECT_TRUE(map.TryGetValue(F::Hair, value));
    EXPECT_EQ(value, 7);
    // CreatorLens is the highest flag, 65, so this also reaches the end of the map and shows that
    // filling Hair left another slot empty.
    EXPECT_FALSE(map.TryGetValue(F::CreatorLens, value));
}

TEST(DovinaMetadataExtensions, MakeupDirtyMarksTheMakeupList) {
    DovinaMetadata metadata;
    // After Update no makeup flag counts as dirty, which gives the following checks a known start.
    metadata.Update();
    EXPECT_FALSE(DovinaMetadataExtensions::HasMakeupDirty(metadata));
    // EyeLash is in group Makeup but not in MakeupProperties(), so marking it dirty does not count
    // as dirty makeup.
    metadata.SetDirtyPropertyFlags({F::EyeLash});
    EXPECT_FALSE(DovinaMetadataExtensions::HasMakeupDirty(metadata));
    DovinaMetadataExtensions::SetDirtyAllMakeupAssets(metadata);
    EXPECT_TRUE(metadata.IsDirty(F::MakeupSet));
    EXPECT_TRUE(DovinaMetadataExtensions::HasMakeupDirty(metadata));
}

} // namespace
} // namespace qv
