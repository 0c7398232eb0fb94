// The transition schedule of an instruction, the stored options and the page's lists of them, and
// the catalogue of named volumes the transitions drive.
#include "render/InOutTransitionController.h"
#include "render/PostProcessingController.h"
#include "render/QuorvaneBlurFade.h"
#include "render/QuorvanePixelFade.h"
#include "render/TransitionFactory.h"
#include "render/VolumeWeightTransition.h"

#include "render/ShaderLibrary.h"
#include "host/startup/ShaderService.h"
#include "staging/IPostProcessingVolumeSource.h"

#include "engine/Log.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/PostProcessVolume.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Shader.h"

#include <gtest/gtest.h>

#include <fstream>

#include <string>
#include <vector>

namespace qv {
namespace {

using engine::Json;

// Collects the error lines logged during its lifetime. The sink holds a pointer to this object, so
// it must stay in place and must be removed before the object goes. Since lines is declared before
// sink, the vector exists before the first message can arrive.
struct Errors {
    std::vector<std::string> lines;
    int sink = engine::Log::AddSink([this](engine::LogLevel level, const std::string& text) {
        if (level == engine::LogLevel::Error) lines.emplace_back(text);
    });
    ~Errors() { engine::Log::RemoveSink(sink); }
};

// The catalogue loaded from the program's own volume directory, on a scene of its own.
struct Catalogue {
    // The scene is a member, so it exists before the constructor body loads the volumes, and it is
    // destroyed only after the destructor body has unloaded them.
    engine::Scene scene;
    Catalogue() { PostProcessingController::GetInstanceAtLoad(); }
    ~Catalogue() { PostProcessingController::Unload(); }
};

TEST(TransitionOptions, FromTheStoredToken) {
    // A null token gives type None with value 0, unlike a token that has an id but no value, which
    // gets 0.1.
    const TransitionOptions none(Json(nullptr));
    EXPECT_EQ(none.Type, TransitionType::None);
    EXPECT_EQ(none.Value, 0.0f);
    const TransitionOptions noValue(Json::parse(R"({"id": 6})"));
    EXPECT_EQ(noValue.Type, TransitionType::FadeInPixel);
    EXPECT_FLOAT_EQ(noValue.Value, 0.1f);
    const TransitionOptions both(Json::parse(R"({"id": 3, "value": 0.3})"));
    EXPECT_EQ(both.Type, TransitionType::FadeOutWhite);
    EXPECT_FLOAT_EQ(both.Value, 0.3f);
    // An id that is not a number falls back to None and does not throw.
    const TransitionOptions odd(Json::parse(R"({"id": "x", "value": 0.3})"));
    EXPECT_EQ(odd.Type, TransitionType::None);
}

TEST(TransitionOptions, ThePagesListOfASide) {
    // Every entry of the list carries the value of the options it was made from, so 0.25 repeats
    // throughout. The in side lists None and the even ids.
    const TransitionOptions blur(TransitionType::FadeInBlur, 0.25f);
    EXPECT_EQ(blur.SerializeToJObject(true), Json::parse(R"({
        "transitions": [{"id": 0, "name": "None", "value": 0.25}, {"id": 2, "name": "Black", "value": 0.25},
                        {"id": 4, "name": "White", "value": 0.25}, {"id": 6, "name": "Pixelated", "value": 0.25},
                        {"id": 8, "name": "Blur", "value": 0.25}],
        "selectedTransition": {"id": 8, "name": "Blur", "value": 0.25}})"));
    const Json out = TransitionOptions(TransitionType::FadeOutPixel, 0.5f).SerializeToJObject(false);
    // The out side lists None and the odd ids, in ascending order.
    std::vector<int> ids;
    for (const Json& entry : out["transitions"]) ids.push_back(entry["id"].get<int>());
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 3, 5, 7}));
    EXPECT_EQ(out["selectedTransition"]["name"], "Pixelated");
    // A type of the other side, or past 8, has no name here.
    EXPECT_TRUE(TransitionOptions(TransitionType::FadeInBlack, 0.1f).SerializeToJObject(false)["selectedTransition"].is_null());
    // The cast makes a type outside the named ones. The selection becomes null and nothing is
    // thrown.
    EXPECT_TRUE(TransitionOptions(static_cast<TransitionType>(12), 0.1f).SerializeToJObject(true)["selectedTransition"].is_null());
}

