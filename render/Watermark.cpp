/*
 * Draws a corner mark over the preview's output. CreateIn builds the objects, Start finds them
 * again and picks the sprite, and SetRenderer registers DrawOverFrame as the renderer's overlay
 * callback. The canvas is rendered on the CPU side into an image that is kept as a texture;
 * overlayDirty, set by whatever changes the look, makes the next draw rebuild it. Other frames
 * only blend the kept texture onto the output.
 */
#include "render/Watermark.h"

#include "host/platform/QuorvaneBuildSettings.h"

#include "engine/Graphics.h"
#include "engine/Image.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/PngCodec.h"
#include "engine/Scene.h"
#include "engine/Resources.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cctype>

namespace qv {

namespace {

// Built in, so it is compiled with the others at start-up.
constexpr const char* OVERLAY_SHADER = "Quorvane/Overlay-Alpha";

engine::Shader* OverlayShader() { return engine::Shader::Find(OVERLAY_SHADER); }

std::string Lower(std::string text) {
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Answers null, after logging, both when the resource is missing and when it does not decode.
std::shared_ptr<const engine::Image> LoadSprite(const std::string& path) {
    const auto bytes = engine::Resources::LoadBytes(path);
    if (!bytes) {
        engine::Log::Error("Watermark: no sprite " + path);
        return nullptr;
    }
    std::string error;
    auto image = engine::PngCodec::Decode(*bytes, &error);
    if (!image) {
        engine::Log::Error("Watermark: sprite " + path + " is unreadable: " + error);
        return nullptr;
    }
    return std::make_shared<const engine::Image>(std::move(*image));
}

} // namespace

Watermark::Watermark() = default;

Watermark::~Watermark() { Unhook(); }

// Start relies on this nesting: the component sits on the container, the canvas on its first child
// and the image on that child's first child. A change to the order or depth has to be made in both
// places.
Watermark* Watermark::CreateIn(engine::Scene& scene) {
    engine::Object* container = scene.CreateObject(OBJECT_NAME);
    engine::Object* mark = scene.CreateObject("WaterMark", &container->GetTransform());
    mark->AddComponent<engine::Canvas>();
    engine::Object* image = scene.CreateObject("WaterMarkImage", &mark->GetTransform());
    auto* widget = image->AddComponent<engine::ImageWidget>();
    // Anchor and pivot name the same corner, so a resized image keeps its distance from that
    // corner and grows away from it.
    widget->SetAnchor({1.0f, 0.0f});
    widget->SetPivot({1.0f, 0.0f});
    widget->SetAnchoredPosition({-MARGIN, MARGIN});
    widget->SetSize({LANDSCAPE_SIDE, LANDSCAPE_SIDE});
    // Hidden until the page asks for it.
    mark->SetActive(false);
    return container->AddComponent<Watermark>();
}

// The app name is tested first and wins when both words match. Only the searched text is lowered,
// so the edition words themselves must be lower case to be found.
std::string Watermark::SpriteFor(const std::string& appName, const std::string& bundleIdentifier) {
    if (Lower(appName).find(FIRST_EDITION_WORD) != std::string::npos) return FIRST_EDITION_SPRITE;
    if (Lower(bundleIdentifier).find(SECOND_EDITION_WORD) != std::string::npos) return SECOND_EDITION_SPRITE;
    return DEFAULT_SPRITE;
}

void Watermark::Start() {
    engine::Transform* first = GetTransform().GetChild(0);
    waterMark = first ? &first->GetObject() : nullptr;
    watermarkCanvas = first ? first->GetObject().GetComponent<engine::Canvas>() : nullptr;
    engine::Transform* imageTransform = first ? first->GetChild(0) : nullptr;
    uiImage = imageTransform ? imageTransform->GetObject().GetComponent<engine::ImageWidget>() : nullptr;
    // After this return some references may be null; the other methods test the ones they use and
    // then do nothing.
    if (!waterMark || !watermarkCanvas || !uiImage) {
        engine::Log::Error("Watermark: the watermark, its canvas or its image is missing");
        return;
    }
    std::string appName, bundle;
    if (auto settings = QuorvaneBuildSettings::Load()) {
        if (const BuildSetting* active = settings->GetActiveBuildSetting()) {
            appName = active->AppName;
            bundle = active->BundleIdentifier;
        }
    }
    // A sprite that fails to load leaves the image as it was, and the rest of the set-up still
    // counts.
    if (auto sprite = LoadSprite(SpriteFor(appName, bundle))) uiImage->SetSprite(std::move(sprite));
    overlayDirty = true;
}

void Watermark::OnDestroy() { Unhook(); }

// Can run twice, from OnDestroy and again from the destructor: the first call resets
// hookedRenderer, so the second removes nothing.
void Watermark::Unhook() {
    if (PreviewRenderer* renderer = hookedRenderer.Get()) renderer->RemoveOnOverlayRenderCallback(postRenderHandle);
    hookedRenderer.Reset();
    postRenderHandle = 0;
}

void Watermark::SetRenderer(PreviewRenderer* renderer) {
    activeRenderer = renderer;
    // Registering again with the same renderer would draw the mark twice a frame. The old callback
    // goes first because postRenderHandle has room for one handle only.
    if (hookedRenderer.Get() != renderer) {
        Unhook();
        if (renderer) {
            // The handler resolves this component through its handle, so a late raise after
            // the component went is harmless.
            engine::Ref<Watermark> self(this);
            postRenderHandle = renderer->AddOnOverlayRenderCallback([self] {
                if (Watermark* mark = self.Get()) mark->DrawOverFrame();
            });
            hookedRenderer = renderer;
        }
    }
    // Done even when the renderer is unchanged, since its size may not be.
    RefreshWatermarkSettings();
}

void Watermark::UpdateWaterMarkSettings(float x_, float y_, float size_) {
    x = x_;
    y = y_;
    size = size_;
    RefreshWatermarkSettings();
}

void Watermark::RefreshWatermarkSettings() {
    PreviewRenderer* renderer = activeRenderer.Get();
    engine::Object* mark = waterMark.Get();
    engine::ImageWidget* image = uiImage.Get();
    if (!renderer || !mark || mark->GetTransform().Children().empty() || !image) return;
    FitImage(renderer->Width(), renderer->Height());
}

void Watermark::FitImage(int width, int height) {
    engine::ImageWidget* image = uiImage.Get();
    if (!image || width <= 0 || height <= 0) return;
    // The sides are for a film of REFERENCE_SHORT_SIDE pixels across its short side; a smaller
    // picture (a phone's preview) gets a mark as much smaller.
    const float scale = static_cast<float>(std::min(width, height)) / REFERENCE_SHORT_SIDE;
    // A square picture counts as portrait. At half the reference short side, both the mark's side
    // and its margin are halved.
    const float side = (width > height ? LANDSCAPE_SIDE : PORTRAIT_SIDE) * scale;
    image->SetSize({side, side});
    image->SetAnchoredPosition({-MARGIN * scale, MARGIN * scale});
    overlayDirty = true;
}

void Watermark::SetActive(bool active) {
    if (engine::Object* mark = waterMark.Get()) mark->SetActive(active);
    overlayDirty = true;
}

// Reports the mark's own switch, not whether its parents are active; DrawOverFrame tests the whole
// chain.
bool Watermark::IsActive() const {
    const engine::Object* mark = waterMark.Get();
    return mark && mark->ActiveSelf();
}

// Runs from the renderer's overlay callback. Each early return leaves the output untouched and
// keeps overlayDirty, so a pending rebuild happens at the next draw that goes through.
void Watermark::DrawOverFrame() {
    PreviewRenderer* renderer = activeRenderer.Get();
    engine::Object* mark = waterMark.Get();
    engine::Canvas* canvas = watermarkCanvas.Get();
    if (!renderer || !mark || !canvas || !mark->ActiveInHierarchy() || !Enabled()) return;
    engine::RenderTexture* output = renderer->ActiveOutput();
    if (!output || output->Width() <= 0 || output->Height() <= 0) return;
    if (!overlay || overlay->Width() != output->Width() || overlay->Height() != output->Height() || overlayDirty) {
        // Fitted to the target really drawn to, while RefreshWatermarkSettings uses the renderer's
        // own width and height. The fit must come before the canvas is rendered, or the picture
        // would show the old size.
        FitImage(output->Width(), output->Height());
        engine::Image picture(output->Width(), output->Height());
        canvas->Render(picture);
        if (!overlay) overlay = std::make_unique<engine::Texture2D>(picture.Width(), picture.Height(),
                                                                    engine::TextureFormat::RGBA32, false);
        // A texture just created already has the right size; this resizes one kept from an earlier
        // output.
        if (overlay->Width() != picture.Width() || overlay->Height() != picture.Height()) {
            overlay->Reinitialize(picture.Width(), picture.Height());
        }
        overlay->SetFromImage(picture);
        overlay->Apply(false);
        // Cleared last, because FitImage above sets it again; clearing it earlier would rebuild
        // the texture on every frame.
        overlayDirty = false;
    }
    // Made at the first draw and kept, so the shader is looked up once for this component.
    if (!overlayMaterial) overlayMaterial = std::make_unique<engine::Material>(OverlayShader());
    // The active target is saved and put back, so that code running after this callback finds the
    // one it had set.
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::Graphics::Blit(overlay.get(), output, *overlayMaterial);
    engine::RenderTexture::SetActive(previous);
}

} // namespace qv
