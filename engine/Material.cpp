/*
 * Keeps per-name values for a shader in maps and reads them back with fallbacks. Floats, colours
 * and vectors share one map, so the last setter for a name wins whichever kind it was; FindVector
 * serves all three getters and also asks the shader for its default. Matrices, textures and
 * scale-offset pairs have maps of their own with fixed fallbacks. Load builds a material from JSON
 * through the same public setters.
 */
#include "engine/Material.h"

#include "engine/Json.h"
#include "engine/Log.h"
#include "engine/Resources.h"

#include <stdexcept>
#include "engine/Shader.h"

namespace engine {

Material::Material(Shader* shader) : shader_(shader) {}

Material::Material(std::string_view shaderName) : shader_(Shader::Find(shaderName)) {
    if (!shader_) Log::Error("Material: no shader named '" + std::string(shaderName) + "'");
}

int Material::PassCount() const { return shader_ ? shader_->PassCount() : 0; }

int Material::RenderQueue() const {
    // Any negative queue counts as unset; without a shader the answer is then 2000.
    if (renderQueue_ >= 0) return renderQueue_;
    return shader_ ? shader_->RenderQueue() : 2000;
}

bool Material::HasProperty(std::string_view name) const { return shader_ && shader_->FindProperty(name); }

// Writes build a std::string because operator[] needs the key type; reads search by string_view
// directly, which the std::less<> comparator allows. SetFloat replaces the whole vector: 0.5 over
// (1, 2, 3, 4) leaves (0.5, 0, 0, 0).
void Material::SetFloat(std::string_view name, float value) { vectors_[std::string(name)] = {value, 0.0f, 0.0f, 0.0f}; }
void Material::SetColor(std::string_view name, const Color& value) { vectors_[std::string(name)] = value.ToVector4(); }
void Material::SetVector(std::string_view name, const Vector4& value) { vectors_[std::string(name)] = value; }
void Material::SetMatrix(std::string_view name, const Matrix4x4& value) { matrices_[std::string(name)] = value; }
void Material::SetTexture(std::string_view name, Texture* texture) { textures_[std::string(name)] = texture; }

void Material::SetTextureOffset(std::string_view name, const Vector2& offset) {
    // Offset and scale share one entry, so the current pair is read first: an offset of (0.5, 0)
    // on a scale of (2, 2) stores (2, 2, 0.5, 0).
    Vector4 st = GetTextureST(name);
    textureST_[std::string(name)] = {st.x, st.y, offset.x, offset.y};
}

void Material::SetTextureScale(std::string_view name, const Vector2& scale) {
    Vector4 st = GetTextureST(name);
    textureST_[std::string(name)] = {scale.x, scale.y, st.z, st.w};
}

// Leaves out untouched when it returns false; the getters rely on this by passing in a zeroed
// vector.
bool Material::FindVector(std::string_view name, Vector4& out) const {
    if (auto it = vectors_.find(name); it != vectors_.end()) {
        out = it->second;
        return true;
    }
    if (shader_) {
        // Texture and matrix properties are left out, so their names are not answered with a
        // vector default.
        if (const ShaderProperty* p = shader_->FindProperty(name); p && p->type != ShaderPropertyType::Texture &&
                                                                   p->type != ShaderPropertyType::Matrix) {
            out = p->defaultValue;
            return true;
        }
    }
    return false;
}

float Material::GetFloat(std::string_view name) const {
    Vector4 v{};
    FindVector(name, v);
    return v.x;
}

Color Material::GetColor(std::string_view name) const {
    Vector4 v{};
    FindVector(name, v);
    return Color(v);
}

Vector4 Material::GetVector(std::string_view name) const {
    Vector4 v{};
    FindVector(name, v);
    return v;
}

Matrix4x4 Material::GetMatrix(std::string_view name) const {
    if (auto it = matrices_.find(name); it != matrices_.end()) return it->second;
    // Unset matrices read as identity without asking the shader.
    return Matrix4x4::Identity();
}

Texture* Material::GetTexture(std::string_view name) const {
    if (auto it = textures_.find(name); it != textures_.end()) return it->second;
    return nullptr;
}

Vector4 Material::GetTextureST(std::string_view name) const {
    if (auto it = textureST_.find(name); it != textureST_.end()) return it->second;
    // Scale 1 and offset 0 leave texture coordinates as they are.
    return {1.0f, 1.0f, 0.0f, 0.0f};
}

Vector2 Material::GetTextureOffset(std::string_view name) const {
    Vector4 st = GetTextureST(name);
    return {st.z, st.w};
}

Vector2 Material::GetTextureScale(std::string_view name) const {
    Vector4 st = GetTextureST(name);
    return {st.x, st.y};
}

void Material::EnableKeyword(std::string_view keyword) { keywords_.insert(std::string(keyword)); }

void Material::DisableKeyword(std::string_view keyword) {
    // Erasing by iterator avoids building a std::string for the key; a keyword that is not enabled
    // is ignored.
    if (auto it = keywords_.find(keyword); it != keywords_.end()) keywords_.erase(it);
}

bool Material::IsKeywordEnabled(std::string_view keyword) const { return keywords_.find(keyword) != keywords_.end(); }

std::string Material::VariantKey() const {
    if (!shader_) return {};
    // The set hands its keywords over sorted and without duplicates, so the order of enabling does
    // not matter.
    return shader_->VariantKeyOf({keywords_.begin(), keywords_.end()});
}

// Replaces the maps whole: a value only this material had is gone afterwards. The render queue and
// name stay as they were.
void Material::CopyPropertiesFrom(const Material& other) {
    vectors_ = other.vectors_;
    matrices_ = other.matrices_;
    textures_ = other.textures_;
    textureST_ = other.textureST_;
}

namespace {

std::shared_ptr<Material> MaterialFromJson(const Json& json) {
    if (!json.is_object()) {
        Log::Error("A material description is not a JSON object");
        return nullptr;
    }
    const std::string shaderName = json.value("shader", std::string());
    Shader* shader = Shader::Find(shaderName);
    if (!shader) {
        Log::Error("Material description names the unknown shader \"" + shaderName + "\"");
        return nullptr;
    }
    auto material = std::make_shared<Material>(shader);
    material->SetName(json.value("name", std::string()));
    // The typed get calls and four throw on a value of the wrong kind; one such value gives up the
    // whole material, not just that entry.
    try {
        if (auto it = json.find("renderQueue"); it != json.end()) material->SetRenderQueue(it->get<int>());
        auto four = [](const Json& v) {
            if (!v.is_array() || v.size() != 4) throw std::invalid_argument("four numbers expected");
            return Vector4{v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v[3].get<float>()};
        };
        if (auto it = json.find("floats"); it != json.end() && it->is_object()) {
            for (auto f = it->begin(); f != it->end(); ++f) material->SetFloat(f.key(), f.value().get<float>());
        }
        if (auto it = json.find("colors"); it != json.end() && it->is_object()) {
            for (auto c = it->begin(); c != it->end(); ++c) {
                const Vector4 v = four(c.value());
                material->SetColor(c.key(), {v.x, v.y, v.z, v.w});
            }
        }
        // Applied after the colours into the same map, so a name given in both sections ends with
        // the value from here.
        if (auto it = json.find("vectors"); it != json.end() && it->is_object()) {
            for (auto v = it->begin(); v != it->end(); ++v) material->SetVector(v.key(), four(v.value()));
        }
        if (auto it = json.find("keywords"); it != json.end() && it->is_array()) {
            for (const Json& keyword : *it) material->EnableKeyword(keyword.get<std::string>());
        }
    } catch (const std::exception& e) {
        Log::Error("Material description \"" + material->Name() + "\": " + e.what());
        return nullptr;
    }
    return material;
}

} // namespace

std::shared_ptr<Material> Material::Load(std::string_view resourcePath) {
    if (!Resources::Exists(resourcePath)) return nullptr;
    auto json = Resources::LoadJson(resourcePath);
    return json ? MaterialFromJson(*json) : nullptr;
}

} // namespace engine
