#pragma once
// The one text-plate object that every text plate shows its text on, and the relay of preview
// resizes to the plates that listen. Main thread only.
//
// The object (built by CreateTextPlateObject, or any object laid out alike) is a picture in front
// of the preview camera: its direct children are the text (a text widget) and the background
// (image widgets). It hangs from the camera TEXTPLATE_DISTANCE in front of it, where a canvas of
// TEXTPLATE_HEIGHT pixels scaled as the plates scale it fills the camera's height.
#include "engine/Ref.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

namespace engine {
class Object;
class Scene;
class Transform;
} // namespace engine

namespace qv {

class TextPlateService {
public:
    using ResizeListener = std::function<void(int x, int y, int width, int height)>;

    static constexpr int TEXTPLATE_HEIGHT = 720;
    static constexpr float TEXTPLATE_DISTANCE = 0.25f;
    // After every transparent thing of the stage (the particles draw at 3100).
    static constexpr int TEXTPLATE_RENDER_QUEUE = 3500;
    static constexpr const char* OBJECT_NAME = "TextPlate";

    // Makes the service for the object and makes it the instance.
    static void ProvideTextPlateService(engine::Object* textPlateGO);
    // Null before start-up provided it.
    static TextPlateService* Instance() { return instance.get(); }
    // The program's teardown: no service is left behind for the next start in the same process.
    static void Withdraw() { instance.reset(); }

    // The plate object, inactive, under the camera: "Background" (an image widget over the whole
    // canvas) and "Text" (a text widget) as its children.
    static engine::Object* CreateTextPlateObject(engine::Scene& scene, engine::Transform* camera);

    // The returned action removes the listener again; it is harmless after the service went.
    std::function<void()> OnResize(ResizeListener listener);
    void OnPreviewResize(int x, int y, int width, int height);

    engine::Object* TextPlateGO() const { return textPlateGO.Get(); }
    void SetTextPlateGO(engine::Object* object) { textPlateGO = object; }
    std::size_t ListenerCount() const { return listeners->size(); }

private:
    static inline std::unique_ptr<TextPlateService> instance;

    engine::Ref<engine::Object> textPlateGO;
    // Shared with the removal actions, which may outlive the service.
    std::shared_ptr<std::map<std::uint64_t, ResizeListener>> listeners =
        std::make_shared<std::map<std::uint64_t, ResizeListener>>();
    std::uint64_t nextId = 1;
};

} // namespace qv
