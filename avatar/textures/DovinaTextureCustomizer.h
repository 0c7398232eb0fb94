#pragma once
// An avatar's mixed skin texture: a render texture cleared to the skin colour and composed from
// the default skin textures and seventeen makeup and skin-detail layers, each drawn through the UV
// mesh of its region, tinted, optionally placed inside its region and combined by one of seventeen
// blend modes on the GPU (DovinaTextureMixerShader). It also draws the body mask, a single-channel
// texture where triangles hidden under worn items are black. Main thread only, where rendering
// commands may be issued.
#include "avatar/textures/IDovinaTextureCustomizer.h"
#include "avatarclient/requests/DovinaAssetDependencyItem.h"
#include "avatarclient/metadata/DovinaPropertyFlag.h"
#include "avatarclient/metadata/DovinaPropertyFlagMap.h"
#include "avatarclient/requests/DovinaTextureQuality.h"
#include "engine/Color.h"
#include "engine/Rect.h"
#include "engine/Ref.h"
#include "engine/Vector2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Material;
class Mesh;
class RenderTexture;
class Texture;
enum class RenderTextureFormat;
}

namespace qv {

class DovinaMetadata;

class DovinaTextureCustomizer final : public IDovinaTextureCustomizer {
public:
    enum class BlendModes : std::int32_t {
        None = 0, Add = 1, Darken = 2, Multiply = 3, ColorBurn = 4, LinearBurn = 5, Screen = 6, ColorDodge = 7,
        LinearDodge = 8, Overlay = 9, SoftLight = 10, HardLight = 11, VividLight = 12, LinearLight = 13,
        PinLight = 14, Difference = 15, Exclusion = 16,
    };
    static constexpr int kBlendModeCount = 17;

    // What the avatar context hands over. The metadata, the body material and the region meshes
    // outlive the customizer (the context's and the initializer's); the body material receives the mixed texture (and "_MaskTex") and lends its
    // "_SkinTex" and "_DetailTex"; region meshes come with the base model (null: the skin quad).
    struct Setup {
        DovinaMetadata* metadata = nullptr;
        engine::Material* bodyMaterial = nullptr;
        const engine::Mesh* eyebrowMesh = nullptr;
        const engine::Mesh* lipsMesh = nullptr;
        const engine::Mesh* eyeMakeupMesh = nullptr;
        std::int32_t textureQuality = static_cast<std::int32_t>(DovinaTextureQuality::Best);
        bool useBodyMask = false;
        std::string mixerShaderName;  // empty: DovinaTextureMixerShader::NAME
    };

    struct TextureDescription {
        int size = 2048;
        engine::RenderTextureFormat format;
    };
    // The mixed texture's size and format for a texture quality; canFilter565 says whether the device
    // samples 16-bit 5-6-5 render textures with linear filtering.
    static TextureDescription MixedTextureDescription(std::int32_t quality, bool canFilter565);
    static int BodyMaskSize(std::int32_t quality);
    static const engine::Rect FillRect;

    explicit DovinaTextureCustomizer(Setup setup);
    ~DovinaTextureCustomizer() override;
    DovinaTextureCustomizer(const DovinaTextureCustomizer&) = delete;
    DovinaTextureCustomizer& operator=(const DovinaTextureCustomizer&) = delete;

    void SetDirty() override { isDirty = true; }
    bool IsDirty() const override { return isDirty; }
    void UpdateTextureIfDirty() override;
    void UpdateTexture();

    // One property layer: nothing without a source texture.
    void DrawMeshNow(DovinaPropertyFlag flag, engine::Texture* defaultTexture, const engine::Mesh* mesh, BlendModes defaultMode,
                     float alpha);
    // One texture over the mix; nothing without texture or mesh, or when alpha is not above 0.
    void DrawMeshNow(engine::Texture* texture, const engine::Color& color, const engine::Mesh* mesh, BlendModes mode, float alpha);
    // The layer's source (see the dependency table); rect, colour and mode may be replaced.
    engine::Texture* GetTexture(DovinaPropertyFlag flag, engine::Texture* defaultTexture, engine::Rect& rect, engine::Color& color,
                                BlendModes& mode);

    // Hidden flags per body vertex, triangle lists per submesh, first UV set. Triangles with a
    // corner outside the flags or the UVs are left out.
    void UpdateBodyMaskTexture(const std::vector<bool>& hidden, const std::vector<std::vector<std::uint32_t>>& triangles,
                               const std::vector<engine::Vector2>& uvs);
    void UpdateBodyMaskTexture() {}

    void ReleaseDependencies() override;
    void Dispose() override;

    engine::RenderTexture* MixedTexture() const { return mixedTexture_.get(); }
    engine::RenderTexture* BodyMaskTexture() const { return bodyMask_.get(); }
    engine::Material* Material() const { return material_.get(); }
    const engine::Mesh* SkinMesh() const { return skinMesh_.get(); }
    const engine::Mesh* EyebrowMesh() const { return eyebrowMesh_; }
    const engine::Mesh* LipsMesh() const { return lipsMesh_; }
    const engine::Mesh* EyeMakeupMesh() const { return eyeMakeupMesh_; }
    // Vertices the shared mask mesh held after the last body-mask draw.
    static std::size_t SharedMaskVertexCount();
    // The quad covering the whole texture: positions -1 to 1, texture coordinates 0 to 1.
    static std::shared_ptr<engine::Mesh> MakeSkinQuad();

private:
    void PlaceRect(const engine::Rect& rect);

    bool isDirty = true;
    DovinaMetadata* metadata_ = nullptr;
    engine::Material* bodyMaterial_ = nullptr;
    std::unique_ptr<engine::Material> material_;
    std::shared_ptr<engine::Mesh> skinMesh_;
    const engine::Mesh* eyebrowMesh_ = nullptr;
    const engine::Mesh* lipsMesh_ = nullptr;
    const engine::Mesh* eyeMakeupMesh_ = nullptr;
    std::unique_ptr<engine::RenderTexture> mixedTexture_;
    std::unique_ptr<engine::RenderTexture> bodyMask_;
    DovinaPropertyFlagMap<DovinaAssetDependencyItem> dependencies;
};

} // namespace qv