TEST(TransitionFactory, OneTransitionPerType) {
    Catalogue catalogue;
    // A null pointer stands for no choice and gives no transition.
    EXPECT_EQ(TransitionFactory::GetTransitionFromType(nullptr), nullptr);
    // The range covers both ends: 0 is None and 9 lies just past the last type. Neither yields a
    // transition, and the eight between them each do.
    for (int id = 0; id <= 9; ++id) {
        SCOPED_TRACE(id);
        const TransitionOptions options(static_cast<TransitionType>(id), 0.1f);
        auto transition = TransitionFactory::GetTransitionFromType(&options);
        if (id == 0 || id == 9) {
            EXPECT_EQ(transition, nullptr);
            continue;
        }
        ASSERT_NE(transition, nullptr);
        EXPECT_EQ(transition->IsTransitionIn, id % 2 == 0);
        // Types 1 to 4 work through the weight of a volume. The later ones change a fade inside
        // the volume's profile, so the cast is tried only here.
        if (id <= 4) {
            auto* weight = dynamic_cast<VolumeWeightTransition*>(transition.get());
            ASSERT_NE(weight, nullptr);
            ASSERT_NE(weight->Volume(), nullptr);
            // The in and out transitions of one colour drive the same volume: ids 1 and 2 the
            // black one, 3 and 4 the white one.
            EXPECT_EQ(weight->Volume()->Name(), id <= 2 ? "BlackTransition" : "WhiteTransition");
        }
    }
}

// The state of a transition's volume: enabled, and its weight or fade.
struct VolumeState {
    bool enabled;
    float value;
};

TEST(InOutTransitionController, TheScheduleOfTwoSpansAndOfOverlappingOnes) {
    Catalogue catalogue;
    engine::PostProcessVolume* black = PostProcessingController::GetVolume("BlackTransition");
    engine::PostProcessVolume* white = PostProcessingController::GetVolume("WhiteTransition");
    ASSERT_TRUE(black && white);
    // Reads the live volume on every call, so each use sees the state left by the latest update.
    const auto weight = [](engine::PostProcessVolume* v) { return VolumeState{v->Enabled(), v->Weight()}; };

    // 10000 ms, a tenth each side: in 0..1000, out 9000..10000.
    InOutTransitionController ten(TransitionOptions(TransitionType::FadeInBlack, 0.1f),
                                  TransitionOptions(TransitionType::FadeOutWhite, 0.1f), 10000);
    // The in span is 10000 * 0.1 = 1000 ms long, and the out span starts its own length before the
    // end, at 10000 - 1000 = 9000.
    EXPECT_EQ(ten.InEndTime(), 1000);
    EXPECT_EQ(ten.OutStartTime(), 9000);
    struct Step {
        std::int32_t ms;
        VolumeState black, white;
    };
    // The in weight falls as 1 - t and the out weight rises as t: at 9500, t is (9500 - 9000) /
    // 1000 = 0.5. The end of a span belongs to it, so at 1000 black is still enabled although its
    // weight is already 0, and by 5000 it is off.
    for (const Step& s : {Step{0, {true, 1.0f}, {false, 0.0f}}, Step{500, {true, 0.5f}, {false, 0.0f}},
                          Step{1000, {true, 0.0f}, {false, 0.0f}}, Step{5000, {false, 0.0f}, {false, 0.0f}},
                          Step{9500, {false, 0.0f}, {true, 0.5f}}, Step{10000, {false, 0.0f}, {true, 1.0f}}}) {
        SCOPED_TRACE(s.ms);
        ten.UpdateTransitions(s.ms);
        EXPECT_EQ(weight(black).enabled, s.black.enabled);
        EXPECT_FLOAT_EQ(weight(black).value, s.black.value);
        EXPECT_EQ(weight(white).enabled, s.white.enabled);
        // White's weight is compared only while the volume is on. Black's is compared at every
        // step, because a finished in-transition leaves it at 0.
        if (s.white.enabled) {
            EXPECT_FLOAT_EQ(weight(white).value, s.white.value);
        }
    }
    // Reset switches both volumes off but leaves each weight at the end value of its transition.
    ten.ResetTransitions();
    EXPECT_FALSE(black->Enabled());
    EXPECT_FALSE(white->Enabled());
    EXPECT_FLOAT_EQ(white->Weight(), 1.0f) << "an out-transition rests at its end";

    // Overlapping spans: logged, the in-transition wins where both hold.
    Errors errors;
    InOutTransitionController overlap(TransitionOptions(TransitionType::FadeInBlack, 0.6f),
                                      TransitionOptions(TransitionType::FadeOutWhite, 0.6f), 1000);
    ASSERT_EQ(errors.lines.size(), 1u);
    EXPECT_EQ(errors.lines[0], "Overlapping times for in transition and out transition!  In Transition Value:0.6 "
                               "Out Transition Value: 0.6 Total length: 1000");
    // The spans are 0 to 600 and 400 to 1000, so both hold between 400 and 600. The controller
    // keeps these times in spite of the error.
    EXPECT_EQ(overlap.InEndTime(), 600);
    EXPECT_EQ(overlap.OutStartTime(), 400);
    // At 500 both spans hold and only the in-transition is set up.
    overlap.UpdateTransitions(500);
    EXPECT_TRUE(overlap.InTransition()->IsSetup());
    EXPECT_FALSE(overlap.OutTransition()->IsSetup());
    // At 700 the in span is over, so the out-transition starts late and joins its own schedule
    // part-way: (700 - 400) / 600 = 0.5.
    overlap.UpdateTransitions(700);
    EXPECT_FALSE(overlap.InTransition()->IsSetup());
    EXPECT_TRUE(overlap.OutTransition()->IsSetup());
    EXPECT_NEAR(white->Weight(), 0.5f, 1e-6f);
    overlap.ResetTransitions();
}

