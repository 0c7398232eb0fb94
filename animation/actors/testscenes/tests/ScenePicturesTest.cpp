// One picture per family of test scenes, for the eye, in the living room: run with QV_TEST_OUTPUT
// set to a folder. Each is shot in the hold of the clip's loop, beside the same pair unrigged.
#include "animation/actors/testscenes/tests/BuiltinPair.h"

#include "animation/actors/testscenes/ForceChokeInteractionTEST.h"
#include "animation/actors/testscenes/HipsTest.h"
#include "animation/actors/testscenes/HugTESTInteraction.h"
#include "animation/actors/testscenes/KissInteractionTest.h"
#include "animation/actors/testscenes/ShakeTest.h"
#include "content/SceneContent.h"
#include "content/SceneInstance.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Light.h"
#include "engine/PngCodec.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace qv {
namespace {

using engine::Vector3;

class ScenePictures : public test::BuiltinPair {
public:
    bool Shoot(const std::filesystem::path& file, float apart) {
        engine::RenderSettings::SetAmbientLight({0.42f, 0.4f, 0.38f, 1.0f});
        engine::Object* cameraObject = room->Instance->GetScene().Find("Camera", true);
        if (!cameraObject) return false;
        cameraObject->SetActive(true);
        auto* camera = cameraObject->GetComponent<engine::Camera>();
        cameraObject->GetTransform().SetPosition({-3.0f, 1.2f, apart / 2});
        cameraObject->GetTransform().SetRotation(engine::Quaternion::Euler(5, 90, 0));
        camera->SetFieldOfView(50);
        const int W = 480, H = 480;
        engine::RenderTexture target(W, H, 24, engine::RenderTextureFormat::ARGB32, 4);
        camera->SetTargetTexture(&target);
        camera->SetAspect(1.0f);
        camera->Render();
        camera->SetTargetTexture(nullptr);
        cameraObject->SetActive(false);
        engine::Texture2D out(W, H, engine::TextureFormat::RGBA32, false);
        engine::RenderTexture* previous = engine::RenderTexture::Active();
        engine::RenderTexture::SetActive(&target);
        out.ReadPixels(engine::Rect(0, 0, W, H), 0, 0);
        engine::RenderTexture::SetActive(previous);
        return engine::PngCodec::Save(out.ToImage(), file);
    }
};

TEST_F(ScenePictures, OnePerFamily) {
    const char* dir = std::getenv("QV_TEST_OUTPUT");
    if (!dir || engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "set QV_TEST_OUTPUT, needs OpenGL";
    auto record = Load("Content/scenes", tools::BuiltinContent::kScene);
    ASSERT_TRUE(record);
    room = Instantiate(*record);
    ASSERT_TRUE(room);
    room->SetActive(true);
    const engine::Json hill = test::Hill();
    const engine::Json settings = {{"bendCurve", hill}, {"handCurve", hill}, {"hipsCurve", hill},
                                   {"bend", {{"maxBendPos", {0, -0.4, 0.35}}, {"minBendPos", {0, 0.15, 0.05}}}},
                                   {"slide", {{"maxSlide", 0.3}, {"reachPadding", 0.0}, {"hipsWeightCurve", hill}}}};
    struct Shot {
        const char* file;
        float miraScale, tomasScale, apart;
        std::function<engine::Component*(ScenePictures&)> make;
    } shots[] = {
        {"scene_bend.png", 1.3f, 1.0f, 0.9f, [&](ScenePictures& f) {
             return f.Put<ForceChokeInteractionTEST>(f.mira, [&](ForceChokeInteractionTEST& c) { c.settings = settings; });
         }},
        {"scene_hands.png", 1.0f, 1.0f, 0.55f, [&](ScenePictures& f) {
             return f.Put<ShakeTest>(f.mira, [&](ShakeTest& c) { c.settings = settings; });
         }},
        {"scene_hug.png", 1.0f, 1.3f, 0.45f, [&](ScenePictures& f) {
             return f.Put<HugTESTInteraction>(f.mira, [&](HugTESTInteraction& c) { c.settings = settings; });
         }},
        {"scene_kiss.png", 1.3f, 1.0f, 0.45f, [&](ScenePictures& f) {
             return f.Put<KissInteractionTest>(f.mira, [&](KissInteractionTest& c) { c.settings = settings; });
         }},
        {"scene_hips.png", 1.0f, 1.0f, 1.1f, [&](ScenePictures& f) {
             return f.Put<HipsTest>(f.mira, [&](HipsTest& c) { c.settings = settings; });
         }},
    };
    for (const Shot& s : shots) {
        SCOPED_TRACE(s.file);
        Stand(s.miraScale, s.tomasScale, s.apart);
        std::string unrigged = s.file;
        unrigged.insert(unrigged.size() - 4, "_unrigged");
        EXPECT_TRUE(Shoot(std::filesystem::path(dir) / unrigged, s.apart));
        engine::Component* part = s.make(*this);
        while (!(AnimTime(mira) > 0.45f && AnimTime(mira) < 0.55f)) Frames();
        Frames();
        EXPECT_TRUE(Shoot(std::filesystem::path(dir) / s.file, s.apart));
        Remove(part);
    }
}

} // namespace
} // namespace qv
