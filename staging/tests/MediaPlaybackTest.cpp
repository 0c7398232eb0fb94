// Music, sounds and text plates played through a manuscript on the playback clock.
#include "MediaTestKit.h"
#include "StageInstructionKit.h"

#include "staging/AudioCurve.h"
#include "staging/MusicInstruction.h"
#include "staging/SoundInstruction.h"
#include "staging/TextPlateInstruction.h"

#include "content/ActorContent.h"
#include "content/AudioMetaData.h"

#include "engine/CanvasQuad.h"
#include "engine/TextWidget.h"

namespace qv::test {
namespace {

// Returns null if the part or its source is null, so a test can assert on the result instead of
// crashing. A stop cue, for example, has no loop container.
engine::AudioSource* SourceOf(AudioContainer* part) {
    return part && part->source() ? part->source()->GetAudioSource() : nullptr;
}

// Adds nothing to the shared world; it gives these tests a suite name of their own, apart from the
// parameterised suites below that build on the same world.
class MediaPlayback : public MediaWorld {};

// The loop's musical length counts the extra beats after the bars, as the music record's length does.
TEST(MusicalLength, ExtraBeatsFollowTheBars) {
    AudioMetaData data;
    data.BeatsPerMinute = 120.0f;
    data.Bars = 2.0f;
    data.BeatsPerBar = 4.0f;
    data.ExtraBeats = 1.0f;
    EXPECT_FLOAT_EQ(MusicInstruction::MusicalLength(data, 9.0f), 4.5f) << "(4 x 2 + 1) / 120 x 60";
    data.ExtraBeats = 0.0f;
    // Without the extra beat, 8 beats at 120 per minute last 4 s. The 9 s passed in is a fallback
    // and must not show up while there is a tempo.
    EXPECT_FLOAT_EQ(MusicInstruction::MusicalLength(data, 9.0f), 4.0f);
    data.BeatsPerMinute = 0.0f;
    EXPECT_FLOAT_EQ(MusicInstruction::MusicalLength(data, 9.0f), 9.0f) << "no tempo: the clip's own length";
}

// The timeline is S1 at 0, the theme's intro at 500 ms, its loop at 1500 ms, the other piece at
// 4500 ms and the end at 6000 ms. The frame targets below are chosen around these points.
TEST_F(MediaPlayback, MusicPlaysItsIntroThenLoopsAtItsMusicalLengthUnderLaterScenes) {
    // A loop clip of 3 s whose musical length is 2 s: the last second is never heard.
    AddMusic("theme", 1.0f, 2.0f, 3.0f, 0.6f);
    // With an intro length of zero, this piece goes straight to its loop.
    AddMusic("other", 0.0f, 2.0f, 2.0f, 0.5f);
    Manuscript* m = Open({Entry("scene", "S1", 500), Music("M", "theme"), Entry("scene", "S2", 4000),
                          Music("M2", "other"), Entry("scene", "S3", 1500)});
    auto* theme = At<MusicInstruction>(m, 1);
    auto* other = At<MusicInstruction>(m, 3);
    ASSERT_NE(theme, nullptr);
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(theme->IsValid(m->MainTrack()));
    EXPECT_FLOAT_EQ(theme->Volume(), 0.6f) << "no \"volume\": the piece's own";
    // The music takes no time of its own in the sequence, which is why S2 is also due at 500 ms.
    EXPECT_EQ(theme->CalculatePresentationTimeMS(m->MainTrack()), 0);
    engine::AudioSource* intro = SourceOf(theme->IntroContainer());
    engine::AudioSource* loop = SourceOf(theme->LoopContainer());
    ASSERT_NE(intro, nullptr);
    ASSERT_NE(loop, nullptr);
    // For the mix-down: the intro from the span's start, then the loop up to the next piece.
    const auto curves = theme->GetAudioCurves(m->MainTrack());
    // Curve times are in samples: half of MIX_RATE is 500 ms, three halves is 1500 ms where the
    // intro hands over, and nine halves is 4500 ms where the next piece begins.
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(curves[0]->StartTime(), MIX_RATE / 2);
    EXPECT_EQ(curves[0]->StopTime(), MIX_RATE * 3 / 2);
    EXPECT_EQ(curves[1]->StartTime(), MIX_RATE * 3 / 2);
    EXPECT_EQ(curves[1]->StopTime(), MIX_RATE * 9 / 2);

    m->StartPlayback(false, nullptr, nullptr);
    FramesUntil(600);
    // The music's own step takes no time: the next scene starts with it, a frame or two later.
    EXPECT_GE(StartOf("S2"), StartOf("S1") + 500);
    EXPECT_LE(StartOf("S2"), StartOf("S1") + 570);
    EXPECT_TRUE(theme->IsPlayingMusic());
    EXPECT_TRUE(intro->IsPlaying());
    EXPECT_FLOAT_EQ(intro->Volume(), 0.6f);
    EXPECT_FALSE(loop->IsPlaying()) << "the loop waits for the intro";

    // The intro ran from 500 to 1500 ms, so 100 ms later the loop must have taken over.
    FramesUntil(1600);
    EXPECT_TRUE(loop->IsPlaying());
    EXPECT_FLOAT_EQ(loop->Volume(), 0.6f);

    float latest = 0.0f;
    // Stops 100 ms short of the next piece, so no fade has begun. The loop has then run for about
    // 2.9 s, enough to pass its 2 s wrap point once, and it must not fall silent at the wrap.
    while (RenderTime::GetCurrentTimeMS() < 4400) {
        Frame();
        latest = std::max(latest, loop->Time());
        ASSERT_TRUE(loop->IsPlaying()) << "at " << RenderTime::GetCurrentTimeMS();
    }
    EXPECT_NEAR(MixLevel(), 0.25f * 0.6f, 0.01f) << "the loop alone, heard at the piece's volume";
    // The two bounds work together: the first shows that the loop really reached the end of its
    // musical length, the second that it went back there. Two frames of slack allow for the
    // position being read only once a frame.
    EXPECT_GT(latest, 1.9f);
    EXPECT_LT(latest, 2.0f + 2 * stepper.Delta()) << "wrapped at the musical length, not the clip's 3 s";

    // Another piece follows: this one fades out over a second.
    FramesUntil(4500 + 500);
    EXPECT_TRUE(other->IsPlayingMusic());
    // The theme stops counting as playing as soon as the other piece takes over, although its
    // source is still sounding at half of 0.6 while it fades.
    EXPECT_FALSE(theme->IsPlayingMusic());
    EXPECT_NEAR(loop->Volume(), 0.3f, 0.05f);
    EXPECT_TRUE(SourceOf(other->LoopContainer())->IsPlaying());
    // By 1200 ms after the change the one-second fade is over, and the source must be stopped, not
    // just silent.
    FramesUntil(4500 + 1200);
    EXPECT_FALSE(loop->IsPlaying());
    EXPECT_LE(loop->Volume(), 0.0f);

    // The frame cap keeps a playback that never ends from hanging the run; the check after the
    // loop turns that into a failure.
    for (int i = 0; i < 200 && m->IsPlaybackRunning; ++i) Frame();
    EXPECT_FALSE(m->IsPlaybackRunning);
    EXPECT_FALSE(SourceOf(other->LoopContainer())->IsPlaying()) << "stopping playback stops the music";
}

// The second entry starts at 3000 ms, so the check at 3100 ms falls in the first moments of the
// restarted intro.
TEST_F(MediaPlayback, TheSamePieceAgainRestartsFromItsIntroWithoutAFade) {
    AddMusic("theme", 1.0f, 2.0f, 2.0f, 0.6f);
    Manuscript* m = Open({Entry("scene", "S1", 500), Music("M", "theme"), Entry("scene", "S2", 2500),
                          Music("M2", "theme"), Entry("scene", "S3", 500)});
    auto* first = At<MusicInstruction>(m, 1);
    auto* second = At<MusicInstruction>(m, 3);
    // Both entries use the same catalogue instance and therefore the same audio sources. Fading
    // out the first would pull down the volume of the second, so the first has to be cut.
    EXPECT_EQ(catalogue->live.size(), 1u) << "one shared instance";
    m->StartPlayback(false, nullptr, nullptr);
    FramesUntil(3100);
    engine::AudioSource* intro = SourceOf(second->IntroContainer());
    ASSERT_EQ(intro, SourceOf(first->IntroContainer()));
    EXPECT_FALSE(first->IsPlayingMusic());
    EXPECT_TRUE(second->IsPlayingMusic());
    EXPECT_TRUE(intro->IsPlaying());
    // Only about 0.1 s of intro has played since the restart; a position carried over from the
    // first run would be past this limit.
    EXPECT_LT(intro->Time(), 0.5f);
    EXPECT_FLOAT_EQ(intro->Volume(), 0.6f);
    EXPECT_FALSE(first->LoopContainer()->IsFadingOut()) << "cut at once, not faded";
    EXPECT_FALSE(first->IntroContainer()->IsFadingOut());
    // Stopping may take some frames to complete, so the test steps on, within a cap, until the
    // running flag drops.
    m->StopPlayback();
    for (int i = 0; i < 60 && m->IsPlaybackRunning; ++i) Frame();
}

// Starts playback at S3 instead of at the beginning, long after the 4 s intro would have ended, so
// the intro must be skipped altogether.
TEST_F(MediaPlayback, MusicJoinedLaterPlaysItsLoopFromTheSpanPositionWithAFadeIn) {
    AddMusic("theme", 4.0f, 8.0f, 9.0f, 0.6f);
    // The music's span starts at 500 ms; playback begins at 10,500 ms, 10 s into it.
    Manuscript* m = Open({Entry("scene", "S1", 500), Music("M", "theme"), Entry("scene", "S2", 10000),
                          Entry("scene", "S3", 3000)},
                         3);
    // The index counts every entry passed to Open from zero, so the music is 1 and the start index
    // of 3 is S3.
    auto* music = At<MusicInstruction>(m, 1);
    engine::AudioSource* intro = SourceOf(music->IntroContainer());
    engine::AudioSource* loop = SourceOf(music->LoopContainer());
    m->StartPlayback(false, nullptr, nullptr);
    Frame();
    ASSERT_TRUE(music->IsPlayingMusic());
    EXPECT_FALSE(intro->IsPlaying());
    EXPECT_TRUE(loop->IsPlaying());
    // The loop position comes from the whole 10 s since the span began. Taking off the 4 s intro
    // first would give 6 s instead of 2 s.
    EXPECT_NEAR(loop->Time(), 2.0f, 0.1f) << "10 s mod 8 s";
    EXPECT_LT(loop->Volume(), 0.1f) << "rising from silence";
    // Thirty more frames are enough for the fade-in to finish, after which the volume must be
    // exactly the piece's own.
    Frame(30);
    EXPECT_FLOAT_EQ(loop->Volume(), 0.6f);
    m->StopPlayback();
    for (int i = 0; i < 60 && m->IsPlaybackRunning; ++i) Frame();
}

// The counterpart of the previous test: here playback starts inside the intro, so the intro is
// entered part-way and leads into the loop as in normal playback.
TEST_F(MediaPlayback, MusicJoinedDuringItsIntroPlaysTheRestOfTheIntroThenTheLoop) {
    AddMusic("theme", 4.0f, 8.0f, 9.0f, 0.6f);
    // Playback begins 3 s into the span: one second of intro is left.
    Manuscript* m = Open({Entry("scene", "S1", 500), Music("M", "theme"), Entry("scene", "S2", 3000),
                          Entry("scene", "S3", 3000)},
                         3);
    auto* music = At<MusicInstruction>(m, 1);
    engine::AudioSource* intro = SourceOf(music->IntroContainer());
    engine::AudioSource* loop = SourceOf(music->LoopContainer());
    m->StartPlayback(false, nullptr, nullptr);
    Frame();
    EXPECT_TRUE(intro->IsPlaying());
    EXPECT_NEAR(intro->Time(), 3.0f, 0.1f);
    EXPECT_FALSE(loop->IsPlaying());
    // These frames last a little over the one second of intro that is left, so the loop has only
    // just started and its position is still near zero.
    Frame(33);
    EXPECT_TRUE(loop->IsPlaying());
    EXPECT_LT(loop->Time(), 0.2f);
    EXPECT_FLOAT_EQ(loop->Volume(), 0.6f) << "no fade after the intro";
    m->StopPlayback();
    for (int i = 0; i < 60 && m->IsPlaybackRunning; ++i) Frame();
}

// The bell spans 500 to 2000 ms, but S2 also starts at 500 ms: the sound lasts longer than its
// step and plays on under the next scene.
TEST_F(MediaPlayback, SoundPlaysAtItsIndexForItsWholeLengthWhileThePlayheadMovesOn) {
    AddSound("bell", 1.5f, 0.7f);
    Manuscript* m = Open({Entry("scene", "S1", 500), Sound("B", "bell"), Entry("scene", "S2", 3000)});
    auto* sound = At<SoundInstruction>(m, 1);
    ASSERT_NE(sound, nullptr);
    ASSERT_TRUE(sound->IsValid(m->MainTrack()));
    EXPECT_FLOAT_EQ(sound->Volume(), 0.7f);
    EXPECT_EQ(sound->ResponseAnimation(), "laugh");
    PlayableContainerPtr cell = m->GetPlayableContainerAtIndex(1);
    // The container spans the full 1.5 s of the clip, even though the playhead does not wait for
    // it.
    EXPECT_EQ(cell->ContainerStopTime - cell->ContainerStartTime, 1500);
    engine::AudioSource* source = sound->GetAudioSource()->GetAudioSource();

    m->StartPlayback(false, nullptr, nullptr);
    FramesUntil(600);
    EXPECT_GE(StartOf("S2"), StartOf("S1") + 500);
    EXPECT_LE(StartOf("S2"), StartOf("S1") + 570);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FLOAT_EQ(source->Volume(), 0.7f);
    // The samples reach 0.25 at full volume, so 0.7 gives 0.175. This measures the mixed output,
    // not just the volume set on the source.
    EXPECT_NEAR(MixLevel(), 0.25f * 0.7f, 0.01f) << "heard at the sound's volume";
    FramesUntil(1900);
    EXPECT_TRUE(source->IsPlaying()) << "still within its 1.5 s";
    // The bell ends at 2000 ms; the extra 200 ms leave room for frame steps before the source must
    // have stopped and the mix must be silent.
    FramesUntil(2200);
    EXPECT_FALSE(source->IsPlaying()) << "played to its end";
    EXPECT_NEAR(MixLevel(), 0.0f, 1e-4f);

    auto curves = sound->GetAudioCurves(m->MainTrack());
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0]->StartTime(), MIX_RATE / 2);
    // The curve ends at 1.984 s, slightly before the bell's nominal end at 2 s, and the cast cuts
    // the product down to a whole sample.
    EXPECT_EQ(curves[0]->StopTime(), static_cast<int>(1.984f * MIX_RATE));
    for (int i = 0; i < 200 && m->IsPlaybackRunning; ++i) Frame();
}

