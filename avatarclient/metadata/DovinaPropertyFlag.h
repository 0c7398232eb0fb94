/*
 * Numbers the parts of an avatar and ties each number to its name. An enum value doubles as an
 * array index: ToIndex and DovinaPropertyFlagAt convert between the two, and
 * DovinaPropertyFlagName looks the name up by that index. The enum, the count and the name table
 * must therefore be kept in step by hand, with values running from 0 without gaps. Everything is
 * constexpr, so lookups can be made at compile time.
 */
#pragma once
// Every part of an avatar that can carry an asset. The values index every per-property table, so
// they never change and a retired member keeps its value.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace qv {

enum class DovinaPropertyFlag : std::uint8_t {
    // Zero is the value a flag has before one is chosen, and it occupies a table slot like the
    // others.
    None = 0,
    Skin = 1,
    SkinTone [[deprecated("SkinTone is deprecated, please use Skin's Color Property instead.")]] = 2,
    SkinDetail = 3,
    Face = 4,
    Eye = 5,
    EyeLens = 6,
    Eyebrow = 7,
    Beard [[deprecated("Beard is deprecated, please use FaceHair instead.")]] = 8,
    Mustache [[deprecated("Mustache is deprecated, please use FaceHair instead.")]] = 9,
    EyeShadow = 10,
    EyeLiner = 11,
    EyeLash = 12,
    Blusher = 13,
    Nose = 14,
    Mouth = 15,
    Lips = 16,
    Hair = 17,
    ClothesGlasses = 18,
    ClothesTop = 19,
    ClothesBottom = 20,
    ClothesShoes = 21,
    ClothesDress = 22,
    Background [[deprecated("Background is deprecated, please use Room[XXXX] instead.")]] = 23,
    RoomWallpaper = 24,
    RoomFloor = 25,
    RoomBottom = 26,
    RoomTopLeft = 27,
    RoomTopRight = 28,
    RoomMiddleLeft = 29,
    RoomMiddleRight = 30,
    Point = 31,
    Freckles = 32,
    FaceHair = 33,
    DoubleEyelid = 34,
    NailArt = 35,
    ClothesSocks = 36,
    ClothesGlove = 37,
    AccessoryBracelet = 38,
    AccessoryNecklace = 39,
    AccessoryEarring = 40,
    AccessoryRing = 41,
    AccessoryHeadwear = 42,
    AccessoryPiercing = 43,
    BoothBackground [[deprecated("BoothBackground is deprecated, please use contents keywords instead.")]] = 44,
    LUT [[deprecated("LUT is deprecated, please use contents keywords instead.")]] = 45,
    AccessoryMask = 46,
    FacePainting = 47,
    AccessoryBag = 48,
    AccessoryWing = 49,
    ClothesCape = 50,
    ClothesExtra = 51,
    MannequinFace = 52,
    WrinkleForehead = 53,
    WrinkleEye = 54,
    WrinkleMouth = 55,
    DoubleEyelidBottom = 56,
    WrinkleMongo = 57,
    AccessoryTail = 58,
    AccessoryEffect = 59,
    ClothesDeform = 60,
    HairExtensions = 61,
    MakeupSet = 62,
    FaceContouring = 63,
    BaseModel = 64,
    CreatorLens = 65,
};

// One more than the highest value, CreatorLens = 65. A new member needs this raised and its name
// appended at the matching position: too many names do not compile, while too few leave empty
// names at the end.
inline constexpr std::size_t kDovinaPropertyFlagCount = 66;

// The declared member names, by value; also the property names of the metadata document.
inline constexpr std::array<std::string_view, kDovinaPropertyFlagCount> kDovinaPropertyFlagNames = {
    "None", "Skin", "SkinTone", "SkinDetail", "Face", "Eye", "EyeLens", "Eyebrow", "Beard", "Mustache",
    "EyeShadow", "EyeLiner", "EyeLash", "Blusher", "Nose", "Mouth", "Lips", "Hair", "ClothesGlasses",
    "ClothesTop", "ClothesBottom", "ClothesShoes", "ClothesDress", "Background", "RoomWallpaper", "RoomFloor",
    "RoomBottom", "RoomTopLeft", "RoomTopRight", "RoomMiddleLeft", "RoomMiddleRight", "Point", "Freckles",
    "FaceHair", "DoubleEyelid", "NailArt", "ClothesSocks", "ClothesGlove", "AccessoryBracelet",
    "AccessoryNecklace", "AccessoryEarring", "AccessoryRing", "AccessoryHeadwear", "AccessoryPiercing",
    "BoothBackground", "LUT", "AccessoryMask", "FacePainting", "AccessoryBag", "AccessoryWing", "ClothesCape",
    "ClothesExtra", "MannequinFace", "WrinkleForehead", "WrinkleEye", "WrinkleMouth", "DoubleEyelidBottom",
    "WrinkleMongo", "AccessoryTail", "AccessoryEffect", "ClothesDeform", "HairExtensions", "MakeupSet",
    "FaceContouring", "BaseModel", "CreatorLens",
};

constexpr std::size_t ToIndex(DovinaPropertyFlag flag) { return static_cast<std::size_t>(flag); }
// The index is not checked. 70 gives a value no member has, and since the underlying type is eight
// bits wide, 256 wraps round to None.
constexpr DovinaPropertyFlag DovinaPropertyFlagAt(std::size_t index) {
    return static_cast<DovinaPropertyFlag>(index);
}
// Hair has value 17 and yields the entry at index 17, "Hair". A value of 66 or above yields an
// empty view instead of reading past the table.
constexpr std::string_view DovinaPropertyFlagName(DovinaPropertyFlag flag) {
    return ToIndex(flag) < kDovinaPropertyFlagCount ? kDovinaPropertyFlagNames[ToIndex(flag)] : std::string_view{};
}

} // namespace qv
