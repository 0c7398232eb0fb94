#pragma once
// A material: a shader and the values of its properties (floats, colours, vectors, textures with
// their scale and offset, matrices) and the keywords that choose its program variant.
// Textures are not owned. Values set for names the shader does not declare are kept and still
// reach a program uniform of that name.
#include "engine/Color.h"
#include "engine/Matrix4x4.h"
#include "engine/Vector2.h"
#include "engine/Vector4.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Shader;
class Texture;

class Material {
public:
    // A null shader draws nothing.
    explicit Material(Shader* shader);
    // Looks the shader up by name (logged when missing).
    explicit Material(std::string_view shaderName);
    Material(const Material& other) = default;
    Material& operator=(const Material& other) = default;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }

    Shader* GetShader() const { return shader_; }
    // Keeps the values and keywords.
    void SetShader(Shader* shader) { shader_ = shader; }
    int PassCount() const;
    // The shader's queue unless set (-1 goes back to the shader's).
    int RenderQueue() const;
    void SetRenderQueue(int queue) { renderQueue_ = queue; }

    // True when the shader declares the property.
    bool HasProperty(std::string_view name) const;

    void SetFloat(std::string_view name, float value);
    void SetInt(std::string_view name, int value) { SetFloat(name, static_cast<float>(value)); }
    void SetColor(std::string_view name, const Color& value);
    void SetVector(std::string_view name, const Vector4& value);
    void SetMatrix(std::string_view name, const Matrix4x4& value);
    void SetTexture(std::string_view name, Texture* texture);
    void SetTextureOffset(std::string_view name, const Vector2& offset);
    void SetTextureScale(std::string_view name, const Vector2& scale);

    // The material's value, else the shader's default, else zero (null texture).
    float GetFloat(std::string_view name) const;
    int GetInt(std::string_view name) const { return static_cast<int>(GetFloat(name)); }
    Color GetColor(std::string_view name) const;
    Vector4 GetVector(std::string_view name) const;
    Matrix4x4 GetMatrix(std::string_view name) const;
    Texture* GetTexture(std::string_view name) const;
    Vector2 GetTextureOffset(std::string_view name) const;
    Vector2 GetTextureScale(std::string_view name) const;
    // (scale x, scale y, offset x, offset y)
    Vector4 GetTextureST(std::string_view name) const;

    // "_Color" and "_MainTex".
    Color GetMainColor() const { return GetColor("_Color"); }
    void SetMainColor(const Color& c) { SetColor("_Color", c); }
    Texture* MainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(Texture* t) { SetTexture("_MainTex", t); }

    void EnableKeyword(std::string_view keyword);
    void DisableKeyword(std::string_view keyword);
    bool IsKeywordEnabled(std::string_view keyword) const;
    std::vector<std::string> ShaderKeywords() const { return {keywords_.begin(), keywords_.end()}; }
    void SetShaderKeywords(const std::vector<std::string>& keywords) { keywords_ = {keywords.begin(), keywords.end()}; }
    // The enabled keywords the shader uses, sorted: the program variant.
    std::string VariantKey() const;

    // A material resource: JSON {"shader", "name", "renderQueue", "floats": {name: value}, "colors" and
    // "vectors": {name: [x, y, z, w]}, "keywords": [...]}. Null when there is none; null (logged) without
    // a known shader or for values of the wrong kind.
    static std::shared_ptr<Material> Load(std::string_view resourcePath);

    // Copies the values (not the shader or keywords) of another material.
    void CopyPropertiesFrom(const Material& other);

    // For the device: what was set by name, in name order.
    const std::map<std::string, Vector4, std::less<>>& Vectors() const { return vectors_; }
    const std::map<std::string, Matrix4x4, std::less<>>& Matrices() const { return matrices_; }
    const std::map<std::string, Texture*, std::less<>>& Textures() const { return textures_; }
    bool FindVector(std::string_view name, Vector4& out) const;

private:
    Shader* shader_ = nullptr;
    std::string name_;
    int renderQueue_ = -1;
    // Floats are stored as x of a vector, colours as vectors.
    std::map<std::string, Vector4, std::less<>> vectors_;
    std::map<std::string, Matrix4x4, std::less<>> matrices_;
    std::map<std::string, Texture*, std::less<>> textures_;
    std::map<std::string, Vector4, std::less<>> textureST_;
    std::set<std::string, std::less<>> keywords_;
};

} // namespace engine
