/*
 * Shows the current cue as a textured quad that keeps its place in the camera's view.
 * UpdateSubtitle picks the cue, SetText lets only a changed text through, RedrawText paints it
 * into the texture and notes its line count and aspect, and FollowCamera turns those into the
 * quad's position and size. Start creates the texture and leaves the display off, so
 * ToggleDrawer(true) has to come after it.
 */
#include "render/HardcodedSubtitleDrawer.h"

#include "render/SubtitleCue.h"

#include "engine/Camera.h"
#include "engine/Font.h"
#include "engine/Image.h"
#include "engine/Material.h"
#include "engine/Mathf.h"
#include "engine/Matrix4x4.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

constexpr int TEXT_PIXEL_SIZE = 48;
// Wider than the outline's 3 pixels, so the rim around the outermost letters still fits in the
// texture.
constexpr int PADDING = 4;
// The dark rim around every letter, in texture pixels: white text stays readable on a light wall.
constexpr float OUTLINE = 3.0f;
constexpr int OUTLINE_STEPS = 16;
// Bounds the texture a very long cue could ask for.
constexpr int MAX_TEXTURE_SIDE = 4096;

// A square of side 1 centred on its origin, so that the object's scale is directly the text's
// width and height. It faces -z, back towards a camera whose rotation it shares.
std::unique_ptr<engine::Mesh> MakeQuad() {
    auto mesh = std::make_unique<engine::Mesh>("SubtitleQuad");
    mesh->SetVertices({{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}});
    mesh->SetNormals(std::vector<engine::Vector3>(4, engine::Vector3(0, 0, -1)));
    mesh->SetUv({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    mesh->SetTriangles({0, 1, 2, 0, 2, 3}, 0);
    mesh->RecalculateBounds();
    return mesh;
}

// Half the height of what the camera sees at this distance. An orthographic view is equally high
// everywhere; a 60 degree lens at 0.5 gives 0.5 * tan(30°) = 0.289.
float HalfHeightAt(const engine::Camera& camera, float distance) {
    if (camera.Orthographic()) return camera.OrthographicSize();
    return distance * std::tan(camera.FieldOfView() * 0.5f * engine::Mathf::Deg2Rad);
}

} // namespace

// Defined here, where the engine types are complete: the header only declares them, and the
// unique_ptr members need the full types to delete them.
HardcodedSubtitleDrawer::HardcodedSubtitleDrawer() = default;
HardcodedSubtitleDrawer::~HardcodedSubtitleDrawer() = default;

void HardcodedSubtitleDrawer::Start() {
    quad = MakeQuad();
    textTexture = std::make_unique<engine::Texture2D>(1, 1, engine::TextureFormat::RGBA32, false);
    textMaterial = std::make_unique<engine::Material>("Quorvane/FX/PremultUnlit-CG");
    textMaterial->SetName("SubtitleText");
    textMaterial->SetMainTexture(textTexture.get());
    engine::Object& object = GetObject();
    engine::MeshFilter* filter = object.GetComponent<engine::MeshFilter>();
    if (!filter) filter = object.AddComponent<engine::MeshFilter>();
    filter->SetSharedMesh(quad.get());
    engine::MeshRenderer* renderer = object.GetComponent<engine::MeshRenderer>();
    if (!renderer) renderer = object.AddComponent<engine::MeshRenderer>();
    renderer->SetSharedMaterial(textMaterial.get());
    fontRenderer = renderer;
    // A camera set before Start is kept; the parent's is only the fallback.
    if (!currentCamera) {
        if (engine::Transform* parent = GetTransform().Parent()) currentCamera = parent->GetObject().GetComponent<engine::Camera>();
    }
    displayEnabled = false;
    renderer->SetEnabled(false);
    FollowCamera();
}

void HardcodedSubtitleDrawer::LateUpdate() { FollowCamera(); }

void HardcodedSubtitleDrawer::ToggleDrawer(bool toggle) {
    displayEnabled = toggle;
    // Emptied in both directions, so switching on again does not bring back the cue that was
    // showing when it was switched off.
    SetText("");
    if (engine::MeshRenderer* renderer = fontRenderer.Get()) renderer->SetEnabled(toggle);
}

void HardcodedSubtitleDrawer::ClearSubtitle() {
    subtitles.clear();
    startTimeMS = 0;
    // The text must be emptied here, as UpdateSubtitle returns early on an empty list and would
    // leave the last cue standing.
    SetText("");
}

void HardcodedSubtitleDrawer::SetSubtitle(const std::vector<SubtitlePacket>& cues, std::int32_t start) {
    subtitles = cues;
    startTimeMS = start;
}

void HardcodedSubtitleDrawer::UpdateSubtitle(std::int32_t currentTimeMS) {
    if (subtitles.empty() || !displayEnabled) return;
    // When no cue is found the last text stays.
    if (const SubtitlePacket* cue = SubtitleCue::At(subtitles, currentTimeMS)) SetText(cue->subtitle);
}

void HardcodedSubtitleDrawer::SetAspectRatio(AspectRatio aspect) {
    characterSize = aspect == AspectRatio::w9h16 ? 0.002f : 0.003f;
    FollowCamera();
}

void HardcodedSubtitleDrawer::SetCurrentCamera(engine::Camera* camera) {
    currentCamera = camera;
    FollowCamera();
}

void HardcodedSubtitleDrawer::SetText(std::string value) {
    if (value == text) return;
    text = std::move(value);
    RedrawText();
    FollowCamera();
}

void HardcodedSubtitleDrawer::RedrawText() {
    lineCount = 0;
    if (!textTexture) return;
    const std::shared_ptr<engine::Font> font = engine::Font::Default();
    if (text.empty() || !font) {
        textTexture->Reinitialize(1, 1);
        textTexture->SetPixels32({engine::Color32{0, 0, 0, 0}});
        textTexture->Apply(false);
        return;
    }
    const engine::TextLayout layout = font->Layout(text, TEXT_PIXEL_SIZE);
    // The padding goes on both sides: a layout 300.2 wide gives 301 + 8 = 309 pixels.
    const int width = std::clamp(static_cast<int>(std::ceil(layout.Width())) + 2 * PADDING, 1, MAX_TEXTURE_SIDE);
    const int height = std::clamp(static_cast<int>(std::ceil(layout.Height())) + 2 * PADDING, 1, MAX_TEXTURE_SIDE);
    engine::Image image(width, height, engine::Color32{255, 255, 255, 0});
    // Heights count upwards from the bottom of the image: the first baseline lies one ascender
    // below the top padding, and each further line is lower.
    float baseline = static_cast<float>(height - PADDING) - layout.ascender;
    for (const engine::ShapedLine& line : layout.lines) {
        // Centres each line by itself: one 200 wide in a 309 pixel texture starts at 54.5.
        const float x = (static_cast<float>(width) - line.width) / 2.0f;
        // The rim is the same line drawn in black at 16 points of a circle, 22.5 degrees apart.
        // The white line must come last, or the black copies would cover it.
        for (int step = 0; step < OUTLINE_STEPS; ++step) {
            const float angle = 2.0f * engine::Mathf::PI * static_cast<float>(step) / OUTLINE_STEPS;
            font->DrawLine(image, line, {x + OUTLINE * std::cos(angle), baseline + OUTLINE * std::sin(angle)}, layout.pixelSize,
                           engine::Color(0.0f, 0.0f, 0.0f, 1.0f));
        }
        font->DrawLine(image, line, {x, baseline}, layout.pixelSize, engine::Color::White());
        baseline -= layout.lineAdvance;
    }
    textTexture->Reinitialize(width, height);
    textTexture->SetFromImage(image);
    textTexture->Apply(false);
    lineCount = std::max(1, layout.LineCount());
    textAspect = static_cast<float>(width) / static_cast<float>(height);
}

void HardcodedSubtitleDrawer::FollowCamera() {
    engine::Camera* camera = currentCamera.Get();
    if (!camera) return;
    // How much larger the camera's view is than the text's fixed lens at the text's distance.
    const float lens = TEXT_DISTANCE * std::tan(FONT_FIELD_OF_VIEW * 0.5f * engine::Mathf::Deg2Rad);
    // Scaling offset and size by this ratio keeps the text's share of the view the same for any
    // lens. At 60 degrees it is 0.289 / 0.088 = 3.27, and the text's middle sits 0.075 / 0.088 =
    // 85% of the way from the centre to the lower edge, as it would at 20 degrees.
    const float scale = HalfHeightAt(*camera, TEXT_DISTANCE) / lens;

    engine::Transform& cameraTransform = camera->GetTransform();
    const engine::Quaternion rotation = cameraTransform.Rotation();
    GetTransform().SetPosition(cameraTransform.Position() +
                               rotation * engine::Vector3(0, -HEIGHT_OFFSET * scale, TEXT_DISTANCE));
    GetTransform().SetRotation(rotation);
    // One line at character size 0.003 is 0.012 high before scaling, about 7% of the view's
    // height. An empty text counts as one line, so the scale does not fall to zero.
    const float height = characterSize * LINE_HEIGHT_PER_CHARACTER_SIZE * static_cast<float>(std::max(1, lineCount)) * scale;
    GetTransform().SetLocalScale({height * textAspect, height, 1.0f});

    if (textMaterial) {
        const engine::Matrix4x4 projection = engine::Matrix4x4::Perspective(
            FONT_FIELD_OF_VIEW, camera->Aspect(), camera->NearClipPlane(), camera->FarClipPlane());
        textMaterial->SetMatrix("_FontProjection", projection);
    }
}

} // namespace qv