// The position is the expected place in the clip in seconds, and it is read only when the case
// expects the sound to play.
struct JoinCase {
    int startIndex;
    bool plays;
    float position;
};

// The world is not itself parameterised, so the parameter comes in through the second base. TEST_P
// needs both.
class SoundJoin : public MediaWorld, public ::testing::WithParamInterface<JoinCase> {};

// S3 starts at 1500 ms, one second into the bell, so the bell is joined at 1.0 s. S4 starts at
// 3500 ms, after the bell's end at 2000 ms, so it must stay silent and not start late.
TEST_P(SoundJoin, JoinsOnlyWithinItsSpan) {
    const JoinCase& c = GetParam();
    AddSound("bell", 1.5f, 0.7f);
    // The bell spans 500..2000 ms; S3 starts 1 s into it, S4 after it.
    Manuscript* m = Open({Entry("scene", "S1", 500), Sound("B", "bell"), Entry("scene", "S2", 1000),
                          Entry("scene", "S3", 2000), Entry("scene", "S4", 500)},
                         c.startIndex);
    auto* sound = At<SoundInstruction>(m, 1);
    engine::AudioSource* source = sound->GetAudioSource()->GetAudioSource();
    m->StartPlayback(false, nullptr, nullptr);
    Frame();
    EXPECT_EQ(source->IsPlaying(), c.plays);
    // The instruction's own state must agree with its source, or later stopping logic would act on
    // a sound that is not there.
    EXPECT_EQ(sound->IsPlayingSound(), c.plays);
    if (c.plays) {
        EXPECT_NEAR(source->Time(), c.position, 0.1f);
    }
    m->StopPlayback();
    for (int i = 0; i < 60 && m->IsPlaybackRunning; ++i) Frame();
    // Holds for both cases: a joined sound is silent once playback has stopped, and one that never
    // started has not been started by stopping.
    EXPECT_FALSE(source->IsPlaying());
}

