#pragma once
// Kinds of content-file resources and nodes: one bit each, combined into load flag sets.
#include <cstdint>
#include <string>
#include <string_view>
#include <optional>

namespace qv {

enum class QCFResourceType : std::uint32_t {
    NONE = 0x00000000,
    OBJECT = 0x00000001,
    ROOT = 0x00000002,
    NODE = 0x00000004,
    INDEX = 0x00000008,
    SCRIPT = 0x00000010,
    MESH = 0x00000020,
    SKINNEDMESH = 0x00000040,
    TRANSFORM = 0x00000080,
    ANIMATOR = 0x00000100,
    AVATARREFERENCE = 0x00000200,
    ANIMATION = 0x00000400,
    MATERIAL = 0x00000800,
    MATERIALPOINTER = 0x00001000,
    TRANSFORMPOINTER = 0x00002000,
    TEXTURE = 0x00004000,
    LIGHT = 0x00008000,
    LIGHTPROBES = 0x00010000,
    INTERNALBUNDLE = 0x00020000,
    CAMERA = 0x00040000,
    COLLIDER = 0x00080000,
    AUDIO = 0x00100000,
    WEIGHTS = 0x00200000,
    PRIMITIVE = 0x00400000,
    COLLECTION = 0x00800000,
    POINTERCOLLECTION = 0x01000000,
    CLASS = 0x02000000,
    GRADIENT = 0x04000000,
    ANIMATIONCLIP = 0x08000000,
    ANIMATIONCLIPREFERENCE = 0x10000000,
    ANIMATIONLOADER = 0x20000000,
    GRIDCLUSTER = 0x40000000,

    READMETADATA = 0x03C00013,
    READTEXTURES = 0x000048E3,
    ALL = 0x7FFFFFFF,
};

constexpr std::uint32_t ToBits(QCFResourceType t) { return static_cast<std::uint32_t>(t); }
constexpr QCFResourceType operator|(QCFResourceType a, QCFResourceType b) {
    return static_cast<QCFResourceType>(ToBits(a) | ToBits(b));
}
constexpr QCFResourceType operator&(QCFResourceType a, QCFResourceType b) {
    return static_cast<QCFResourceType>(ToBits(a) & ToBits(b));
}
constexpr QCFResourceType operator~(QCFResourceType a) { return static_cast<QCFResourceType>(~ToBits(a)); }
constexpr QCFResourceType& operator|=(QCFResourceType& a, QCFResourceType b) { return a = a | b; }
// True when the two values share at least one bit.
constexpr bool HasAnyFlag(QCFResourceType a, QCFResourceType b) { return (ToBits(a) & ToBits(b)) != 0; }

// Name of a single kind or named set ("MESH", "ALL"); the number in hex for anything else.
std::string ToString(QCFResourceType t);
// Accepts a kind or set name, or a decimal or 0x-prefixed number.
std::optional<QCFResourceType> ParseQCFResourceType(std::string_view text);

} // namespace qv
