/*
 * Places camera, lights and backdrop in the preview renderer's scene and moves the camera to suit
 * the part being edited. The constructor ends with the stage hidden, so Show must be called before
 * lights and backdrop take effect. A category or slider value becomes a target position and
 * angles, which MoveTo sets at once or hands to a coroutine run on the renderer. Scene objects,
 * camera and renderer are held by Ref and checked at each use; material, mesh and texture are
 * owned here and must outlive the ground that points at them.
 */
#include "creator/CharacterCreatorPreview.h"

#include "creator/CreateBackgroundMesh.h"

#include "render/PreviewRenderer.h"

#include "host/helpers/MathHelp.h"

#include "engine/Camera.h"
#include "engine/Light.h"
#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Mathf.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Quaternion.h"
#include "engine/Renderer.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Shader.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/Transform.h"

#include <cmath>
#include <stdexcept>

namespace qv {
namespace {

const engine::Color kCameraBackground(0.109f, 0.098f, 0.109f, 1.0f);
const engine::Color kKeyLightColor(1.0f, 0.95f, 1.0f, 1.0f);
// Same pose as the "Head" entry of the tables, not "Start": until a category or slider value
// arrives the camera stands close up.
const engine::Vector3 kStartPosition(0.0f, 1.55f, 0.7f);
const engine::Vector3 kStartAngles(0.0f, 180.0f, 0.0f);

// t is not clamped, so a value outside 0 to 1 runs past the ends; the zoom slider passes its value
// straight through here.
engine::Vector3 Lerp(const engine::Vector3& a, const engine::Vector3& b, float t) {
    return a * (1.0f - t) + b * t;
}

} // namespace

// Keys must match those of cameraRotations() exactly, case and spaces included, since a category
// found in one table alone is refused. Only z differs between entries: 0.7 close up, 1.2 for
// "Top", 2.1 for the whole figure.
const std::map<std::string, engine::Vector3>& CharacterCreatorPreview::cameraPositions() {
    static const std::map<std::string, engine::Vector3> positions = {
        {"Start", {0.0f, 1.55f, 2.1f}}, {"Head", {0.0f, 1.55f, 0.7f}},        {"Face", {0.0f, 1.55f, 0.7f}},
        {"Lips", {0.0f, 1.55f, 0.7f}},  {"Hair", {0.0f, 1.55f, 0.7f}},        {"Accessories", {0.0f, 1.55f, 0.7f}},
        {"Facial Hair", {0.0f, 1.55f, 0.7f}}, {"Top", {0.0f, 1.55f, 1.2f}},   {"Bottom", {0.0f, 1.55f, 2.1f}},
        {"Shoes", {0.0f, 1.55f, 2.1f}},
    };
    return positions;
}

// Euler angles in degrees. The tilt about x belongs to the distance: 0 at z 0.7, 8 at 1.2, 16 at
// 2.1. MoveTo relies on this pairing when it compares positions alone.
const std::map<std::string, engine::Vector3>& CharacterCreatorPreview::cameraRotations() {
    static const std::map<std::string, engine::Vector3> rotations = {
        {"Start", {16.0f, 180.0f, 0.0f}}, {"Head", {0.0f, 180.0f, 0.0f}},        {"Face", {0.0f, 180.0f, 0.0f}},
        {"Lips", {0.0f, 180.0f, 0.0f}},   {"Hair", {0.0f, 180.0f, 0.0f}},        {"Accessories", {0.0f, 180.0f, 0.0f}},
        {"Facial Hair", {0.0f, 180.0f, 0.0f}}, {"Top", {8.0f, 180.0f, 0.0f}},    {"Bottom", {16.0f, 180.0f, 0.0f}},
        {"Shoes", {16.0f, 180.0f, 0.0f}},
    };
    return rotations;
}

const char* CharacterCreatorPreview::ShaderName(BackgroundShader mode) {
    switch (mode) {
    case BackgroundShader::OverlayShader: return "Quorvane/QuorvaneMobile-SimpleTexture-CG";
    case BackgroundShader::ScreenShader: return "Quorvane/QuorvaneMobile-GlintSimpleTexture-CG";
    case BackgroundShader::SolidShader: return "Quorvane/QuorvaneMobile-SimpleColor-CG";
    }
    // Reached only by a value outside the enum, for instance one cast from an integer.
    throw std::invalid_argument("CharacterCreatorPreview: no such backdrop shader mode");
}

// Turns the direction about the origin and blends the length separately, so the path is an arc.
// From (0, 1.55, 0.7) to (0, 1.55, 2.1) at t 0.5 the lengths 1.70 and 2.61 give 2.16, and the
// point is about (0, 1.68, 1.35): higher than either end.
engine::Vector3 SlerpPositions(const engine::Vector3& from, const engine::Vector3& to, float t) {
    const float fromLength = from.Magnitude();
    const float toLength = to.Magnitude();
    // A vector of almost no length has no direction, and dividing by its length would blow up, so
    // a straight blend is used.
    if (fromLength < 1e-6f || toLength < 1e-6f) return Lerp(from, to, t);
    const engine::Vector3 a = from * (1.0f / fromLength);
    const engine::Vector3 b = to * (1.0f / toLength);
    const float length = fromLength + (toLength - fromLength) * t;
    // Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN.
    const float cosine = engine::Mathf::Clamp(engine::Vector3::Dot(a, b), -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    // For nearly equal directions the sine below is close to zero and would be a divisor; blending
    // and normalising gives the same direction.
    if (angle < 1e-5f) return Lerp(a, b, t).Normalized() * length;
    engine::Vector3 axisEnd = b;
    if (std::sin(angle) < 1e-5f) {
        // Opposite directions: turn through any perpendicular.
        engine::Vector3 side = engine::Vector3::Cross(a, engine::Vector3(0.0f, 1.0f, 0.0f));
        // The first cross product vanishes when a lies along the y axis; the x axis is then
        // certain not to be parallel to it.
        if (side.SqrMagnitude() < 1e-8f) side = engine::Vector3::Cross(a, engine::Vector3(1.0f, 0.0f, 0.0f));
        const engine::Vector3 perpendicular = side.Normalized();
        const float turned = angle * t;
        return (a * std::cos(turned) + perpendicular * std::sin(turned)) * length;
    }
    const float s = std::sin(angle);
    // The two sine weights keep the direction at unit length and its turning rate even in t.
    const engine::Vector3 direction = a * (std::sin((1.0f - t) * angle) / s) + axisEnd * (std::sin(t * angle) / s);
    return direction * length;
}

CharacterCreatorPreview::CharacterCreatorPreview(PreviewRenderer& renderer, BackgroundShader shaderMode)
    : previewRenderer(&renderer) {
    engine::Transform* camera = renderer.CameraTransform();
    if (!camera) throw std::logic_error("CharacterCreatorPreview: the preview renderer has no camera");
    cameraTransform = camera;
    camera->SetPosition(kStartPosition);
    camera->SetRotation(engine::Quaternion::Euler(kStartAngles));
    if (engine::Camera* component = renderer.CameraComponent()) {
        component->SetFieldOfView(fieldOfView);
        component->SetBackgroundColor(kCameraBackground);
        component->SetNearClipPlane(NEAR_CLIP);
    }

    // The shader is looked up before any scene object is made: a constructor that throws never
    // runs its destructor, so objects created earlier would stay in the scene.
    const char* shaderName = ShaderName(shaderMode);
    backgroundShader = engine::Shader::Find(shaderName);
    if (!backgroundShader) throw std::runtime_error(std::string("CharacterCreatorPreview: no shader ") + shaderName);

    engine::Scene& scene = renderer.GetScene();
    engine::Object* light = scene.CreateObject("Key Light");
    light->GetTransform().SetRotation(engine::Quaternion::Euler(30.0f, 130.0f, 270.0f));
    auto* key = light->AddComponent<engine::Light>();
    key->SetType(engine::LightType::Directional);
    key->SetIntensity(1.0f);
    key->SetColor(kKeyLightColor);
    keyLight = light;

    if (auto bytes = engine::Resources::LoadBytes(BACKDROP_TEXTURE)) {
        auto texture = std::make_unique<engine::Texture2D>(1, 1);
        if (texture->LoadImage(*bytes)) {
            backdropTexture = std::move(texture);
        } else {
            engine::Log::Warning("CharacterCreatorPreview: the backdrop texture is no picture");
        }
    }

    engine::Object* plane = scene.CreateObject("Ground Plane");
    backgroundMaterial = std::make_unique<engine::Material>(backgroundShader);
    groundMesh = CreateGroundPlane();
    plane->AddComponent<engine::MeshFilter>()->SetSharedMesh(groundMesh.get());
    plane->AddComponent<engine::MeshRenderer>()->SetSharedMaterial(backgroundMaterial.get());
    plane->GetTransform().SetRotation(engine::Quaternion::Euler(0.0f, 180.0f, 0.0f));
    plane->GetTransform().SetPosition(engine::Vector3(0.0f, 0.0f, 1.0f));
    ground = plane;
    // backdropTexture is still null here if the picture could not be loaded; the stage is built
    // all the same.
    if (static_cast<int>(shaderMode) < 2) backgroundMaterial->SetTexture("_MainTex", backdropTexture.get());

    SetBackgroundColor(RGBAColor(0.0f, 0.0f, 0.0f, 1.0f));
    Hide();
}

CharacterCreatorPreview::~CharacterCreatorPreview() {
    // The renderers hold the material and the mesh by pointer: they go first, at once.
    for (engine::Ref<engine::Object>* held : {&ground, &keyLight, &directionalLight}) {
        if (engine::Object* object = held->Get()) object->GetScene().DestroyImmediate(object);
        *held = nullptr;
    }
}

// Objects already gone are skipped, but shown_ changes regardless, because AddDirLight reads it
// for a light made later.
void CharacterCreatorPreview::SetActive(bool active) {
    for (engine::Object* object : {ground.Get(), keyLight.Get(), directionalLight.Get()}) {
        if (object) object->SetActive(active);
    }
    shown_ = active;
}

void CharacterCreatorPreview::Show() { SetActive(true); }
void CharacterCreatorPreview::Hide() { SetActive(false); }

// The added directional light stays until the destructor. Material and mesh are kept too, so
// colour calls still succeed with no ground to show them. The cleared refs make a second call
// harmless.
void CharacterCreatorPreview::Destroy() {
    for (engine::Ref<engine::Object>* held : {&ground, &keyLight}) {
        if (engine::Object* object = held->Get()) object->GetScene().DestroyImmediate(object);
        *held = nullptr;
    }
}

bool CharacterCreatorPreview::SetBackgroundColor(const RGBAColor& color) {
    if (!backgroundMaterial) return false;
    backgroundMaterial->SetColor("_Color", color.ToColor());
    return true;
}

RGBAColor CharacterCreatorPreview::GetBackgroundColor() const {
    if (!backgroundMaterial) return RGBAColor(0.0f, 0.0f, 0.0f, 1.0f);
    return RGBAColor(backgroundMaterial->GetColor("_Color"));
}

void CharacterCreatorPreview::UpdateActiveCharacterCamera(const std::string& category, bool instantMove) {
    if (category.empty()) return;
    const auto position = cameraPositions().find(category);
    const auto rotation = cameraRotations().find(category);
    // An unknown category leaves the remembered one, the lens and any running move as they were.
    if (position == cameraPositions().end() || rotation == cameraRotations().end()) return;
    activeCharacterCamera_ = category;
    if (PreviewRenderer* renderer = previewRenderer.Get()) {
        if (engine::Camera* camera = renderer->CameraComponent()) {
            // fieldOfView is a public field, so it is applied again here; a changed value takes
            // effect with the next category, at once even when the move itself is gradual.
            camera->SetFieldOfView(fieldOfView);
            camera->SetNearClipPlane(NEAR_CLIP);
        }
    }
    MoveTo(position->second, rotation->second, instantMove);
}

// At 0.5 the camera goes to z 1.4 with a tilt of 8 degrees; at 1.5 it overshoots to z 2.8 and 24
// degrees. The remembered category does not change.
void CharacterCreatorPreview::UpdateCameraLocationExternal(float value, bool instantMove) {
    MoveTo(Lerp(fadePosMin, fadePosMax, value), Lerp(fadeRotMin, fadeRotMax, value), instantMove);
}

void CharacterCreatorPreview::MoveTo(const engine::Vector3& position, const engine::Vector3& angles, bool instantMove) {
    engine::Transform* camera = cameraTransform.Get();
    if (!camera) return;
    if (instantMove) {
        camera->SetPosition(position);
        camera->SetRotation(engine::Quaternion::Euler(angles));
        return;
    }
    PreviewRenderer* renderer = previewRenderer.Get();
    if (!renderer) return;
    // A gradual move replaces the one under way; otherwise two routines would pull the camera to
    // different targets each frame.
    renderer->StopAllRoutines();
    if (MathHelp::Vector3NearlyEqual(camera->Position(), position, NEARLY_EQUAL)) return;
    renderer->StartRoutine(MoveCamera(position, angles, false));
}

// The bool is ignored: the routine returned is always the gradual move. cameraMoveSpeed is read
// now, so a later change affects the next move only.
engine::Routine CharacterCreatorPreview::MoveCamera(engine::Vector3 toPos, engine::Vector3 toRot, bool) {
    return MoveCameraRoutine(cameraTransform, toPos, toRot, cameraMoveSpeed);
}

// Static, with its arguments taken by value, because the coroutine lives on across frames: it
// needs neither the stage nor the caller's variables once started.
engine::Routine CharacterCreatorPreview::MoveCameraRoutine(engine::Ref<engine::Transform> camera, engine::Vector3 toPos,
                                                           engine::Vector3 toRot, float speed) {
    engine::Transform* start = camera.Get();
    // Written as a negated comparison so that a NaN speed is refused along with zero and negative
    // ones.
    if (!start || !(speed > 0.0f)) co_return;
    const engine::Quaternion target = engine::Quaternion::Euler(toRot);
    // Duration in seconds, fixed at the start: from z 0.7 to z 2.1 at speed 1 takes 1.4.
    const float length = (toPos - start->Position()).Magnitude() / speed;
    float elapsed = 0.0f;
    while (elapsed <= length) {
        engine::Transform* transform = camera.Get();
        if (!transform) co_return;
        const float f = length > 0.0f ? elapsed / length : 1.0f;
        // Each step starts from where the camera is now, so f is a share of the remaining way.
        // Steps with f 0.1 and then 0.2 leave 0.9 × 0.8 = 0.72 of it, which closes in faster than
        // an even glide.
        transform->SetPosition(SlerpPositions(transform->Position(), toPos, f));
        transform->SetRotation(engine::Quaternion::Slerp(transform->Rotation(), target, f));
        elapsed += engine::Time::DeltaTime();
        co_await engine::NextFrame{};
    }
}

std::unique_ptr<engine::Mesh> CharacterCreatorPreview::CreateGroundPlane() {
    return CreateBackgroundMesh(8.0f, 8.0f, -4.0f, 0.0f, 15).GetMesh();
}

// Camera and added light stay put. Moving the key light does not alter the shading, as a
// directional light works by its rotation alone.
void CharacterCreatorPreview::Position(const engine::Vector3& position) {
    if (engine::Object* object = ground.Get()) object->GetTransform().SetPosition(position);
    if (engine::Object* object = keyLight.Get()) object->GetTransform().SetPosition(position);
}

void CharacterCreatorPreview::SetKeyLightIntensity(float intensity) {
    if (engine::Object* object = keyLight.Get()) {
        if (auto* light = object->GetComponent<engine::Light>()) light->SetIntensity(intensity);
    }
}

void CharacterCreatorPreview::AddDirLight() {
    PreviewRenderer* renderer = previewRenderer.Get();
    if (!renderer) return;
    engine::Object* object = renderer->GetScene().CreateObject("Directional Light");
    object->GetTransform().SetRotation(engine::Quaternion::Euler(170.0f, 0.0f, 0.0f));
    auto* light = object->AddComponent<engine::Light>();
    light->SetType(engine::LightType::Directional);
    light->SetIntensity(0.5f);
    light->SetColor(engine::Color(1.0f, 0.95f, 1.0f));
    // Joins the stage in its current state, so a light added while hidden stays dark until Show.
    object->SetActive(shown_);
    directionalLight = object;
}

} // namespace qv
