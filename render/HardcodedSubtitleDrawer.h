#pragma once
// Subtitles as text in the scene in front of the current camera, so that the recorded frames
// hold them. The text is laid out as if seen through a fixed narrow lens (20 degrees), whatever
// the camera's own field of view: centred, its middle HEIGHT_OFFSET below the lens axis at half
// a unit away. Its object is a child of the camera it starts with; it exports no file.
#include "manuscript/ISubtitleDrawer.h"

#include "engine/Component.h"
#include "engine/Ref.h"

#include <memory>
#include <string>

namespace engine {
class Camera;
class Material;
class Mesh;
class MeshRenderer;
class Texture2D;
} // namespace engine

namespace qv {

class HardcodedSubtitleDrawer : public engine::Component, public ISubtitleDrawer {
public:
    static constexpr float HEIGHT_OFFSET = 0.075f;
    static constexpr float FONT_FIELD_OF_VIEW = 20.0f;
    static constexpr float TEXT_DISTANCE = 0.5f;
    // The height of a line of text in scene units per unit of character size.
    static constexpr float LINE_HEIGHT_PER_CHARACTER_SIZE = 4.0f;

    HardcodedSubtitleDrawer();
    ~HardcodedSubtitleDrawer() override;

    void ToggleDrawer(bool toggle) override;
    void ClearSubtitle() override;
    void SetSubtitle(const std::vector<SubtitlePacket>& subtitles, std::int32_t startTimeMS) override;
    void UpdateSubtitle(std::int32_t currentTimeMS) override;
    void SetAspectRatio(AspectRatio aspect) override;
    void SetCurrentCamera(engine::Camera* camera);

    const std::string& Text() const { return text; }
    float CharacterSize() const { return characterSize; }
    bool DisplayEnabled() const { return displayEnabled; }
    engine::Camera* CurrentCamera() const { return currentCamera.Get(); }

    void Start() override;
    void LateUpdate() override;

private:
    void SetText(std::string value);
    void RedrawText();
    // Places the text before the current camera and sets the font projection.
    void FollowCamera();

    bool displayEnabled = false;
    std::vector<SubtitlePacket> subtitles;
    std::int32_t startTimeMS = 0;
    std::string text;
    float characterSize = 0.003f;
    int lineCount = 0;
    float textAspect = 1.0f;
    engine::Ref<engine::MeshRenderer> fontRenderer;
    engine::Ref<engine::Camera> currentCamera;
    std::unique_ptr<engine::Mesh> quad;
    std::unique_ptr<engine::Texture2D> textTexture;
    std::unique_ptr<engine::Material> textMaterial;
};

} // namespace qv
