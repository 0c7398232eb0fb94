#include "staging/TextPlateService.h"

#include "engine/CanvasQuad.h"
#include "engine/Material.h"
#include "engine/ImageWidget.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/TextWidget.h"
#include "engine/Transform.h"

#include <vector>

namespace qv {

void TextPlateService::ProvideTextPlateService(engine::Object* textPlateGO) {
    instance = std::make_unique<TextPlateService>();
    instance->textPlateGO = textPlateGO;
}

engine::Object* TextPlateService::CreateTextPlateObject(engine::Scene& scene, engine::Transform* camera) {
    engine::Object* plate = scene.CreateObject(OBJECT_NAME, camera);
    plate->GetTransform().SetLocalPosition({0.0f, 0.0f, TEXTPLATE_DISTANCE});
    auto* quad = plate->AddComponent<engine::CanvasQuad>();
    quad->SetCanvasSize(TEXTPLATE_HEIGHT * 16 / 9, TEXTPLATE_HEIGHT);
    // The plate covers the whole stage, the scene's particles too: it is drawn after them.
    if (engine::Material* material = quad->GetMaterial()) material->SetRenderQueue(TEXTPLATE_RENDER_QUEUE);

    engine::Object* background = scene.CreateObject("Background", &plate->GetTransform());
    auto* image = background->AddComponent<engine::ImageWidget>();
    image->SetAnchor({0.5f, 0.5f});
    image->SetPivot({0.5f, 0.5f});
    // Wider than any preview, so the colour reaches the edges whatever the aspect.
    image->SetSize({4096.0f, 4096.0f});

    engine::Object* text = scene.CreateObject("Text", &plate->GetTransform());
    auto* widget = text->AddComponent<engine::TextWidget>();
    // The plates place the rectangle by its lower-left corner from the canvas centre.
    widget->SetAnchor({0.5f, 0.5f});
    widget->SetPivot({0.0f, 0.0f});
    widget->SetWrap(true);
    plate->SetActive(false);
    return plate;
}

std::function<void()> TextPlateService::OnResize(ResizeListener listener) {
    const std::uint64_t id = nextId++;
    (*listeners)[id] = std::move(listener);
    std::weak_ptr<std::map<std::uint64_t, ResizeListener>> weak = listeners;
    return [weak, id] {
        if (auto table = weak.lock()) table->erase(id);
    };
}

void TextPlateService::OnPreviewResize(int x, int y, int width, int height) {
    if (listeners->empty()) return;
    // A listener may remove itself (or others) while it is told.
    std::vector<ResizeListener> current;
    for (const auto& [id, listener] : *listeners) current.push_back(listener);
    for (const ResizeListener& listener : current) {
        if (listener) listener(x, y, width, height);
    }
}

} // namespace qv
