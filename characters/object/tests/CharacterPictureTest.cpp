// Two characters of the shipped items side by side, drawn with their part gradients.
#include "characters/object/tests/ShippedCharacterFixture.h"

#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Light.h"
#include "engine/Texture.h"

#include <cstdlib>

namespace qv {
namespace {

using test::ShippedCharacterFixture;

// The three tallies are independent: a bright navy pixel raises both figure and navy. Navy and
// skin exclude each other, since one needs blue well above red and the other needs red above green
// above blue.
struct Counts {
    int figure = 0, navy = 0, skin = 0;
};

// Navy cloth: blue above red and green; skin: red above green above blue.
Counts Count(const engine::Texture2D& picture, int x0, int x1) {
    // Columns run from x0 up to but not including x1, so the halves 0..120 and 120..240 share no
    // column and no pixel is counted for both characters.
    Counts c;
    for (int y = 0; y < picture.Height(); ++y) {
        for (int x = x0; x < x1; ++x) {
            const engine::Color p = picture.GetPixel(x, y);
            if (p.r + p.g + p.b > 0.1f) ++c.figure;
            // The ratios alone would pass a nearly black pixel with a trace of blue, so blue must
            // also exceed 0.08. For example (0.10, 0.12, 0.25) counts: 0.25 is above 0.14, 0.144
            // and 0.08.
            if (p.b > p.r * 1.4f && p.b > p.g * 1.2f && p.b > 0.08f) ++c.navy;
            if (p.r > p.g * 1.05f && p.g > p.b * 1.05f && p.r > 0.45f) ++c.skin;
        }
    }
    return c;
}

TEST_F(ShippedCharacterFixture, TwoShippedCharactersAreDrawnInTheirColours) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    auto male = Make("male");
    auto female = Make("female");
    male->AvatarObject()->GetTransform().SetPosition({-0.35f, 0, 0});
    female->AvatarObject()->GetTransform().SetPosition({0.35f, 0, 0});
    Frames(1);

    engine::Object* cam = scene.CreateObject("Camera");
    cam->GetTransform().SetPosition({0, 0.95f, 3.4f});
    cam->GetTransform().SetEulerAngles({0, 180, 0});
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->SetFieldOfView(40);
    camera->SetBackgroundColor({0, 0, 0, 1});
    engine::Object* sun = scene.CreateObject("Sun");
    sun->GetTransform().SetEulerAngles({30, 160, 0});
    sun->AddComponent<engine::Light>()->SetType(engine::LightType::Directional);

    const int w = 240, h = 200;
    engine::RenderTexture target(w, h, 24, engine::RenderTextureFormat::ARGB32, 1);
    camera->SetTargetTexture(&target);
    camera->Render();
    // The target is a local of this test while the camera belongs to the scene, so the camera must
    // not keep pointing at it.
    camera->SetTargetTexture(nullptr);
    engine::Texture2D picture(w, h, engine::TextureFormat::RGBA32, false);
    // ReadPixels copies from the active render texture, which is state shared by everything that
    // draws. The earlier one is put back so that nothing after this reads from the local target.
    engine::RenderTexture* previous = engine::RenderTexture::Active();
    engine::RenderTexture::SetActive(&target);
    picture.ReadPixels(engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
    engine::RenderTexture::SetActive(previous);
    // Written before the expectations, so the picture is there to look at when they fail.
    if (const char* out = std::getenv("QV_PICTURE_OUT")) test::WriteBytes(out, picture.EncodeToPNG());

    // The camera looks back at the two: the male (at -x) stands on the picture's right.
    for (const auto& [name, counts] : {std::pair{"female", Count(picture, 0, w / 2)}, std::pair{"male", Count(picture, w / 2, w)}}) {
        SCOPED_TRACE(name);
        // 240 * 200 / 20 is 2400 pixels, a tenth of the 24000 in one half.
        EXPECT_GT(counts.figure, w * h / 20) << "a figure in its half";
        EXPECT_GT(counts.navy, 80) << "its navy top and bottom";
        EXPECT_GT(counts.skin, 40) << "its skin";
    }
    // Row h - 3 is near the top because rows count upwards from the bottom. The camera clears to
    // black, so untouched pixels have a red of exactly 0.
    EXPECT_EQ(picture.GetPixel(2, h - 3).r, 0.0f) << "a top corner shows the background";
    EXPECT_EQ(picture.GetPixel(w / 2, h - 3).r, 0.0f) << "nothing between them at the top";
}

} // namespace
} // namespace qv