INSTANTIATE_TEST_SUITE_P(Starts, SoundJoin, ::testing::Values(JoinCase{3, true, 1.0f}, JoinCase{4, false, 0.0f}));

// The shown text is what remains once a /settime command and its number are taken out, and it ends
// in one blank. The length is the command's seconds in milliseconds or, without a command, a time
// worked out from the text.
struct PlateCase {
    const char* text;
    const char* shown;
    int lengthMS;
};

class PlatePlayback : public MediaWorld, public ::testing::WithParamInterface<PlateCase> {};

// The plate is due at 500 ms, after S1. It must be visible from then until S2 starts, and the gap
// between the two scenes gives its real duration.
TEST_P(PlatePlayback, ShowsItsTextForItsTime) {
    const PlateCase& c = GetParam();
    Manuscript* m = Open({Entry("scene", "S1", 500), Plate("T", c.text), Entry("scene", "S2", 500)});
    auto* plate = At<TextPlateInstruction>(m, 1);
    ASSERT_NE(plate, nullptr);
    EXPECT_EQ(plate->Text(), c.shown);
    EXPECT_TRUE(plate->IsSilentTextPlate());
    EXPECT_EQ(plate->GetPlayLengthMS(), c.lengthMS);
    // The object belongs to the text plate service and not to the plate, so its active state shows
    // whether the service is displaying a plate.
    engine::Object* object = TextPlateService::Instance()->TextPlateGO();
    ASSERT_NE(object, nullptr);

    m->StartPlayback(false, nullptr, nullptr);
    FramesUntil(560);
    ASSERT_NE(plate->TextComponent(), nullptr);
    EXPECT_TRUE(object->ActiveSelf()) << "shown while it plays";
    EXPECT_EQ(plate->TextComponent()->Text(), c.shown);
    // The division is whole-number, so each full 32 characters take one point off 50. "Hello world
    // " has 12 characters and stays at 50.
    EXPECT_EQ(plate->TextComponent()->FontSize(), 50 - static_cast<int>(plate->Text().size()) / 32);
    // StartOf is negative until the scene has started. It is checked again after the frame because
    // the plate may be hidden in the same frame in which S2 begins.
    for (int i = 0; i < 400 && StartOf("S2") < 0; ++i) {
        Frame();
        if (StartOf("S2") < 0) {
            ASSERT_TRUE(object->ActiveSelf()) << "at " << RenderTime::GetCurrentTimeMS();
        }
    }
    // Taking off S1's 500 ms leaves the plate's own time. It may run up to 100 ms long, since
    // changes happen on whole frames, but never short.
    EXPECT_GE(StartOf("S2") - StartOf("S1") - 500, c.lengthMS);
    EXPECT_LT(StartOf("S2") - StartOf("S1") - 500, c.lengthMS + 100);
    EXPECT_FALSE(object->ActiveSelf()) << "hidden once done";
    for (int i = 0; i < 60 && m->IsPlaybackRunning; ++i) Frame();
}

