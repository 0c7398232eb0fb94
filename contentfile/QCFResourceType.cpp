/*
 * Converts resource flag values to text and back through one table of names. Values without a name
 * travel as numbers, and the hex form ToString writes is one ParseQCFResourceType reads back to
 * the same bits.
 */
#include "contentfile/QCFResourceType.h"

#include <array>
#include <charconv>
#include <cstdio>
#include <utility>

namespace qv {
namespace {

constexpr std::array<std::pair<std::string_view, QCFResourceType>, 35> kNames{{
    {"NONE", QCFResourceType::NONE},
    {"OBJECT", QCFResourceType::OBJECT},
    {"ROOT", QCFResourceType::ROOT},
    {"NODE", QCFResourceType::NODE},
    {"INDEX", QCFResourceType::INDEX},
    {"SCRIPT", QCFResourceType::SCRIPT},
    {"MESH", QCFResourceType::MESH},
    {"SKINNEDMESH", QCFResourceType::SKINNEDMESH},
    {"TRANSFORM", QCFResourceType::TRANSFORM},
    {"ANIMATOR", QCFResourceType::ANIMATOR},
    {"AVATARREFERENCE", QCFResourceType::AVATARREFERENCE},
    {"ANIMATION", QCFResourceType::ANIMATION},
    {"MATERIAL", QCFResourceType::MATERIAL},
    {"MATERIALPOINTER", QCFResourceType::MATERIALPOINTER},
    {"TRANSFORMPOINTER", QCFResourceType::TRANSFORMPOINTER},
    {"TEXTURE", QCFResourceType::TEXTURE},
    {"LIGHT", QCFResourceType::LIGHT},
    {"LIGHTPROBES", QCFResourceType::LIGHTPROBES},
    {"INTERNALBUNDLE", QCFResourceType::INTERNALBUNDLE},
    {"CAMERA", QCFResourceType::CAMERA},
    {"COLLIDER", QCFResourceType::COLLIDER},
    {"AUDIO", QCFResourceType::AUDIO},
    {"WEIGHTS", QCFResourceType::WEIGHTS},
    {"PRIMITIVE", QCFResourceType::PRIMITIVE},
    {"COLLECTION", QCFResourceType::COLLECTION},
    {"POINTERCOLLECTION", QCFResourceType::POINTERCOLLECTION},
    {"CLASS", QCFResourceType::CLASS},
    {"GRADIENT", QCFResourceType::GRADIENT},
    {"ANIMATIONCLIP", QCFResourceType::ANIMATIONCLIP},
    {"ANIMATIONCLIPREFERENCE", QCFResourceType::ANIMATIONCLIPREFERENCE},
    {"ANIMATIONLOADER", QCFResourceType::ANIMATIONLOADER},
    {"GRIDCLUSTER", QCFResourceType::GRIDCLUSTER},
    {"READMETADATA", QCFResourceType::READMETADATA},
    {"READTEXTURES", QCFResourceType::READTEXTURES},
    {"ALL", QCFResourceType::ALL},
}};

} // namespace

std::string ToString(QCFResourceType t) {
    // The whole value must match, so a combination is not split into names: MESH | TEXTURE is
    // 0x00004020 and comes out as that number.
    for (const auto& [name, value] : kNames) {
        if (value == t) return std::string(name);
    }
    // Ten characters and the terminator fit.
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", static_cast<unsigned>(ToBits(t)));
    return buf;
}

std::optional<QCFResourceType> ParseQCFResourceType(std::string_view text) {
    for (const auto& [name, value] : kNames) {
        if (name == text) return value;
    }
    int base = 10;
    // from_chars takes no 0x prefix, so it is cut off here. A bare "0x" is too short for this
    // branch and fails below at the x.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    std::uint32_t bits = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), bits, base);
    // The number must use up the whole text: "12abc" stops at the a and is refused, as are empty
    // text and 4294967296, which overflows 32 bits.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return static_cast<QCFResourceType>(bits);
}

} // namespace qv
