/*
 * Reads colours leniently, so bad JSON gives zeros and no error, and scales byte-range components
 * to fractions.
 */
#include "creator/RGBAColor.h"

namespace qv {
namespace {

float Read(const engine::Json& json, const char* key) {
    if (!json.is_object()) return 0.0f;
    const auto it = json.find(key);
    return it != json.end() && it->is_number() ? it->get<float>() : 0.0f;
}

} // namespace

RGBAColor::RGBAColor(const engine::Json& json)
    : R(Read(json, "R")), G(Read(json, "G")), B(Read(json, "B")), A(Read(json, "A")) {}

// 51 becomes 0.2; nothing is clamped, so 510 becomes 2.
RGBAColor RGBAColor::NormalizeFrom(const RGBAColor& color) {
    return RGBAColor(color.R / 255.0f, color.G / 255.0f, color.B / 255.0f, color.A / 255.0f);
}

} // namespace qv
