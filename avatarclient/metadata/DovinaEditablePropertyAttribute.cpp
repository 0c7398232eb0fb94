/*
 * Ties editable property flags to a group and a customizer, and turns that pair into the kind of
 * asset to request. The table is a compile-time constant indexed by flag position, and Declared
 * hands out pointers into it. AssetType then works from the two stored fields alone, so an
 * attribute built by hand gives the same answer as a declared one with the same pair.
 */
#include "avatarclient/metadata/DovinaEditablePropertyAttribute.h"

#include "engine/Log.h"

#include <array>
#include <optional>
#include <string>

namespace qv {

namespace {

using Attr = DovinaEditablePropertyAttribute;
using G = DovinaPropertyGroupFlag;
using C = DovinaCustomizerFlag;

// An entry belongs to a flag by position alone; the trailing names are not checked. A new flag
// therefore needs its entry at the same index, or the entries after it shift to the wrong flags.
// nullopt marks a flag that is not editable, while Attr{None, None}, as for Eye, is a declared
// one.
constexpr std::array<std::optional<Attr>, kDovinaPropertyFlagCount> kDeclared = {
    std::nullopt, // None
    Attr{G::Makeup, C::Makeup}, // Skin
    std::nullopt, // SkinTone
    Attr{G::Makeup, C::Makeup}, // SkinDetail
    std::nullopt, // Face
    Attr{G::None, C::None}, // Eye
    Attr{G::None, C::EyeLens}, // EyeLens
    Attr{G::Makeup, C::Makeup}, // Eyebrow
    std::nullopt, // Beard
    std::nullopt, // Mustache
    Attr{G::Makeup, C::MakeupWithChunk}, // EyeShadow
    Attr{G::Makeup, C::MakeupWithChunk}, // EyeLiner
    Attr{G::Makeup, C::Makeup}, // EyeLash
    Attr{G::Makeup, C::MakeupWithChunk}, // Blusher
    std::nullopt, // Nose
    std::nullopt, // Mouth
    Attr{G::Makeup, C::MakeupWithChunk}, // Lips
    Attr{G::None, C::Headwear}, // Hair
    Attr{G::Clothes, C::Clothes}, // ClothesGlasses
    Attr{G::Clothes, C::Clothes}, // ClothesTop
    Attr{G::Clothes, C::Clothes}, // ClothesBottom
    Attr{G::Clothes, C::Clothes}, // ClothesShoes
    Attr{G::Clothes, C::Clothes}, // ClothesDress
    std::nullopt, // Background
    Attr{G::Room, C::None}, // RoomWallpaper
    Attr{G::Room, C::None}, // RoomFloor
    Attr{G::Room, C::None}, // RoomBottom
    Attr{G::Room, C::None}, // RoomTopLeft
    Attr{G::Room, C::None}, // RoomTopRight
    Attr{G::Room, C::None}, // RoomMiddleLeft
    Attr{G::Room, C::None}, // RoomMiddleRight
    Attr{G::Makeup, C::MakeupWithChunk}, // Point
    Attr{G::Makeup, C::MakeupWithChunk}, // Freckles
    Attr{G::Makeup, C::MakeupWithChunk}, // FaceHair
    Attr{G::Makeup, C::MakeupWithChunk}, // DoubleEyelid
    Attr{G::Clothes, C::Clothes}, // NailArt
    Attr{G::Clothes, C::Clothes}, // ClothesSocks
    Attr{G::Clothes, C::Clothes}, // ClothesGlove
    Attr{G::Accessory, C::Clothes}, // AccessoryBracelet
    Attr{G::Accessory, C::Clothes}, // AccessoryNecklace
    Attr{G::Accessory, C::Headwear}, // AccessoryEarring
    Attr{G::Accessory, C::Clothes}, // AccessoryRing
    Attr{G::Accessory, C::Headwear}, // AccessoryHeadwear
    Attr{G::Accessory, C::None}, // AccessoryPiercing
    std::nullopt, // BoothBackground
    std::nullopt, // LUT
    Attr{G::Accessory, C::Clothes}, // AccessoryMask
    Attr{G::Makeup, C::MakeupWithChunk}, // FacePainting
    Attr{G::Accessory, C::Clothes}, // AccessoryBag
    Attr{G::Accessory, C::Clothes}, // AccessoryWing
    Attr{G::Clothes, C::Clothes}, // ClothesCape
    Attr{G::Clothes, C::Clothes}, // ClothesExtra
    Attr{G::Clothes, C::Clothes}, // MannequinFace
    Attr{G::Makeup, C::MakeupWithChunk}, // WrinkleForehead
    Attr{G::Makeup, C::MakeupWithChunk}, // WrinkleEye
    Attr{G::Makeup, C::MakeupWithChunk}, // WrinkleMouth
    Attr{G::Makeup, C::MakeupWithChunk}, // DoubleEyelidBottom
    Attr{G::Makeup, C::MakeupWithChunk}, // WrinkleMongo
    Attr{G::Accessory, C::Clothes}, // AccessoryTail
    Attr{G::Accessory, C::Clothes}, // AccessoryEffect
    Attr{G::Clothes, C::Clothes}, // ClothesDeform
    Attr{G::Accessory, C::Headwear}, // HairExtensions
    Attr{G::Makeup, C::MakeupSet}, // MakeupSet
    Attr{G::Makeup, C::MakeupWithChunk}, // FaceContouring
    Attr{G::BaseModel, C::BaseModel}, // BaseModel
    Attr{G::Accessory, C::Headwear}, // CreatorLens
};

} // namespace

// Accessory and None both reach the default case. Declared accessories are split between Clothes,
// Headwear and None, so the group alone cannot settle a customizer; use the two-argument
// constructor for them.
DovinaEditablePropertyAttribute::DovinaEditablePropertyAttribute(DovinaPropertyGroupFlag group_) : group(group_) {
    switch (group_) {
    case G::Clothes: customizer = C::Clothes; break;
    case G::Makeup: customizer = C::Makeup; break;
    case G::Room: customizer = C::None; break;
    case G::BaseModel: customizer = C::BaseModel; break;
    default:
        engine::Log::Warning(std::string(DovinaPropertyGroupFlagName(group_)) + " doesn't have customizer");
        customizer = C::None;
        break;
    }
}

// The group decides first and the customizer matters where the group leaves a choice.
// AccessoryPiercing {Accessory, None} gives TemplateObject from its group, whereas Eye {None,
// None} passes both switches and ends as Bytes.
DovinaAssetRequest::AssetType DovinaEditablePropertyAttribute::AssetType() const {
    using T = DovinaAssetRequest::AssetType;
    switch (group) {
    case G::Clothes:
    case G::Accessory: return T::TemplateObject;
    case G::Makeup:
    case G::Room:
        // The declared room flags carry customizer None, so they pass both tests and come out as
        // plain Texture, as Skin does with Makeup.
        if (customizer == C::MakeupSet) return T::MakeupSet;
        if (customizer == C::MakeupWithChunk) return T::TextureWithChunk;
        return T::Texture;
    case G::BaseModel: return T::BaseModel;
    case G::None: break;
    }
    // Reached with group None, or with a group value the first switch has no case for. Hair {None,
    // Headwear} becomes TemplateObject here and EyeLens {None, EyeLens} becomes Eye.
    switch (customizer) {
    case C::Headwear: return T::TemplateObject;
    case C::Makeup: return T::Texture;
    case C::MakeupWithChunk: return T::TextureWithChunk;
    case C::Clothes: return T::TemplateObject;
    case C::EyeLens: return T::Eye;
    default: return T::Bytes;
    }
}

const DovinaEditablePropertyAttribute* DovinaEditablePropertyAttribute::Declared(DovinaPropertyFlag flag) {
    // The range test has to come first, since it guards the array access in the second. The
    // pointer returned refers to static storage, so callers may keep it but do not own it.
    if (ToIndex(flag) >= kDeclared.size() || !kDeclared[ToIndex(flag)]) return nullptr;
    return &*kDeclared[ToIndex(flag)];
}

} // namespace qv