// The first text shows that removing a command from the middle leaves a single blank, and the
// third that a digit in ordinary text is kept and not read as a time.
INSTANTIATE_TEST_SUITE_P(Texts, PlatePlayback,
                         ::testing::Values(PlateCase{"Hello /settime 2 world", "Hello world ", 2000},
                                           PlateCase{"abcdefghi", "abcdefghi ", 990},
                                           PlateCase{"Room 4B /settime 1", "Room 4B ", 1000}));

// Each plate works on its own copy of the actor's voice effect: one plate's "audioEffects" reach
// neither the actor's other lines nor the next plate.
TEST_F(MediaPlayback, APlatesVoiceSettingsStayWithThatPlate) {
    // These are the actor's own settings, the base that each plate copies. The voice ID has no
    // record in the catalogue, so no speech can be produced.
    const engine::Json actorMeta = {
        {"General", {{"ID", "actor.ann"}, {"DisplayName", "Ann"}, {"gender", "female"}}},
        {"Voice", {{"voice", "voice.missing"}, {"properties", {{"pitch", 2}, {"bass", 1}, {"treble", 3}}}}}};
    catalogue->records["actor.ann"] = std::make_unique<ActorContent>(nullptr, actorMeta, nullptr, 0, ContentLocation::BuiltinPath);
    // The catalogue keeps ownership of the record; this pointer only lets the test look at the
    // actor's effect after both plates have been set up.
    auto* actor = static_cast<ActorContent*>(catalogue->records["actor.ann"].get());
    engine::Json first = Plate("T1", "Say it high");
    first["parameters"]["character"] = {{"id", "actor.ann"}, {"text", "Ann"}};
    // One value is a number and the other a string; both must arrive as floats.
    first["parameters"]["audioEffects"] = {{{"id", "pitch"}, {"value", 300}}, {{"id", "treble"}, {"value", "-4"}},
                                           {{"id", "echo"}, {"value", 9}}};
    engine::Json second = Plate("T2", "Say it plain");
    second["parameters"]["character"] = {{"id", "actor.ann"}, {"text", "Ann"}};
    Manuscript* m = Open({Entry("scene", "S1", 500), first, second});
    auto* high = At<TextPlateInstruction>(m, 1);
    auto* plain = At<TextPlateInstruction>(m, 2);
    ASSERT_NE(high->GetVoiceEffect(), nullptr);
    ASSERT_NE(plain->GetVoiceEffect(), nullptr);
    // Pitch and treble come from this plate's overrides, while bass, which it does not mention,
    // keeps the actor's value of 1.
    EXPECT_FLOAT_EQ(high->GetVoiceEffect()->pitch, 300.0f);
    EXPECT_FLOAT_EQ(high->GetVoiceEffect()->treble, -4.0f);
    EXPECT_FLOAT_EQ(high->GetVoiceEffect()->bass, 1.0f);
    // The second plate has no overrides and is set up after the first, so it would show 300 and -4
    // if the first had written into the shared effect.
    EXPECT_FLOAT_EQ(plain->GetVoiceEffect()->pitch, 2.0f);
    EXPECT_FLOAT_EQ(plain->GetVoiceEffect()->treble, 3.0f);
    ASSERT_TRUE(actor->voiceEffect);
    // The original must be unchanged as well, or the actor's spoken lines would pick up the
    // plate's settings.
    EXPECT_FLOAT_EQ(actor->voiceEffect->pitch, 2.0f);
    EXPECT_FLOAT_EQ(actor->voiceEffect->treble, 3.0f);
    // No such voice: both plates stay silent and last by their characters.
    EXPECT_EQ(high->GetPlayLengthMS(), TextPlateInstruction::CharacterTimeMS(12));
    // The second plate starts exactly when the first one's time is up. "Say it high" has 11
    // characters, and the final blank makes the 12 that are counted.
    EXPECT_EQ(m->MainTrack()->GetStartTime(2) - m->MainTrack()->GetStartTime(1), high->GetPlayLengthMS());
    // A plate with a speaking character does not count as a silent text plate, even when its voice
    // cannot be found and nothing is heard.
    EXPECT_FALSE(high->IsSilentTextPlate());
}