TEST(InOutTransitionController, ClampsZeroSpansAndNoLength) {
    Catalogue catalogue;
    engine::PostProcessVolume* black = PostProcessingController::GetVolume("BlackTransition");
    // Values past the length clamp to it, negative ones to 0.
    InOutTransitionController clamped(TransitionOptions(TransitionType::FadeInBlack, 1.5f),
                                      TransitionOptions(TransitionType::FadeOutBlack, -0.5f), 800);
    // 1.5 is held to the full length, 800. A share of -0.5 becomes a span of 0 ms, which starts at
    // the very end, 800 again.
    EXPECT_EQ(clamped.InEndTime(), 800);
    EXPECT_EQ(clamped.OutStartTime(), 800);

    // A span of no length is at its end (t = 1) at its single millisecond.
    InOutTransitionController zero(TransitionOptions(TransitionType::FadeInBlack, 0.0f),
                                   TransitionOptions(TransitionType::None, 0.0f), 1000);
    // Made after the controller, so it hears only the update: a zero span must be set up before it
    // is updated, or an error would be logged here.
    Errors errors;
    zero.UpdateTransitions(0);
    EXPECT_TRUE(errors.lines.empty());
    EXPECT_TRUE(black->Enabled());
    EXPECT_FLOAT_EQ(black->Weight(), 0.0f) << "in at t = 1: clear";
    // One millisecond later the span is over and the volume goes off.
    zero.UpdateTransitions(1);
    EXPECT_FALSE(black->Enabled());
    InOutTransitionController zeroOut(TransitionOptions(TransitionType::None, 0.0f),
                                      TransitionOptions(TransitionType::FadeOutBlack, 0.0f), 1000);
    // With no length the out span starts and ends at 1000, so this is the only time at which it
    // holds.
    zeroOut.UpdateTransitions(1000);
    EXPECT_FLOAT_EQ(black->Weight(), 1.0f) << "out at t = 1: full black";
    zeroOut.ResetTransitions();

    InOutTransitionController none(TransitionOptions(TransitionType::None, 0.1f),
                                   TransitionOptions(TransitionType::None, 0.1f), 1000);
    // Type None leaves a null pointer on that side, which updates and resets have to pass over
    // without harm.
    EXPECT_EQ(none.InTransition(), nullptr);
    EXPECT_EQ(none.OutTransition(), nullptr);
    none.UpdateTransitions(50);
    none.ResetTransitions();

    InOutTransitionController empty(TransitionOptions(TransitionType::FadeInBlack, 0.1f),
                                    TransitionOptions(TransitionType::FadeOutBlack, 0.1f), 0);
    // With a length of 0 no transition is made, whatever types were asked for, and an update
    // leaves the volumes alone.
    EXPECT_FALSE(empty.HasDuration());
    EXPECT_EQ(empty.InTransition(), nullptr);
    empty.UpdateTransitions(0);
    EXPECT_FALSE(black->Enabled());
}

