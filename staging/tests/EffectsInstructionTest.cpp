// The legacy effect: start points and the field of view of the instructions after it, and the
// fades it draws through the post-processing material on the playback clock.
#include "staging/EffectsInstruction.h"

#include "StageInstructionKit.h"
#include "manuscript/tests/TestInstruction.h"

#include "staging/CameraExtension.h"

#include "manuscript/InstructionKindRegistry.h"
#include "manuscript/RenderTime.h"

#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Material.h"

#include <gtest/gtest.h>

#include <map>

namespace qv {
namespace {

using test::StageTree;
using test::TestInstruction;

// The effect changes state outside itself, the static field of view factor and a shared material,
// so the fixture puts the factor and the playback clock back to their defaults before and after
// each test. Tests place instructions on a timeline, drive the effect by hand and read the
// material.
class EffectsInstructionTest : public ::testing::Test {
protected:
    void SetUp() override {
        CameraExtension::FOVFactor = 1.0f;
        RenderTime::SetCurrentTimeMS(0);
        EffectsInstruction::SetPostProcessingMaterialSource([this] { return material; });
    }
    void TearDown() override {
        // The source lambda captures the fixture, so it is withdrawn before the fixture's members
        // go; a later lookup would otherwise reach a destroyed material.
        EffectsInstruction::SetPostProcessingMaterialSource(nullptr);
        CameraExtension::FOVFactor = 1.0f;
        RenderTime::SetCurrentTimeMS(0);
        scene.DestroyAll();
    }

    // An instruction of a kind with the given length, added after the others.
    TestInstruction* Add(TrackType type, const char* kind, int ms, int startMS) {
        auto* instruction = stage.object->AddComponent<TestInstruction>(kind, true, ms, ms);
        instruction->InitType();
        stage.Add(type, instruction);
        // Set by hand after stage.Add, because the cell is looked up by the index the instruction
        // has in the tree.
        Cell(instruction->Index())->ContainerStartTime = startMS;
        return instruction;
    }
    EffectsInstruction* AddEffect(engine::Json effects, int startMS = 0) {
        auto* effect = stage.object->AddComponent<EffectsInstruction>();
        effect->SetParameters(std::make_shared<engine::Json>(engine::Json{{"effectsName", std::move(effects)}}));
        effect->InitializeParameters();
        effect->InitType();
        stage.Add(TrackType::Effect, effect);
        Cell(effect->Index())->ContainerStartTime = startMS;
        return effect;
    }
    PlayableContainerPtr Cell(int index) { return stage.tree->GetActivePlayableContainer(index); }
    static engine::Json Effect(const char* name, const char* value) { return {{"EffectName", name}, {"EffectValue", value}}; }

    // Frames on the playback clock from `from` to `to` ms, one 1/30 s frame each; "_Fade" by time.
    std::map<int, float> Run(int from, int to) {
        std::map<int, float> fade;
        // The last frame is the last 33 ms step that still fits: Run(0, 1000) ends at 990, not at
        // 1000.
        for (int t = from; t <= to; t += 33) {
            RenderTime::SetCurrentTimeMS(t);
            stepper.Step(1);
            fade[t] = material->GetFloat("_Fade");
        }
        return fade;
    }