// The theme starts at 500 ms and the cue is due at 1500 ms. The checks come 100 ms before it,
// half-way through the fade and after the fade.
TEST_F(MediaPlayback, TheMusicStopsCueFadesOutTheMusicBeforeIt) {
    AddMusic("theme", 0.0f, 2.0f, 2.0f, 0.6f);
    AddStopCue("music.stop");
    Manuscript* m = Open({Entry("scene", "S1", 500), Music("M", "theme"), Entry("scene", "S2", 1000),
                          Music("Stop", "music.stop"), Entry("scene", "S3", 2000)});
    auto* theme = At<MusicInstruction>(m, 1);
    auto* cue = At<MusicInstruction>(m, 3);
    // The cue is valid although it has nothing to play, so validity cannot be taken to mean that a
    // loop container exists.
    ASSERT_TRUE(cue->IsValid(m->MainTrack()));
    EXPECT_EQ(cue->LoopContainer(), nullptr);
    engine::AudioSource* loop = SourceOf(theme->LoopContainer());
    m->StartPlayback(false, nullptr, nullptr);
    FramesUntil(1400);
    EXPECT_TRUE(loop->IsPlaying());
    FramesUntil(1500 + 500);
    EXPECT_NEAR(loop->Volume(), 0.3f, 0.06f) << "fading";
    // The loop must have stopped by itself here, since playback as a whole is still running.
    FramesUntil(1500 + 1200);
    EXPECT_FALSE(loop->IsPlaying());
    m->StopPlayback();
    for (int i = 0; i < 60 && m->IsPlaybackRunning; ++i) Frame();
}