TEST(TransitionBase, FadeTransitionsAndUpdatesBeforeSetup) {
    Catalogue catalogue;
    engine::PostProcessVolume* blurVolume = PostProcessingController::GetVolume("BlurTransition");
    engine::PostProcessVolume* pixelVolume = PostProcessingController::GetVolume("PixelTransition");
    const TransitionOptions inBlur(TransitionType::FadeInBlur, 0.1f), outPixel(TransitionType::FadeOutPixel, 0.1f);
    auto blur = TransitionFactory::GetTransitionFromType(&inBlur);
    auto pixel = TransitionFactory::GetTransitionFromType(&outPixel);

    Errors errors;
    // An update before Setup logs an error and changes nothing: the fade stays at 1, where the
    // volume starts.
    blur->Update(0.5f);
    EXPECT_EQ(errors.lines, (std::vector<std::string>{"Transition update when no setup called!"}));
    EXPECT_FLOAT_EQ(QuorvaneBlurFade::Find(blurVolume)->Fade(), 1.0f);

    // Setup enables the volume and puts it at t = 0, which for an in-transition is fade 0, the
    // full effect.
    blur->Setup();
    EXPECT_TRUE(blurVolume->Enabled());
    EXPECT_FLOAT_EQ(QuorvaneBlurFade::Find(blurVolume)->Fade(), 0.0f);
    // For an in-transition the fade equals t. Values above 1 are held to 1, as the 7 below shows.
    blur->Update(0.25f);
    EXPECT_FLOAT_EQ(QuorvaneBlurFade::Find(blurVolume)->Fade(), 0.25f);
    blur->Update(7.0f);
    EXPECT_FLOAT_EQ(QuorvaneBlurFade::Find(blurVolume)->Fade(), 1.0f) << "clamped";
    // Reset disables the volume and leaves the fade at the end of the transition, 1 for the in
    // side.
    blur->Reset();
    EXPECT_FALSE(blurVolume->Enabled());
    EXPECT_FLOAT_EQ(QuorvaneBlurFade::Find(blurVolume)->Fade(), 1.0f);

    // The out side runs the other way, fade = 1 - t: 1 after Setup, 0.25 at t = 0.75, and 0 at
    // rest after Reset.
    pixel->Setup();
    EXPECT_FLOAT_EQ(QuorvanePixelFade::Find(pixelVolume)->Fade(), 1.0f);
    pixel->Update(0.75f);
    EXPECT_FLOAT_EQ(QuorvanePixelFade::Find(pixelVolume)->Fade(), 0.25f);
    pixel->Reset();
    EXPECT_FLOAT_EQ(QuorvanePixelFade::Find(pixelVolume)->Fade(), 0.0f);
    EXPECT_FALSE(pixelVolume->Enabled());

    // A volume whose profile lacks the fade is not switched on; the transition counts as set up.
    pixelVolume->RemoveEffect(QuorvanePixelFade::NAME);
    // A new transition is made after the effect was removed, so it meets the volume without its
    // fade.
    auto bare = TransitionFactory::GetTransitionFromType(&outPixel);
    bare->Setup();
    EXPECT_TRUE(bare->IsSetup());
    EXPECT_FALSE(pixelVolume->Enabled());
    // Both calls have to pass without a fade to write to. Callers rely on this, since IsSetup is
    // true even though the volume never came on.
    bare->Update(0.5f);
    bare->Reset();
}

TEST(PostProcessingController, LiveVolumesByName) {
    Catalogue catalogue;
    EXPECT_EQ(PostProcessingController::GetVolume("NoSuchVolume"), nullptr);
    EXPECT_EQ(engine::PostProcessVolume::Find("NoSuchVolume"), nullptr);
    EXPECT_EQ(PostProcessingController::GetVolume("blurtransition"), nullptr) << "names are case-sensitive";
    engine::PostProcessVolume* first = PostProcessingController::GetVolume("BlurTransition");
    ASSERT_NE(first, nullptr);
    // A repeated lookup returns the same live volume and does not make a second one, which is what
    // lets the transitions and the filters share state.
    EXPECT_EQ(PostProcessingController::GetVolume("BlurTransition"), first);
    // The volumes hang under one parent object, which belongs to the scene and goes when the scene
    // is emptied.
    EXPECT_EQ(first->GetTransform().Parent()->GetObject().Name(), "PostProcessing");
    EXPECT_FALSE(first->Enabled()) << "volumes start off";
    // The image filters reach the same volumes.
    ASSERT_NE(IPostProcessingVolumeSource::Current(), nullptr);
    EXPECT_EQ(IPostProcessingVolumeSource::Current()->GetVolume("BlurTransition"), first);
    for (const char* name : {"BlackAndWhiteFilter", "SepiaFilter", "BlurFilter", "BloomFilter", "SeventiesFilter",
                             "VignetteFilter", "BlackTransition", "WhiteTransition", "PixelTransition"}) {
        EXPECT_NE(PostProcessingController::GetVolume(name), nullptr) << name;
    }
    // The instances are cleared before the scene is destroyed, so the controller keeps no pointer
    // to a destroyed volume. The pointer in first must not be used after this.
    PostProcessingController::ClearAllVolumeInstances();
    catalogue.scene.DestroyAll();
    engine::PostProcessVolume* fresh = nullptr;
    {
        // The parent went with the scene: a new load makes it again.
        PostProcessingController::GetInstanceAtLoad();
        fresh = PostProcessingController::GetVolume("BlurTransition");
    }
    // The lookup works again after the reload, and the new volume starts with its fade untouched
    // at 1.
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(QuorvaneBlurFade::Find(fresh)->Fade(), 1.0f);
}

