/*
 * Shows the cue for the current time as text blended over the screen. UpdateSubtitle chooses the
 * cue, lays the widgets out in the preview's rectangle and sets the text; DrawOverScreen renders
 * the canvas to a texture when needed and blends that texture at each call. overlayDirty links the
 * two: a changed text or rectangle raises it, a fresh render lowers it. Start must run first,
 * because it binds the widgets, and it leaves the display off until ToggleDrawer turns it on.
 */
#include "render/OverlaySubtitleDrawer.h"

#include "render/SubtitleCue.h"

#include "engine/Canvas.h"
#include "engine/Graphics.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Shader.h"
#include "engine/TextWidget.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "engine/Widget.h"

#include <algorithm>

namespace qv {
namespace {

// Built in, so it is compiled with the others at start-up.
constexpr const char* OVERLAY_SHADER = "Quorvane/Overlay-Alpha";
// The dark edge that keeps white text readable over a light room, in pixels.
constexpr int SHADOW_RADIUS = 2;

engine::Shader* OverlayShader() { return engine::Shader::Find(OVERLAY_SHADER); }

// Puts a dark rim under the drawn text: every transparent pixel near a covered one becomes
// partly black.
void AddShadow(engine::Image& image) {
    const int w = image.Width(), h = image.Height();
    // Coverage is copied out first because the rows are rewritten in place; otherwise fresh rim
    // pixels would count as text and the rim would keep spreading.
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) {
        const engine::Color32* row = image.Row(y);
        for (int x = 0; x < w; ++x) alpha[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + static_cast<std::size_t>(x)] = row[x].a;
    }
    for (int y = 0; y < h; ++y) {
        engine::Color32* row = image.Row(y);
        for (int x = 0; x < w; ++x) {
            if (row[x].a == 255) continue;
            std::uint8_t near = 0;
            // Takes the strongest coverage in a 5 by 5 square around the pixel, clipped at the
            // image's edges; 255 cannot be beaten, so the search stops there.
            for (int dy = -SHADOW_RADIUS; dy <= SHADOW_RADIUS && near < 255; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= h) continue;
                for (int dx = -SHADOW_RADIUS; dx <= SHADOW_RADIUS; ++dx) {
                    const int xx = x + dx;
                    if (xx < 0 || xx >= w) continue;
                    near = std::max(near, alpha[static_cast<std::size_t>(yy) * static_cast<std::size_t>(w) + static_cast<std::size_t>(xx)]);
                }
            }
            if (near == 0) continue;
            // The text's own colour over the rim, by its own coverage.
            const float a = static_cast<float>(row[x].a) / 255.0f;
            // A transparent pixel beside full coverage gets 255 * 0.8 = 204 and turns black with
            // alpha 204. The maximum below keeps text from fading: a lone pixel of alpha 200 has
            // shade 160 and stays at 200.
            const auto shade = static_cast<std::uint8_t>(static_cast<float>(near) * 0.8f);
            const auto mix = [a](std::uint8_t c) { return static_cast<std::uint8_t>(static_cast<float>(c) * a); };
            row[x] = engine::Color32(mix(row[x].r), mix(row[x].g), mix(row[x].b), std::max(row[x].a, shade));
        }
    }
}

} // namespace

// Constructor and destructor are defined here because the header only forward-declares the texture
// and material its unique pointers own.
OverlaySubtitleDrawer::OverlaySubtitleDrawer() = default;
OverlaySubtitleDrawer::~OverlaySubtitleDrawer() = default;

void OverlaySubtitleDrawer::BuildWidgets(engine::Object& object) {
    engine::Scene& scene = object.GetScene();
    if (!object.GetComponent<engine::Canvas>()) object.AddComponent<engine::Canvas>();
    // BindWidgets finds the container and the text by position, not by name, so no other child may
    // come before them.
    engine::Object* container = scene.CreateObject("SubtitleContainer", &object.GetTransform());
    container->AddComponent<engine::Widget>();
    engine::Object* textObject = scene.CreateObject("SubtitleText", &container->GetTransform());
    auto* text = textObject->AddComponent<engine::TextWidget>();
    text->SetAlignment(engine::HorizontalAlignment::Center);
    text->SetVerticalAlignment(engine::VerticalAlignment::Bottom);
    text->SetColor(engine::Color::White());
}

void OverlaySubtitleDrawer::Initialize(PreviewRectangle rectangle) { previewRectangle = std::move(rectangle); }

// Missing children leave the references empty, and ShowText and DrawOverScreen then do nothing.
void OverlaySubtitleDrawer::BindWidgets() {
    engine::Transform& own = GetTransform();
    if (own.Children().empty()) return;
    engine::Object& container = own.Children().front()->GetObject();
    containerRect = container.GetComponent<engine::Widget>();
    if (container.GetTransform().Children().empty()) return;
    engine::Object& text = container.GetTransform().Children().front()->GetObject();
    subtitleText = text.GetComponent<engine::TextWidget>();
    textRect = subtitleText;
    canvas = GetObject().GetComponent<engine::Canvas>();
}

void OverlaySubtitleDrawer::ShowText(const std::string& value) {
    engine::TextWidget* text = subtitleText.Get();
    // An unchanged text returns early, so a cue that stays up for many frames is rendered once.
    if (!text || text->Text() == value) return;
    text->SetText(value);
    overlayDirty = true;
}