// Works on a plate outside any manuscript: the resize is sent straight to the service, which
// passes it on to the plates registered with it.
TEST_F(MediaPlayback, APreviewResizeLaysThePlateOutAgain) {
    TextPlateService* service = TextPlateService::Instance();
    auto* plate = scene.CreateObject("Plates")->AddComponent<TextPlateInstruction>();
    // 39 characters and the final blank: 40.
    plate->SetParameters(std::make_shared<engine::Json>(engine::Json{{"text", "Forty characters of text on this plate."}}));
    plate->InitializeParameters();
    // The count sits between the two layouts' divisors in effect: 40 characters give a different
    // font size in portrait than in landscape.
    ASSERT_EQ(TextPlateInstruction::CharacterCount(plate->Text()), 40);
    plate->Initialize(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Initialising registers the plate with the service; without that, the resizes below would not
    // reach it.
    EXPECT_EQ(service->ListenerCount(), 1u);
    engine::TextWidget* text = plate->TextComponent();
    ASSERT_NE(text, nullptr);

    service->OnPreviewResize(0, 0, 360, 640);
    // In a tall preview one point is taken off per 16 characters: 50 minus 40 / 16, which is 2 in
    // whole numbers, gives 48.
    EXPECT_EQ(plate->FontResizeCount(), 16);
    EXPECT_FLOAT_EQ(text->Size().x, 380.0f);
    // The offset is minus half of the 380 width.
    EXPECT_FLOAT_EQ(text->AnchoredPosition().x, -190.0f);
    auto* quad = service->TextPlateGO()->GetComponent<engine::CanvasQuad>();
    EXPECT_FLOAT_EQ(quad->CanvasSize().x, 405.0f);
    plate->EnableTextPlate(SelectionLayer::Front);
    EXPECT_EQ(text->FontSize(), 48) << "portrait";

    service->OnPreviewResize(0, 0, 1280, 720);
    // A wide preview has more room per line, so a point goes per 32 characters: 50 minus 40 / 32,
    // which is 1, gives 49.
    EXPECT_EQ(plate->FontResizeCount(), 32);
    EXPECT_FLOAT_EQ(text->Size().x, 1200.0f);
    // The font size is read after the plate is enabled again, since that follows the resize.
    plate->EnableTextPlate(SelectionLayer::Front);
    EXPECT_EQ(text->FontSize(), 49) << "landscape";
    plate->EnableTextPlate(SelectionLayer::Behind);
    plate->DisableTextPlate();
    EXPECT_FALSE(service->TextPlateGO()->ActiveSelf());
    // The object was hidden just before, so this shows that selecting the plate behind another
    // does not bring it back.
    plate->EnableTextPlate(SelectionLayer::Behind);
    EXPECT_FALSE(service->TextPlateGO()->ActiveSelf()) << "shown only at the front";

    plate->Destroy(false, nullptr);
    EXPECT_EQ(service->ListenerCount(), 0u);
    // The plate has left the listeners by now, so this resize has to run without touching it.
    service->OnPreviewResize(0, 0, 360, 640);
}

// Scrolling credits: the text climbs one step (a 550th of its rectangle's height) at each advance of
// the clock, for as long as the whole text takes to pass.
TEST_F(MediaPlayback, AnAnimatedPlateScrollsOneStepPerClockAdvance) {
    auto* plate = scene.CreateObject("Plates")->AddComponent<TextPlateInstruction>();
    // The command is a switch and not part of the text: it turns scrolling on and is gone from
    // what the widget shows.
    plate->SetParameters(std::make_shared<engine::Json>(engine::Json{{"text", "/animated The end"}}));
    plate->InitializeParameters();
    ASSERT_TRUE(plate->Animated());
    plate->Initialize(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    plate->StartPlaying(nullptr, 0, 0, nullptr, nullptr);
    engine::TextWidget* text = plate->TextComponent();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Text(), "The end ");
    EXPECT_EQ(text->FontSize(), 50);
    // The length below depends on the number of lines, so the test stops here if the text wrapped.
    // The sum is 790 / 30 / 1.1636, or about 22.63 s.
    ASSERT_EQ(text->LineCount(), 1);
    // (640 + 1.5 x 50 x 2) / 30 / (640 / 550) s.
    EXPECT_EQ(plate->GetPlayLengthMS(), 22630);
    EXPECT_FLOAT_EQ(text->AnchoredPosition().y, 640.0f) << "above the plate until the clock moves";
    // The clock moves after the frame's routines: the first step shows in the next frame.
    Frame();
    // This frame's routine ran before the clock advanced, so the text has not moved yet.
    EXPECT_FLOAT_EQ(text->AnchoredPosition().y, 640.0f);
    const float step = 640.0f / 550.0f;
    // Each frame adds one step of about 1.164 to a start of -673, so the first position is about
    // -671.84 and the fifth about -667.18.
    for (int k = 1; k <= 5; ++k) {
        Frame();
        EXPECT_NEAR(text->AnchoredPosition().y, -673.0f + k * step, 1e-3f) << k;
    }
    // Disabling ends the scroll and also resets the position; otherwise the plate would next
    // appear wherever the text had got to.
    plate->DisableTextPlate();
    EXPECT_FLOAT_EQ(text->AnchoredPosition().y, -320.0f) << "back where the layout put it";
    // Two more frames show that no routine is left running that would move the text again.
    Frame(2);
    EXPECT_FLOAT_EQ(text->AnchoredPosition().y, -320.0f) << "the scroll ended";
}

// Selecting a music or sound instruction poses the actors of the scene in force at its preview frame.
template <class Base>
class Previewed : public Base {
public:
    using InstructionBase::SetAnimationMetaData;
};

// The track decides which instruction is built. The other two fields are what the recorded
// animation command must carry.
struct PreviewCase {
    TrackType track;
    const char* kind;
    const char* actionID;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as the
// struct. Without it, a failure would print the parameter as raw bytes.
void PrintTo(const PreviewCase& c, std::ostream* out) { *out << c.kind << ":" << c.actionID; }

// Sets up a scene with two actors by hand and records the animation commands, so selection can be
// tested without playing anything.
class MediaPreview : public ::testing::TestWithParam<PreviewCase> {
protected:
    void SetUp() override {
        manager = scene.CreateObject("Animation")->AddComponent<AnimationManager>();
        ann = scene.CreateObject("Ann");
        bob = scene.CreateObject("Bob");
        stageTree.stage->Place("ann", "A", ann, "SittingNormal");
        // Bob is placed without a stance, unlike Ann; his standing stance comes from the
        // assignment to the manager below.
        stageTree.stage->Place("bob", "B", bob);
        manager->AssignActor(ann, "ann", "SittingNormal", false, 0);
        manager->AssignActor(bob, "bob", "StandingNormal", false, 0);
    }

    // Builds the instruction for the case's track and gives it animation data directly. The
    // returned component belongs to the holder.
    InstructionBase* Make(engine::Object* holder) {
        auto meta = std::make_shared<MetaInfoItem>();
        meta->ID = "idle";
        meta->StartFrame = 10;
        meta->EndFrame = 60;
        // Frame 30 lies 20 frames into a range of 50, so the expected preview offset is (30 - 10)
        // / (60 - 10) = 0.4.
        meta->PreviewFrame = 30;
        InstructionBase* made = nullptr;
        // The branches cannot be merged: the setter is made public by the Previewed wrapper, so it
        // must be called before the pointer is reduced to the base type.
        if (GetParam().track == TrackType::Music) {
            auto* music = holder->AddComponent<Previewed<MusicInstruction>>();
            music->SetAnimationMetaData(meta);
            made = music;
        } else {
            auto* sound = holder->AddComponent<Previewed<SoundInstruction>>();
            sound->SetAnimationMetaData(meta);
            made = sound;
        }
        // The parameters are empty, so no piece or sound is named; posing must work from the
        // animation data alone.
        made->SetParameters(std::make_shared<engine::Json>(engine::Json::object()));
        made->InitializeParameters();
        return made;
    }

    engine::Scene scene;
    AnimationManager* manager = nullptr;
    NotingAnimations animations;
    // Takes the scene by reference, so it must be declared after it.
    StageTree stageTree{scene};
    engine::Object* ann = nullptr;
    engine::Object* bob = nullptr;
};

TEST_P(MediaPreview, PosesEachActiveActorOfTheSceneInForceOnlyAtTheFront) {
    const PreviewCase c = GetParam();
    InstructionBase* media = Make(stageTree.object);
    stageTree.Add(c.track, media);
    // Bob stays on the stage and in the manager; only his object is switched off, which must be
    // enough to leave him out.
    bob->SetActive(false);

    // Done first, while nothing has been recorded, so an empty list proves that selection behind
    // another has no effect.
    media->Select(stageTree.Track(c.track), SelectionLayer::Behind, 0, 0);
    EXPECT_TRUE(animations.made.empty());

    media->Select(stageTree.Track(c.track), SelectionLayer::Front, 0, 0);
    ASSERT_EQ(animations.made.size(), 1u) << "the inactive actor is left alone";
    EXPECT_EQ(animations.made[0].kind, c.kind);
    EXPECT_EQ(animations.made[0].actionID, c.actionID);
    EXPECT_EQ(animations.made[0].stance, "SittingNormal");
    EXPECT_FLOAT_EQ(animations.made[0].offset, 0.4f);
    EXPECT_TRUE(animations.made[0].hasClip);
    EXPECT_EQ(animations.clips, std::vector<std::string>{std::string("ann:idle:neutral:0")});
    // The command must be not only created but also made Ann's active one, while Bob's stays null.
    EXPECT_EQ(manager->GetActor("ann")->ActiveCommand, animations.commands[0]);
    EXPECT_EQ(manager->GetActor("bob")->ActiveCommand, nullptr);

    bob->SetActive(true);
    // Only the list of made animations is cleared. The commands keep growing, so the last of them
    // belongs to Bob, who is posed after Ann.
    animations.made.clear();
    media->Select(stageTree.Track(c.track), SelectionLayer::Front, 0, 0);
    ASSERT_EQ(animations.made.size(), 2u);
    EXPECT_EQ(animations.made[1].stance, "StandingNormal");
    EXPECT_EQ(manager->GetActor("bob")->ActiveCommand, animations.commands.back());
}

// The actors are still assigned to the manager, but the instruction sits in a separate tree with
// no scene entry, so there is no stage to take actors from.
TEST_P(MediaPreview, WithoutASceneInForceNothingIsPosed) {
    const PreviewCase c = GetParam();
    std::unique_ptr<InstructionTrack> bare = InstructionTrack::CreateManuscriptTree("bare");
    InstructionBase* media = Make(scene.CreateObject("bare"));
    media->SetIndex(0);
    bare->AddContainerToHieratchy(c.track, 0, std::make_shared<PlayableContainer>(media, c.track), nullptr);
    media->Select(InstructionTrack::FindTrackOfType(c.track, bare.get()), SelectionLayer::Front, 0, 0);
    // Calls the preview directly with no track at all, which must also end without posing anyone.
    media->SetAnimationPreview(nullptr, 0.5f);
    EXPECT_TRUE(animations.made.empty());
    EXPECT_EQ(manager->GetActor("ann")->ActiveCommand, nullptr);
}

// The music idles the actors in the scene's pose; a sound's actors respond with a neutral face.
INSTANTIATE_TEST_SUITE_P(Kinds, MediaPreview,
                         ::testing::Values(PreviewCase{TrackType::Music, "idle", "idle"},
                                           PreviewCase{TrackType::Sound, "dialogue", "neutral"}),
                         [](const ::testing::TestParamInfo<PreviewCase>& kind) {
                             // The two cases differ in their track, so the names taken from it are
                             // unique, as GoogleTest requires.
                             return std::string(kind.param.track == TrackType::Music ? "Music" : "Sound");
                         });

} // namespace
} // namespace qv::test