TEST(PostProcessingController, MissingDirectoryAndBadEntries) {
    // The resource root is shared by the whole process, so it is kept here and put back at the
    // end.
    const auto root = engine::Resources::Root();
    // The process id in the name keeps test runs at the same time out of each other's folder.
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qv-volumes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "PostProcessing");
    engine::Resources::SetRoot(folder);
    {
        engine::Scene scene;
        Errors errors;
        PostProcessingController::GetInstanceAtLoad();
        // A missing directory logs one error and does not throw. Lookups then return null, and no
        // volume exists.
        EXPECT_EQ(errors.lines, (std::vector<std::string>{"No volume directory with path PostProcessing/VolumeDirectory in Resources."}));
        EXPECT_EQ(PostProcessingController::GetVolume("BlurTransition"), nullptr);
        EXPECT_EQ(engine::PostProcessVolume::All().size(), 0u);
        PostProcessingController::Unload();
    }
    {
        // The stream is a temporary, so the file is closed at the end of this statement and
        // complete before the load reads it. The entry with a number for a name and the one
        // without a name are skipped, and B after them still loads.
        std::ofstream(folder / "PostProcessing/VolumeDirectory.json")
            << R"({"namedVolumes": [{"Name": "A", "Volume": {"weight": 0.5}}, {"Name": 3}, {"Volume": {}},
                                     {"Name": "B", "Volume": {}}]})";
        engine::Scene scene;
        PostProcessingController::GetInstanceAtLoad();
        ASSERT_NE(PostProcessingController::GetVolume("A"), nullptr);
        // The weight written in the entry reaches the live volume.
        EXPECT_FLOAT_EQ(PostProcessingController::GetVolume("A")->Weight(), 0.5f);
        EXPECT_NE(PostProcessingController::GetVolume("B"), nullptr);
        PostProcessingController::Unload();
    }
    {
        // Opening the file again replaces the earlier content. Two entries with the same name are
        // refused with an exception, unlike the nameless ones, which are skipped.
        std::ofstream(folder / "PostProcessing/VolumeDirectory.json")
            << R"({"namedVolumes": [{"Name": "A", "Volume": {"weight": 0.5}}, {"Name": "A", "Volume": {}}]})";
        engine::Scene scene;
        EXPECT_THROW(PostProcessingController::GetInstanceAtLoad(), std::runtime_error);
        // Unloaded after the failed load too, so nothing of it stays for later tests.
        PostProcessingController::Unload();
    }
    // The root is put back before the folder it pointed to is deleted.
    engine::Resources::SetRoot(root);
    std::filesystem::remove_all(folder);
}

TEST(PostProcessingController, ANewPostRenderMaterialHasEveryEffectOff) {
    // Holds only while no library is provided, so each test that provides one has to withdraw it
    // again.
    EXPECT_THROW(PostProcessingController::GetQuorvanePPMaterial(), std::runtime_error) << "no shader library";
    ShaderLibrary library;
    ShaderService::ProvideShaderLibraryService(&library);
    // The caller owns the returned material.
    const std::unique_ptr<engine::Material> material = PostProcessingController::GetQuorvanePPMaterial();
    // Withdrawn as soon as the material is made, because the library is a local that ends with
    // this test. The checks below need only the material.
    ShaderService::ProvideShaderLibraryService(nullptr);
    EXPECT_EQ(material->GetShader()->Name(), "Quorvane/QuorvaneMobile-GlobalPostRender-CG");
    EXPECT_TRUE(material->IsKeywordEnabled("FXAA_OFF"));
    EXPECT_FALSE(material->IsKeywordEnabled("FXAA_ON"));
    // Each effect has an ON and an OFF keyword, and both are checked because a material could
    // carry both or neither.
    for (const char* effect : {"Vignette", "BlackAndWhite", "Sepia", "Bloom", "Sevents", "Blur", "Fade", "FadeP", "FadeBl"}) {
        EXPECT_TRUE(material->IsKeywordEnabled(std::string(effect) + "_OFF")) << effect;
        EXPECT_FALSE(material->IsKeywordEnabled(std::string(effect) + "_ON")) << effect;
    }
    // A fade of 1 leaves the picture untouched, matching the keyword state above.
    EXPECT_FLOAT_EQ(material->GetFloat("_Fade"), 1.0f);
}

} // namespace
} // namespace qv