    // Declared first and so destroyed last. The loop, the stepper and the stage below are each
    // built on a member declared before them, so this order matters.
    std::shared_ptr<engine::Material> material = std::make_shared<engine::Material>(EffectsInstruction::globalShaderPath);
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    StageTree stage{scene};
};

TEST_F(EffectsInstructionTest, RegisteredAsTheEffectKindWithoutALength) {
    InstructionKindRegistry kinds;
    EffectsInstruction::RegisterKind(kinds);
    engine::Object* holder = scene.CreateObject("m");
    const InstructionKindRegistry::Kind* kind = kinds.Find("effect");
    ASSERT_NE(kind, nullptr);
    EXPECT_EQ(kind->TrackType, TrackType::Effect);
    InstructionBase* made = kind->create(*holder);
    ASSERT_NE(dynamic_cast<EffectsInstruction*>(made), nullptr);
    made->InitType();
    EXPECT_EQ(made->InstructionType(), "");
    EXPECT_EQ(made->InstructionLayer(), InstructionLayer::Scene);
    EXPECT_TRUE(made->IsDonePlaying(0));
    EXPECT_FALSE(made->IsValid(nullptr));
    EXPECT_EQ(made->GetDefaultCameraAction()["type"]["id"], 0);
}

TEST_F(EffectsInstructionTest, StartPointsAndTheFieldOfViewLastOnlyAsLongAsTheEffect) {
    TestInstruction* before = Add(TrackType::Dialogue, "dialogue", 1000, 0);
    EffectsInstruction* effect = AddEffect({Effect("SetStartTime", "0.3"), Effect("SetFov", "1.4")}, 1000);
    TestInstruction* line = Add(TrackType::Dialogue, "dialogue", 1000, 1000);
    TestInstruction* action = Add(TrackType::Action, "action", 1000, 2000);
    TestInstruction* sound = Add(TrackType::Sound, "sound", 1000, 3000);
    TestInstruction* last = Add(TrackType::Dialogue, "dialogue", 1000, 3000);
    effect->Initialize(stage.tree.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(material->IsKeywordEnabled("FXAA_OFF"));
    EXPECT_FALSE(material->IsKeywordEnabled("FXAA_ON"));

    effect->StartPlaying(stage.tree.get(), 1000, 1000, nullptr, nullptr);
    EXPECT_FLOAT_EQ(before->StartTime, 0.0f) << "only what follows the effect";
    for (InstructionBase* later : {static_cast<InstructionBase*>(line), static_cast<InstructionBase*>(action),
                                   static_cast<InstructionBase*>(last)}) {
        EXPECT_FLOAT_EQ(later->StartTime, 0.3f);
    }
    EXPECT_FLOAT_EQ(sound->StartTime, 0.0f) << "sounds have no animation";
    EXPECT_FLOAT_EQ(CameraExtension::FOVFactor, 1.4f);

    // Destroyed, as when the manuscript closes: nothing it changed stays changed.
    effect->Destroy(false, nullptr);
    for (InstructionBase* later : {static_cast<InstructionBase*>(line), static_cast<InstructionBase*>(action),
                                   static_cast<InstructionBase*>(last)}) {
        EXPECT_FLOAT_EQ(later->StartTime, 0.0f);
    }
    EXPECT_FLOAT_EQ(CameraExtension::FOVFactor, 1.0f);
}

// Field of view factors are held to 0.5..1.5 and fade shares to 0..1: "x" counts as 0 and is
// raised to 0.5, "9" is cut to 1.5, and "0.4x" counts as 0 as a whole instead of being read as
// 0.4. The SetFov rows expect 0.5, the share an effect has when it names no fade.
TEST_F(EffectsInstructionTest, EffectValuesAreClampedAndNonNumbersCountAsZero) {
    struct Case {
        const char* name;
        const char* value;
        float fov;
        float share;
    };
    for (const Case& c : {Case{"SetFov", "x", 0.5f, 0.5f}, Case{"SetFov", "9", 1.5f, 0.5f}, Case{"SetFov", "0.8", 0.8f, 0.5f},
                          Case{"FadeInW", "2", 1.0f, 1.0f}, Case{"FadeOutB", "-1", 1.0f, 0.0f}, Case{"FadeOutB", "0.4x", 1.0f, 0.0f}}) {
        SCOPED_TRACE(std::string(c.name) + " " + c.value);
        // The factor is static and would carry over: without this the first fade row, which
        // expects 1.0, would still see the 0.8 of the row before it.
        CameraExtension::FOVFactor = 1.0f;
        EffectsInstruction* effect = AddEffect({Effect(c.name, c.value)});
        effect->UpdateShaderKeywords(stage.tree.get());
        EXPECT_FLOAT_EQ(CameraExtension::FOVFactor, c.fov);
        EXPECT_FLOAT_EQ(effect->NormalizedFadeDuration(), c.share);
    }
}

// The share is taken of the next instruction that has a length: 0.4 of 5000 ms is 2000 ms. A fade
// out ends together with that instruction, at 12300 + 5000 = 17300, so it begins at 15300. A _Fade
// of 1 is the unchanged picture.
TEST_F(EffectsInstructionTest, AFadeOutDarkensTheLastPartOfTheNextInstructionThenReturns) {
    EffectsInstruction* effect = AddEffect({Effect("FadeOutB", "0.4")}, 12300);
    Add(TrackType::Sound, "sound", 0, 12300);  // no length of its own: not the faded one
    Add(TrackType::Dialogue, "dialogue", 5000, 12300);
    effect->Initialize(stage.tree.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
    RenderTime::SetCurrentTimeMS(12300);
    effect->StartPlaying(stage.tree.get(), 12300, 12300, nullptr, nullptr);
    EXPECT_TRUE(effect->FadeDone());
    EXPECT_TRUE(material->IsKeywordEnabled("Fade_ON"));
    EXPECT_FALSE(material->IsKeywordEnabled("Fade_OFF"));
    EXPECT_EQ(material->GetColor("_Color").r, 0.0f);

    // The last 2 s of the line, from 15.3 s to 17.3 s on the playback clock.
    const std::map<int, float> fade = Run(12300, 17700);
    for (const auto& [t, value] : fade) {
        // The times around 15300 and 17300 are left unchecked, since frames 33 ms apart need not
        // land on the edges.
        if (t < 15250) {
            EXPECT_FLOAT_EQ(value, 1.0f) << t;
        } else if (t > 15400 && t < 17200) {
            // The expected value falls in a straight line from 1 to 0, for example about 0.5 at
            // 16293 ms. One frame moves it by 33 / 2000 = 0.0165, so 0.04 allows for a lag of
            // about two frames.
            EXPECT_NEAR(value, 1.0f - static_cast<float>(t - 15300) / 2000.0f, 0.04f) << t;
        } else if (t > 17400) {
            EXPECT_FLOAT_EQ(value, 1.0f) << t << ": back once the fade has run";
        }
    }
    // Once per playback.
    effect->StartPlaying(stage.tree.get(), 12300, 12300, nullptr, nullptr);
    EXPECT_FLOAT_EQ(Run(17700, 17800).rbegin()->second, 1.0f);
}

// Both entries name a fade and the last in the list decides type, colour and length: share 1 makes
// the fade cover all 2000 ms of the dialogue. The last frame of Run(0, 1000) is at 990 ms, where
// the value is about 1 - 990 / 2000 = 0.505, below the limit of 0.6.
TEST_F(EffectsInstructionTest, TheLaterEffectWinsAndStoppingPlaybackEndsTheFade) {
    EffectsInstruction* effect = AddEffect({Effect("FadeInB", "0.5"), Effect("FadeOutW", "1")}, 0);
    Add(TrackType::Dialogue, "dialogue", 2000, 0);
    effect->Initialize(stage.tree.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
    effect->StartPlaying(stage.tree.get(), 0, 0, nullptr, nullptr);
    EXPECT_EQ(effect->GetFadeType(), EffectsInstruction::FadeType::FadeOut);
    EXPECT_EQ(material->GetColor("_Color").r, 1.0f) << "to white";
    const std::map<int, float> fade = Run(0, 1000);
    EXPECT_LT(fade.rbegin()->second, 0.6f) << "half way through a fade over the whole line";

    // Stopping clears FadeDone and puts _Fade back to 1 at once, before another frame runs; a fade
    // left half way would keep the picture tinted.
    effect->OnPlaybackStopped(stage.tree.get());
    EXPECT_FALSE(effect->FadeDone());
    EXPECT_FLOAT_EQ(material->GetFloat("_Fade"), 1.0f);
    EXPECT_FLOAT_EQ(Run(1033, 1500).rbegin()->second, 1.0f) << "the fade does not go on";

    // Selected at rest: the settings are in place, the picture unchanged.
    effect->Select(stage.tree.get(), SelectionLayer::Front, 0, 0);
    EXPECT_TRUE(material->IsKeywordEnabled("Fade_ON"));
    EXPECT_FLOAT_EQ(material->GetFloat("_Fade"), 1.0f);
    effect->Destroy(false, nullptr);
    EXPECT_FALSE(material->IsKeywordEnabled("Fade_ON"));
    EXPECT_TRUE(material->IsKeywordEnabled("Fade_OFF"));
}

// The fade takes its length from a following instruction; with none there is nothing to time it
// by, so FadeDone stays false. The keyword is still switched on, as it belongs to the settings and
// not to the run of the fade.
TEST_F(EffectsInstructionTest, WithoutAFollowingInstructionNoFadeStarts) {
    EffectsInstruction* effect = AddEffect({Effect("FadeInBl", "0.5")}, 0);
    effect->Initialize(stage.tree.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
    effect->StartPlaying(stage.tree.get(), 0, 0, nullptr, nullptr);
    EXPECT_FALSE(effect->FadeDone());
    EXPECT_TRUE(material->IsKeywordEnabled("FadeBl_ON"));
}

} // namespace
} // namespace qv
