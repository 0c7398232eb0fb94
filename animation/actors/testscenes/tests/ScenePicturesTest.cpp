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

using ScenePictures = test::BuiltinPair;

// Writes files and checks only that each shot succeeds; whether the poses look right is left to
// whoever opens them.
TEST_F(ScenePictures, OnePerFamily) {
    const char* dir = std::getenv("QV_TEST_OUTPUT");
    // The folder is tested first and skips the test when it is not set, so dir is not null from
    // here on.
    if (!dir || engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "set QV_TEST_OUTPUT, needs OpenGL";
    auto record = Load("Content/scenes", tools::BuiltinContent::kScene);
    ASSERT_TRUE(record);
    // Kept in the fixture's member and not in a local.
    room = Instantiate(*record);
    ASSERT_TRUE(room);
    room->SetActive(true);
    const engine::Json hill = test::Hill();
    // One set of settings holds the keys for all the scenes below, and the lambdas capture it by
    // reference, so it has to outlive the loop.
    const engine::Json settings = {{"bendCurve", hill}, {"handCurve", hill}, {"hipsCurve", hill},
                                   {"bend", {{"maxBendPos", {0, -0.4, 0.35}}, {"minBendPos", {0, 0.15, 0.05}}}},
                                   {"slide", {{"maxSlide", 0.3}, {"reachPadding", 0.0}, {"hipsWeightCurve", hill}}}};
    struct Shot {
        const char* file;
        float miraScale, tomasScale, apart;
        // Called only once the unrigged picture is taken, so the two differ by the rig this adds.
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
        // Four is the length of ".png", so scene_bend.png becomes scene_bend_unrigged.png; each
        // file name in the table needs an ending of that length.
        unrigged.insert(unrigged.size() - 4, "_unrigged");
        // Shot straight after Stand, before any scene is put on.
        EXPECT_TRUE(Shoot(std::filesystem::path(dir) / unrigged, s.apart));
        engine::Component* part = s.make(*this);
        while (!(AnimTime(mira) > 0.45f && AnimTime(mira) < 0.55f)) Frames();
        // The picture needs a pose solved with targets from within the hold, which are one frame
        // old when they are used.
        Frames();
        EXPECT_TRUE(Shoot(std::filesystem::path(dir) / s.file, s.apart));
        // Clears the rigs too, so the next unrigged picture shows the plain clip.
        Remove(part);
    }
}

} // namespace
} // namespace qv
