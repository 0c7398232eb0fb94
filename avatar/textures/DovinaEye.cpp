/*
 * Builds an eye lens from a PNG and writes lens values back into a PNG chunk. Create takes the
 * private chunk from the image, checks all of its JSON into a local list, decodes the image and
 * then fills a copy of the default material. ToChunk goes from the public fields to reversed JSON
 * text. Both share the table in Fields, which Create searches by name and ToChunk walks by
 * position.
 */
#include "avatar/textures/DovinaEye.h"

#include "engine/JsonParse.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Texture.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>
#include <vector>

namespace qv {
namespace {

using Kind = DovinaEye::Kind;

// Colours are one level below the object: nothing deeper is read.
constexpr int kMaxDepth = 2;

// The match is exact and case-sensitive. Null marks a name the table lacks, and Create then
// refuses the chunk.
const DovinaEye::Field* FindField(std::string_view name) {
    for (const auto& field : DovinaEye::Fields()) {
        if (field.name == name) return &field;
    }
    return nullptr;
}

// Finiteness is tested after narrowing to float: 1e39 is finite as a double but infinite as a
// float, so it is refused.
std::optional<float> Number(const engine::Json& value) {
    if (!value.is_number()) return std::nullopt;
    const double d = value.get<double>();
    const auto f = static_cast<float>(d);
    if (!std::isfinite(f)) return std::nullopt;
    return f;
}

} // namespace

// ToChunk addresses this table by position: 0 to 11 are the leading floats, 12 to 21 the ten
// colours, 22 to 26 the mixed tail. Moving a row here without moving its value there would write
// that value under another name.
const std::array<DovinaEye::Field, 27>& DovinaEye::Fields() {
    static const std::array<Field, 27> fields = {{
        {"_UseLens", Kind::Float}, {"_Odd", Kind::Float}, {"_Multiply", Kind::Float}, {"_Overlay", Kind::Float},
        {"_Screen", Kind::Float}, {"_LensBlend", Kind::Float}, {"_LensDepth", Kind::Float}, {"_IrisSize", Kind::Float},
        {"_IrisEdge", Kind::Float}, {"_IrisShadow", Kind::Float}, {"_IrisShadowSize", Kind::Float}, {"_IrisShadowEdge", Kind::Float},
        {"_Color", Kind::Color}, {"_PupilColorR", Kind::Color}, {"_ShadowColorR", Kind::Color}, {"_EdgeColorR", Kind::Color},
        {"_IrisColorL", Kind::Color}, {"_PupilColorL", Kind::Color}, {"_ShadowColorL", Kind::Color}, {"_EdgeColorL", Kind::Color},
        {"_HighlightColorTop", Kind::Color}, {"_HighlightColorBtm", Kind::Color}, {"_HighlightColorBalance", Kind::Float},
        {"_RefletionPower", Kind::Float}, {"_RefletionColor", Kind::Color}, {"_ScleraColor", Kind::Color}, {"_Depth", Kind::Float},
    }};
    return fields;
}

std::shared_ptr<DovinaEye> DovinaEye::Create(std::span<const std::uint8_t> pngBytes, const engine::Material* defaultMaterial) {
    if (pngBytes.empty() || !defaultMaterial) return nullptr;
    try {
        auto data = APNGEncoder::Chunk::GetChunk(kChunkType, pngBytes);
        if (!data || data->size() > kMaxChunkBytes) return nullptr;
        std::reverse(data->begin(), data->end());
        const std::string text(data->begin(), data->end());
        // Tested before parsing, so that deeply nested text is turned away before the parser has
        // to follow it.
        if (engine::JsonTooDeep(text.begin(), text.end(), kMaxDepth)) return nullptr;
        const engine::Json document = engine::Json::parse(text);
        if (!document.is_object()) return nullptr;

        // Every member is checked before the material sees any of them.
        using Value = std::variant<float, engine::Color>;
        std::vector<std::pair<std::string, Value>> values;
        for (const auto& [name, value] : document.items()) {
            const Field* field = FindField(name);
            if (!field) {
                engine::Log::Warning("An eye chunk with the unknown member '" + name.substr(0, 64) + "' was refused");
                return nullptr;
            }
            if (field->kind == Kind::Float) {
                auto number = Number(value);
                if (!number) return nullptr;
                values.emplace_back(name, *number);
                continue;
            }
            if (!value.is_object()) return nullptr;
            // A channel left out stays 0, alpha included: {"r": 1} becomes (1, 0, 0, 0). An
            // unknown channel or a value that is no number refuses the chunk.
            float channels[4] = {0, 0, 0, 0};
            for (const auto& [channel, part] : value.items()) {
                static constexpr std::string_view kChannels[4] = {"r", "g", "b", "a"};
                const auto* it = std::find(std::begin(kChannels), std::end(kChannels), channel);
                auto number = Number(part);
                if (it == std::end(kChannels) || !number) return nullptr;
                channels[it - std::begin(kChannels)] = *number;
            }
            values.emplace_back(name, engine::Color(channels[0], channels[1], channels[2], channels[3]));
        }

        auto texture = std::make_unique<engine::Texture2D>(2, 2);
        if (!texture->LoadImage(pngBytes, true)) return nullptr;
        auto eye = std::make_shared<DovinaEye>();
        // Working on a copy leaves the default material as it was; properties the chunk omits keep
        // the default's values.
        eye->material = std::make_unique<engine::Material>(*defaultMaterial);
        for (const auto& [name, value] : values) {
            if (const float* f = std::get_if<float>(&value)) eye->material->SetFloat(name, *f);
            else eye->material->SetColor(name, std::get<engine::Color>(value));
        }
        // The material gets a plain pointer. Moving the unique_ptr on the next line leaves the
        // texture at the same address, so the pointer stays valid.
        eye->material->SetMainTexture(texture.get());
        eye->texture = std::move(texture);
        return eye;
    } catch (const std::exception&) {
        // Malformed JSON makes the parser throw, which ends here as a refusal like the others.
        return nullptr;
    }
}

APNGEncoder::Chunk DovinaEye::ToChunk() const {
    const float floats[] = {_UseLens, _Odd, _Multiply, _Overlay, _Screen, _LensBlend, _LensDepth, _IrisSize,
                            _IrisEdge, _IrisShadow, _IrisShadowSize, _IrisShadowEdge};
    const engine::Color colors[] = {_Color, _PupilColorR, _ShadowColorR, _EdgeColorR, _IrisColorL,
                                    _PupilColorL, _ShadowColorL, _EdgeColorL, _HighlightColorTop, _HighlightColorBtm};
    auto color = [](const engine::Color& c) { return engine::Json{{"r", c.r}, {"g", c.g}, {"b", c.b}, {"a", c.a}}; };
    const auto& fields = Fields();
    engine::Json json = engine::Json::object();
    // f runs on through all the groups: 12 after the floats, 22 after the colours, 27 at the end.
    std::size_t f = 0;
    for (; f < 12; ++f) json[std::string(fields[f].name)] = floats[f];
    for (std::size_t c = 0; c < 10; ++c, ++f) json[std::string(fields[f].name)] = color(colors[c]);
    json[std::string(fields[f++].name)] = _HighlightColorBalance;
    json[std::string(fields[f++].name)] = _RefletionPower;
    json[std::string(fields[f++].name)] = color(_RefletionColor);
    json[std::string(fields[f++].name)] = color(_ScleraColor);
    json[std::string(fields[f++].name)] = _Depth;
    const std::string text = json.dump();
    std::vector<std::uint8_t> bytes(text.rbegin(), text.rend());
    return APNGEncoder::Chunk::Make(kChunkType, std::move(bytes));
}

DovinaEye::~DovinaEye() { Dispose(); }

// The material goes first because it points at the texture. A second call finds both null, so the
// destructor may follow an explicit Dispose.
void DovinaEye::Dispose() {
    material.reset();
    texture.reset();
}

} // namespace qv
