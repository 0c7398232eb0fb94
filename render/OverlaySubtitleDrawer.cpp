#include "render/OverlaySubtitleDrawer.h"

#include "render/SubtitleCue.h"

#include "engine/Object.h"
#include "engine/TextWidget.h"
#include "engine/Transform.h"
#include "engine/Widget.h"

namespace qv {

void OverlaySubtitleDrawer::Initialize(PreviewRectangle rectangle) { previewRectangle = std::move(rectangle); }

void OverlaySubtitleDrawer::BindWidgets() {
    engine::Transform& own = GetTransform();
    if (own.Children().empty()) return;
    engine::Object& container = own.Children().front()->GetObject();
    containerRect = container.GetComponent<engine::Widget>();
    if (container.GetTransform().Children().empty()) return;
    engine::Object& text = container.GetTransform().Children().front()->GetObject();
    subtitleText = text.GetComponent<engine::TextWidget>();
    textRect = subtitleText;
}

void OverlaySubtitleDrawer::Start() {
    BindWidgets();
    encoding = SubtitleEncoding::SRT;
    ToggleDrawer(false);
}

void OverlaySubtitleDrawer::OnResizePreview(float, float, float, float) { UpdateSubtitle(currentTimeMS); }

void OverlaySubtitleDrawer::ToggleDrawer(bool toggle) {
    if (engine::TextWidget* text = subtitleText.Get()) text->SetText("");
    displayEnabled = toggle;
}

void OverlaySubtitleDrawer::ClearSubtitle() {
    subtitles.clear();
    startTimeMS = 0;
    if (engine::TextWidget* text = subtitleText.Get()) text->SetText("");
    if (subtitleExporter) subtitleExporter->Reset();
}

void OverlaySubtitleDrawer::SetSubtitle(const std::vector<SubtitlePacket>& cues, std::int32_t start) {
    subtitles = cues;
    startTimeMS = start;
}

void OverlaySubtitleDrawer::UpdateSubtitle(std::int32_t time) {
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
            const float ratio = aspectRatio == AspectRatio::w16h9 ? FONT_RATIO : PORTRAIT_FONT_RATIO;
            text->SetFontSize(static_cast<int>(rect.width / ratio));
        }
    }
    if (engine::TextWidget* text = subtitleText.Get()) text->SetText(cue->subtitle);
    if (subtitleExporter) subtitleExporter->ExportSubtitle(*cue, startTimeMS);
}

void OverlaySubtitleDrawer::StartSubtitleExporter() {
    subtitleExporter = exportFolder ? std::make_unique<SubtitleExporter>(*exportFolder) : std::make_unique<SubtitleExporter>();
    subtitleExporter->StartExport(encoding);
}

std::optional<std::string> OverlaySubtitleDrawer::StopSubtitleExporter() {
    if (!subtitleExporter) return std::nullopt;
    subtitleExporter->StopExport();
    std::string path = subtitleExporter->GetSubtitleFile();
    subtitleExporter.reset();
    return path;
}

} // namespace qv
