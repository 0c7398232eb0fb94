#pragma once
// Shows the edition's watermark on the camera of the renderer that is currently shown or
// recorded, so the mark is part of every recorded frame. Lives on "WaterMarkContainer"; its
// first child is the watermark (with the canvas), whose first child is the image.
//
// The canvas is drawn into a picture of the renderer's output size whenever something about it
// changes, and that picture is blended over the renderer's finished frame after each pass.
#include "render/PreviewRenderer.h"
#include "render/RenderEvent.h"

#include "engine/Canvas.h"
#include "engine/Component.h"
#include "engine/ImageWidget.h"
#include "engine/Ref.h"

#include <memory>
#include <string>

namespace engine {
class Material;
class Object;
class Scene;
class Texture2D;
} // namespace engine

namespace qv {

class Watermark : public engine::Component {
public:
    static constexpr const char* OBJECT_NAME = "WaterMarkContainer";
    // The edition table: the first word is looked for in the lower-cased application name, the
    // second in the lower-cased bundle identifier.
    static constexpr const char* FIRST_EDITION_WORD = "kids";
    static constexpr const char* SECOND_EDITION_WORD = "school";
    static constexpr const char* FIRST_EDITION_SPRITE = "Textures/WatermarkKids";
    static constexpr const char* SECOND_EDITION_SPRITE = "Textures/WatermarkSchool";
    static constexpr const char* DEFAULT_SPRITE = "Textures/Watermark";
    static constexpr float LANDSCAPE_SIDE = 100.0f;
    static constexpr float PORTRAIT_SIDE = 72.0f;

    // Margin of the mark from the bottom-right corner, in pixels.
    static constexpr float MARGIN = 16.0f;
    // The short side of the picture the sides and the margin are given for.
    static constexpr float REFERENCE_SHORT_SIDE = 720.0f;

    Watermark();
    ~Watermark() override;

    // The scene's "WaterMarkContainer": the watermark object with its canvas and the image in
    // the bottom-right corner, and this component on the container.
    static Watermark* CreateIn(engine::Scene& scene);

    // The sprite's resource path for an application name and bundle identifier.
    static std::string SpriteFor(const std::string& appName, const std::string& bundleIdentifier);

    void Start() override;
    void OnDestroy() override;

    void SetRenderer(PreviewRenderer* renderer);
    // Stored for the page; the drawing does not use them.
    void UpdateWaterMarkSettings(float x, float y, float size);
    void RefreshWatermarkSettings();
    void SetActive(bool active);
    bool IsActive() const;

    PreviewRenderer* ActiveRenderer() const { return activeRenderer.Get(); }
    engine::ImageWidget* Image() const { return uiImage.Get(); }
    float X() const { return x; }
    float Y() const { return y; }
    float Size() const { return size; }

private:
    void Unhook();
    // Sizes and places the image for a picture of that size.
    void FitImage(int width, int height);
    // Blends the watermark over the active renderer's finished frame.
    void DrawOverFrame();

    float x = 0.0f;
    float y = 0.0f;
    float size = 1.0f;
    engine::Ref<engine::Canvas> watermarkCanvas;
    engine::Ref<engine::Object> waterMark;
    engine::Ref<PreviewRenderer> activeRenderer;
    engine::Ref<engine::ImageWidget> uiImage;

    RenderEvent::Handle postRenderHandle = 0;
    engine::Ref<PreviewRenderer> hookedRenderer;
    std::unique_ptr<engine::Texture2D> overlay;
    std::unique_ptr<engine::Material> overlayMaterial;
    bool overlayDirty = true;
};

} // namespace qv
