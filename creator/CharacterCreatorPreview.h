#pragma once
// The creator's stage on the on-screen preview renderer's camera: the camera placed for the part
// being edited, a key light, and a curved backdrop whose colour the user picks. A plain object
// that owns the scene objects it makes; the camera stays the renderer's. Main thread only.
#include "creator/RGBAColor.h"

#include "host/splash/BackgroundShader.h"
#include "host/startup/ICreatorStage.h"

#include "engine/Ref.h"
#include "engine/Routine.h"
#include "engine/Vector3.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace engine {
class Material;
class Mesh;
class Object;
class Shader;
class Texture2D;
class Transform;
} // namespace engine

namespace qv {

class PreviewRenderer;

class CharacterCreatorPreview : public ICreatorStage {
public:
    static constexpr const char* BACKDROP_TEXTURE = "CharacterCreator/CreatorBackdrop";
    static constexpr float NEAR_CLIP = 0.05f;
    static constexpr float NEARLY_EQUAL = 0.001f;

    static const std::map<std::string, engine::Vector3>& cameraPositions();
    static const std::map<std::string, engine::Vector3>& cameraRotations();
    static constexpr engine::Vector3 fadePosMax{0.0f, 1.55f, 2.1f};
    static constexpr engine::Vector3 fadePosMin{0.0f, 1.55f, 0.7f};
    static constexpr engine::Vector3 fadeRotMax{16.0f, 180.0f, 0.0f};
    static constexpr engine::Vector3 fadeRotMin{0.0f, 180.0f, 0.0f};
    static const char* ShaderName(BackgroundShader mode);

    // Builds the stage on the renderer's camera and hides it.
    CharacterCreatorPreview(PreviewRenderer& previewRenderer, BackgroundShader shaderMode);
    ~CharacterCreatorPreview() override;
    CharacterCreatorPreview(const CharacterCreatorPreview&) = delete;
    CharacterCreatorPreview& operator=(const CharacterCreatorPreview&) = delete;

    void Show() override;
    void Hide() override;
    // Removes the ground and the key light; the colour and camera calls go on working.
    void Destroy();
    void DestroyStage() { Destroy(); }

    // False without a backdrop material.
    bool SetBackgroundColor(const RGBAColor& color);
    void SetBackgroundColor(float r, float g, float b, float a) override { SetBackgroundColor(RGBAColor(r, g, b, a)); }
    // (0, 0, 0, 1) without a material.
    RGBAColor GetBackgroundColor() const;

    // A category of the tables; anything else changes nothing.
    void UpdateActiveCharacterCamera(const std::string& category, bool instantMove);
    // The zoom slider: 0 the head, 1 the whole body; not clamped.
    void UpdateCameraLocationExternal(float value, bool instantMove);
    // The camera move as a routine on the renderer's camera (started on the renderer).
    engine::Routine MoveCamera(engine::Vector3 toPos, engine::Vector3 toRot, bool instantMove);
    static engine::Routine MoveCameraRoutine(engine::Ref<engine::Transform> camera, engine::Vector3 toPos,
                                             engine::Vector3 toRot, float speed);

    // The backdrop mesh: width 8, length 8, x offset -4, z offset 0, 15 divisions.
    static std::unique_ptr<engine::Mesh> CreateGroundPlane();

    void Position(const engine::Vector3& position);
    void SetKeyLightIntensity(float intensity);
    void AddDirLight();

    const std::optional<std::string>& ActiveCharacterCamera() const { return activeCharacterCamera_; }
    engine::Object* Ground() const { return ground.Get(); }
    engine::Object* KeyLight() const { return keyLight.Get(); }
    engine::Object* DirectionalLight() const { return directionalLight.Get(); }
    engine::Material* BackgroundMaterial() const { return backgroundMaterial.get(); }
    engine::Shader* BackgroundShaderProgram() const { return backgroundShader; }
    engine::Transform* CameraTransform() const { return cameraTransform.Get(); }
    PreviewRenderer* Renderer() const { return previewRenderer.Get(); }
    bool IsShown() const override { return shown_; }

    float cameraMoveSpeed = 1.0f;
    float fieldOfView = 50.0f;

private:
    void MoveTo(const engine::Vector3& position, const engine::Vector3& angles, bool instantMove);
    void SetActive(bool active);

    std::optional<std::string> activeCharacterCamera_;
    engine::Ref<engine::Transform> cameraTransform;
    engine::Ref<PreviewRenderer> previewRenderer;
    engine::Ref<engine::Object> ground;
    engine::Ref<engine::Object> keyLight;
    engine::Ref<engine::Object> directionalLight;
    std::unique_ptr<engine::Material> backgroundMaterial;
    engine::Shader* backgroundShader = nullptr;
    std::unique_ptr<engine::Mesh> groundMesh;
    std::unique_ptr<engine::Texture2D> backdropTexture;
    bool shown_ = false;
};

// The spherical interpolation of two position vectors: direction and length apart.
engine::Vector3 SlerpPositions(const engine::Vector3& from, const engine::Vector3& to, float t);

} // namespace qv