void OverlaySubtitleDrawer::DrawOverScreen() {
    engine::Canvas* surface = canvas.Get();
    engine::TextWidget* text = subtitleText.Get();
    if (!displayEnabled || !surface || !text || text->Text().empty()) return;
    engine::RenderTexture& screen = engine::Graphics::Screen();
    const int w = screen.Width(), h = screen.Height();
    if (w <= 0 || h <= 0) return;
    // Rendering the canvas and computing the rim touch every pixel, so they run only for a new
    // text, a moved rectangle, a first draw or a changed screen size.
    if (overlayDirty || !overlay || overlay->Width() != w || overlay->Height() != h) {
        engine::Image picture(w, h);
        surface->Render(picture);
        AddShadow(picture);
        if (!overlay) overlay = std::make_unique<engine::Texture2D>(w, h, engine::TextureFormat::RGBA32, false);
        if (overlay->Width() != w || overlay->Height() != h) overlay->Reinitialize(w, h);
        overlay->SetFromImage(picture);
        overlay->Apply(false);
        overlayDirty = false;
    }
    if (!overlayMaterial) overlayMaterial = std::make_unique<engine::Material>(OverlayShader());
    // The active target is put back after the blit, so whatever draws next finds the one it had
    // set.
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::Graphics::Blit(overlay.get(), nullptr, *overlayMaterial);
    engine::RenderTexture::SetActive(previous);
}

void OverlaySubtitleDrawer::Start() {
    BindWidgets();
    encoding = SubtitleEncoding::SRT;
    ToggleDrawer(false);
}

// The passed numbers are ignored: UpdateSubtitle asks previewRectangle for the current place and
// lays out the cue at the last known time.
void OverlaySubtitleDrawer::OnResizePreview(float, float, float, float) { UpdateSubtitle(currentTimeMS); }

// The text is emptied in both directions, so switching on shows nothing old; the next
// UpdateSubtitle brings the cue.
void OverlaySubtitleDrawer::ToggleDrawer(bool toggle) {
    ShowText("");
    displayEnabled = toggle;
}

void OverlaySubtitleDrawer::ClearSubtitle() {
    subtitles.clear();
    startTimeMS = 0;
    ShowText("");
    // Reset but not released: a running export ends only in StopSubtitleExporter.
    if (subtitleExporter) subtitleExporter->Reset();
}

// Nothing is drawn yet; the new cues appear with the next UpdateSubtitle. The start time is only
// passed on to the exporter.
void OverlaySubtitleDrawer::SetSubtitle(const std::vector<SubtitlePacket>& cues, std::int32_t start) {
    subtitles = cues;
    startTimeMS = start;
}

void OverlaySubtitleDrawer::UpdateSubtitle(std::int32_t time) {
    // Kept even while the display is off, so a later resize works with the latest time.
    currentTimeMS = time;
    if (subtitles.empty() || !displayEnabled) return;
    const SubtitlePacket* cue = SubtitleCue::At(subtitles, time);
    if (!cue) return;

    if (previewRectangle) {
        const engine::Rect rect = previewRectangle();
        if (engine::Widget* container = containerRect.Get()) {
            container->SetSize({rect.width, rect.height});
            // Placed from the canvas's lower-left corner.
            container->SetAnchor({0, 0});
            container->SetPivot({0, 0});
            container->SetAnchoredPosition({rect.x, rect.y});
        }
        if (engine::TextWidget* text = textRect.Get()) {
            text->SetSize({rect.width, rect.height});
            text->SetAnchoredPosition({0, rect.height * HEIGHT_OFFSET});
            // Every aspect other than w16h9 takes the portrait ratio. The size is cut to a whole
            // number: width 1350 gives 1350 / 27 = 50, a portrait width of 540 gives 540 / 13 =
            // 41.
            const float ratio = aspectRatio == AspectRatio::w16h9 ? FONT_RATIO : PORTRAIT_FONT_RATIO;
            text->SetFontSize(static_cast<int>(rect.width / ratio));
        }
        // The widgets are set at each update, so only a real change of the rectangle may cause a
        // new render.
        if (rect.x != overlayRect.x || rect.y != overlayRect.y || rect.width != overlayRect.width || rect.height != overlayRect.height) {
            overlayRect = rect;
            overlayDirty = true;
        }
    }
    ShowText(cue->subtitle);
    // Reached only while the display is on, so hidden cues are not exported. The same cue is
    // handed over again at each update that shows it.
    if (subtitleExporter) subtitleExporter->ExportSubtitle(*cue, startTimeMS);
}

// The encoding is read here, so SetEncoding has to come earlier; Start puts it back to SRT.
void OverlaySubtitleDrawer::StartSubtitleExporter() {
    subtitleExporter = exportFolder ? std::make_unique<SubtitleExporter>(*exportFolder) : std::make_unique<SubtitleExporter>();
    subtitleExporter->StartExport(encoding);
}

std::optional<std::string> OverlaySubtitleDrawer::StopSubtitleExporter() {
    if (!subtitleExporter) return std::nullopt;
    subtitleExporter->StopExport();
    // The path has to be read before the exporter is released. Without a running export the answer
    // is nullopt.
    std::string path = subtitleExporter->GetSubtitleFile();
    subtitleExporter.reset();
    return path;
}

} // namespace qv
