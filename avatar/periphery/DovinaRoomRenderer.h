#pragma once
// Draws an avatar's room behind it: the wallpaper, the floor and four wall items its metadata names,
// composed by the room shader into a square image that is laid into the camera's picture before
// the scene is drawn (and can sit on a mesh of the object). It follows the metadata and can fit
// itself and the avatar to a camera. Main thread only.
#include "avatar/context/IDovinaMetadataContext.h"
#include "avatarclient/metadata/DovinaPropertyFlag.h"
#include "avatarclient/helpers/DovinaSystemGrade.h"
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Rect.h"
#include "engine/Ref.h"
#include "engine/Vector2.h"
#include "engine/Vector3.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Camera;
class Material;
class Mesh;
class RenderTexture;
class Texture;
class Texture2D;
class Transform;
} // namespace engine

namespace qv {

class DovinaRoomRenderer : public engine::Component {
public:
    class RoomShaderProperty {
    public:
        RoomShaderProperty(std::string name, engine::Vector2 center, engine::Vector2 scale, engine::Vector2 animationOffset);

        std::string textureProperty;
        std::string alphaProperty;
        engine::Vector2 offset;
        engine::Vector2 scale;
        float alpha = 0.0f;
        engine::Ref<engine::Texture> texture;
        engine::Vector2 animationOffset;
        engine::Rect bounds{0.0f, 0.0f, 1.0f, 1.0f};

        // Texture scale and offset from the item's place, its bounds and how far it has come in.
        engine::Vector2 TextureScale() const;
        engine::Vector2 TextureOffset(float progress) const;
        void Update(engine::Material& material, float progress) const;
    };

    static engine::Mesh& Quad();
    static int RoomImageSideFor(DovinaSystemGrade gpuGrade);
    // Bounds "x_y_width_height"; none unless four numbers.
    static std::optional<engine::Rect> ParseBounds(const std::string& text);

    engine::Ref<IDovinaMetadataContext> context;

    const engine::Color& Color() const { return color_; }
    void SetColor(const engine::Color& value);
    float Fill() const { return fill_; }
    void SetFill(float value);
    float PlaceHolderFill() const { return placeHolderFill_; }
    void SetPlaceHolderFill(float value);
    // The renderer owns the texture from then on.
    void SetPlaceholder(std::unique_ptr<engine::Texture> texture);
    void ClearPlaceholder();
    engine::Texture* Placeholder() const { return placeholder_.get(); }

    void SetTexture(DovinaPropertyFlag flag);
    void InitializeRoomItem(DovinaPropertyFlag flag, RoomShaderProperty& property);
    void UpdateCommandBuffer();
    void ReleaseCommandBuffer();
    void FitToCamera(engine::Camera* targetCamera);
    void FitToCamera(engine::Camera* targetCamera, float backgroundPadding, float backgroundScale, float backgroundOffset);
    static void UpdateCharacter(engine::Transform& characterTransform, const engine::Camera& targetCamera, float backgroundScale,
                                const engine::Vector3& backgroundPoint);

    // Redraws the room image when it is marked dirty.
    void DrawRoomImage();
    bool IsDirty() const { return _isDirty; }
    engine::RenderTexture* RoomRenderTexture() const { return _roomRenderTexture.get(); }
    engine::Material* RoomMaterial() const { return material_.get(); }
    const RoomShaderProperty* Item(DovinaPropertyFlag flag) const;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    struct Watch {
        DovinaPropertyFlag flag;
        std::string last;
    };
    std::string WatchText(DovinaPropertyFlag flag) const;
    // The room image into the camera's target, in place of the camera's clear.
    void BlitInto(engine::Camera& camera);
    bool PlaceholderShowing() const { return placeHolderFill_ > 0.0f && placeholder_; }

    std::unique_ptr<engine::Material> material_;
    engine::Ref<engine::Camera> camera_;
    int preRender_ = 0;
    int postRender_ = 0;
    int savedClearFlags_ = -1;
    std::unique_ptr<engine::RenderTexture> _roomRenderTexture;
    std::vector<std::pair<DovinaPropertyFlag, RoomShaderProperty>> items_;
    std::unique_ptr<engine::Texture> placeholder_;
    engine::Color color_ = engine::Color::White();
    float fill_ = 1.0f;
    float placeHolderFill_ = 0.0f;
    bool _isDirty = false;
    bool started_ = false;
    std::vector<Watch> watches_;
};

} // namespace qv
