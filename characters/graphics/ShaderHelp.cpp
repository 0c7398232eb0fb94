/*
 * Maps each character part to a shader name through three tables, one for each use, and then asks
 * the engine for the shader of that name. The tables and the shared textures are built on first
 * use and never change afterwards. A name missing from a table is replaced by that table's default
 * before the lookup.
 */
#include "characters/graphics/ShaderHelp.h"

#include "engine/Log.h"
#include "engine/Resources.h"

namespace qv {
namespace {

using Table = std::map<CharacterParts, std::string>;

// Gives every part the general name first and then overwrites the special ones, so the order
// matters. The loop walks the integer values from Avatar to Voice and relies on the parts lying
// between those two.
Table MakeTable(const std::string& head, const std::string& simple, const std::string& other) {
    Table table;
    for (int p = static_cast<int>(CharacterParts::Avatar); p <= static_cast<int>(CharacterParts::Voice); ++p) {
        table[static_cast<CharacterParts>(p)] = other;
    }
    table[CharacterParts::Head] = head;
    for (CharacterParts p : {CharacterParts::Hair, CharacterParts::Facialhair, CharacterParts::Eyes}) table[p] = simple;
    return table;
}

} // namespace

const Table& ShaderHelp::creatorShaders() {
    static const Table table = MakeTable("Quorvane/QuorvaneMobile-SoftLightRampBlendExtended-CG",
                                         "Quorvane/QuorvaneMobile-SoftLightRampBlendSimple-CG", kCreatorDefault);
    return table;
}

const Table& ShaderHelp::bakeShaders() {
    static const Table table = MakeTable("Quorvane/QuorvaneMobile-SoftLightRampBlendExtended-Bake-CG",
                                         "Quorvane/QuorvaneMobile-SoftLightRampBlendSimple-Bake-CG", kBakeDefault);
    return table;
}

const Table& ShaderHelp::manuscriptShaders() {
    static const Table table = MakeTable(kFilmDefault, kFilmDefault, kFilmDefault);
    return table;
}

const std::map<TextureResources, TextureResource>& ShaderHelp::textureResources() {
    // The lambda runs once, on the first call. A texture that fails to load then is not tried
    // again and stays absent for the rest of the run.
    static const std::map<TextureResources, TextureResource> resources = [] {
        std::map<TextureResources, TextureResource> loaded;
        if (auto bytes = engine::Resources::LoadBytes("Textures/LightrampTexture")) {
            auto texture = std::make_shared<engine::Texture2D>(1, 1);
            // The entry is created only after the image decodes, so a failed load leaves no entry
            // with an empty resource.
            if (texture->LoadImage(*bytes)) loaded[TextureResources::LightRamp].resource = std::move(texture);
        }
        // The engine has no cube maps: the irradiance map stays out of the table.
        return loaded;
    }();
    return resources;
}

// Uses find because the table is const and an unknown part must not add an entry.
std::string ShaderHelp::PartShaderName(const Table& table, CharacterParts part, const std::string& fallback) {
    const auto it = table.find(part);
    return it == table.end() ? fallback : it->second;
}

engine::Shader* ShaderHelp::GetPartCreatorShader(CharacterParts part) {
    return engine::Shader::Find(PartShaderName(creatorShaders(), part, kCreatorDefault));
}

engine::Shader* ShaderHelp::GetPartBakeShader(CharacterParts part) {
    return engine::Shader::Find(PartShaderName(bakeShaders(), part, kBakeDefault));
}

engine::Shader* ShaderHelp::GetPartManuscriptShader(CharacterParts part) {
    return engine::Shader::Find(PartShaderName(manuscriptShaders(), part, kFilmDefault));
}

} // namespace qv
