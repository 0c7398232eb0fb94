#pragma once
// Subtitles as screen text over the preview picture, sized from the preview's rectangle; can
// write the cues it shows to an SRT or WebVTT file while a film records. Its object's first child
// is the container and the container's first child holds the text widget.
#include "render/SubtitleExporter.h"

#include "manuscript/ISubtitleDrawer.h"

#include "engine/Component.h"
#include "engine/Rect.h"
#include "engine/Ref.h"

#include <functional>
#include <memory>

namespace engine {
class Canvas;
class Material;
class TextWidget;
class Texture2D;
class Widget;
} // namespace engine

namespace qv {

class OverlaySubtitleDrawer : public engine::Component, public ISubtitleDrawer {
public:
    static constexpr float FONT_RATIO = 27.0f;
    static constexpr float PORTRAIT_FONT_RATIO = 13.0f;
    static constexpr float HEIGHT_OFFSET = 0.035f;

    using PreviewRectangle = std::function<engine::Rect()>;

    OverlaySubtitleDrawer();
    ~OverlaySubtitleDrawer() override;

    // Gives a bare object what the drawer draws with: a canvas on it, the container as its first
    // child and the text as the container's first child.
    static void BuildWidgets(engine::Object& object);

    // Where the preview picture lies on the screen, asked at every lay-out.
    void Initialize(PreviewRectangle previewRectangle);
    // The preview was resized: the cue showing is laid out again.
    void OnResizePreview(float x, float y, float width, float height);

    void ToggleDrawer(bool toggle) override;
    void SetEncoding(SubtitleEncoding encoding) override { this->encoding = encoding; }
    void ClearSubtitle() override;
    void SetSubtitle(const std::vector<SubtitlePacket>& subtitles, std::int32_t startTimeMS) override;
    void UpdateSubtitle(std::int32_t currentTimeMS) override;
    void StartSubtitleExporter() override;
    std::optional<std::string> StopSubtitleExporter() override;
    void SetAspectRatio(AspectRatio aspect) override { aspectRatio = aspect; }

    // The folder the exporter writes to; the temporary cache folder unless set.
    void SetExportFolder(std::filesystem::path folder) { exportFolder = std::move(folder); }
    bool DisplayEnabled() const { return displayEnabled; }
    engine::TextWidget* SubtitleText() const { return subtitleText.Get(); }

    // Blends the cue showing over the screen, where the preview picture was just drawn.
    void DrawOverScreen();

    void Start() override;

private:
    void BindWidgets();
    void ShowText(const std::string& text);

    AspectRatio aspectRatio = AspectRatio::w16h9;
    bool displayEnabled = false;
    std::vector<SubtitlePacket> subtitles;
    std::int32_t startTimeMS = 0;
    std::int32_t currentTimeMS = 0;
    engine::Ref<engine::TextWidget> subtitleText;
    engine::Ref<engine::TextWidget> textRect;
    engine::Ref<engine::Widget> containerRect;
    PreviewRectangle previewRectangle;
    std::unique_ptr<SubtitleExporter> subtitleExporter;
    std::optional<std::filesystem::path> exportFolder;
    SubtitleEncoding encoding = SubtitleEncoding::SRT;
    engine::Ref<engine::Canvas> canvas;
    std::unique_ptr<engine::Texture2D> overlay;
    std::unique_ptr<engine::Material> overlayMaterial;
    engine::Rect overlayRect;
    bool overlayDirty = true;
};

} // namespace qv
