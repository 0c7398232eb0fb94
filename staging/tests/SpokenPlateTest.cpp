// A text plate read aloud by an actor's voice: the speech job's clip on the plate's own source,
// the plate's length from the clip, its mix-down curve.
#include "MediaTestKit.h"

#include "staging/AudioCurve.h"
#include "staging/TextPlateInstruction.h"

#include "content/ActorContent.h"
#include "content/VoiceContent.h"
#include "host/files/FilePaths.h"
#include "host/files/NormalFileHandle.h"
#include "speech/SampleTTS.h"

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

namespace qv::test {
namespace {

// Prepares the chain the plate needs to speak: its character id names an actor record, whose
// metadata names a voice record, which holds an initialized SampleTTS. The ids in the records and
// in the plate's parameters have to match.
class SpokenPlate : public MediaWorld {
protected:
    void SetUp() override {
        // Runs first because root and the catalogue, both used below, belong to the base.
        MediaWorld::SetUp();
        folders = root / "paths";
        std::filesystem::create_directories(folders / "persistent");
        std::filesystem::create_directories(folders / "cache");
        FilePaths::SetPersistentDataPath((folders / "persistent").string());
        FilePaths::SetTemporaryCachePath((folders / "cache").string());

        const auto metaFile = std::filesystem::path(QV_TEST_FIXTURES) / "samplevoice" / "sample16.voicemeta";
        std::ifstream in(metaFile);
        std::stringstream text;
        text << in.rdbuf();
        engine::Json meta = engine::Json::parse(text.str());
        // Replaces whatever variations the fixture file lists, so the voice is built with none.
        meta["variations"] = engine::Json::array();
        auto voice = std::make_shared<SampleTTS>(meta, std::make_shared<NormalFileHandle>(metaFile),
                                                 ContentLocation::DocumentsPath, TTSEngineType::Sample);
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no plate is started
        // without a voice. TearDown still runs.
        ASSERT_TRUE(voice->Initialize());
        catalogue->records["sample_female_16"] = std::make_unique<VoiceContent>(voice, ContentLocation::DocumentsPath);
        const engine::Json actorMeta = {{"General", {{"ID", "actor.ann"}, {"DisplayName", "Ann"}, {"gender", "female"}}},
                                        {"Voice", {{"voice", "sample_female_16"}, {"properties", {{"pitch", 0}}}}}};
        catalogue->records["actor.ann"] = std::make_unique<ActorContent>(nullptr, actorMeta, nullptr, 0, ContentLocation::BuiltinPath);
    }
    void TearDown() override {
        // The paths are static and would otherwise still point into this test's folders when later
        // tests run.
        FilePaths::SetPersistentDataPath("");
        FilePaths::SetTemporaryCachePath("");
        MediaWorld::TearDown();
    }
    std::filesystem::path folders;
};

TEST_F(SpokenPlate, LastsItsSpeechAndPlaysItOnItsOwnSource) {
    auto* plate = scene.CreateObject("Plates")->AddComponent<TextPlateInstruction>();
    plate->SetParameters(std::make_shared<engine::Json>(engine::Json{
        {"text", "Read me /old aloud"}, {"character", {{"id", "actor.ann"}, {"text", "Ann"}}}, {"volume", "0.5"}}));
    plate->InitializeParameters();
    EXPECT_FALSE(plate->IsSilentTextPlate());
    EXPECT_FLOAT_EQ(plate->Volume(), 0.5f);
    auto tree = InstructionTrack::CreateManuscriptTree("film");
    plate->Initialize(tree.get(), nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(plate->IsDoingAsynchronousWork());
    // The speech is made on a worker: a generous bound, as a busy machine makes it slow.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Frames have to be run while waiting, as nothing else drives the scene here. After the
    // deadline the loop ends and the ASSERT below fails, instead of the test hanging.
    while (plate->IsDoingAsynchronousWork() && std::chrono::steady_clock::now() < deadline) {
        Frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_FALSE(plate->IsDoingAsynchronousWork());
    ASSERT_NE(plate->SpeechClip(), nullptr);
    engine::AudioSource* source = plate->GetAudioSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->Clip(), plate->SpeechClip());
    EXPECT_EQ(source->GetObject().Name(), "TextPlateSound");
    EXPECT_FALSE(plate->LipSyncChannels().empty());
    // Clip lengths are in seconds and plate lengths in whole milliseconds, so the value is
    // rounded, not cut off.
    const int expected = static_cast<int>(std::nearbyint(plate->SpeechClip()->Length() * 1000.0f));
    EXPECT_EQ(plate->GetPlayLengthMS(), expected);
    EXPECT_NEAR(expected, 1000, 30);

    // At twice the speed it lasts half as long.
    source->SetPitch(2.0f);
    plate->CalculateInstructionLength(tree.get());
    // The integer division drops a half, so a tolerance of 1 is needed: 1001 / 2 gives 500 where
    // the true half is 500.5.
    EXPECT_NEAR(plate->GetPlayLengthMS(), expected / 2, 1);
    // The checks below expect the full length again, so the speed has to be put back first.
    source->SetPitch(1.0f);

    const auto curves = plate->GetAudioCurves(tree.get());
    ASSERT_EQ(curves.size(), 1u);
    const int rate = plate->SpeechClip()->Frequency();
    EXPECT_EQ(curves[0]->StartTime(), 0);
    // The curve ends 16 ms before the speech and counts in samples. A clip of 1000 ms at 16000 Hz
    // would give 0.984 * 16000 = 15744. The float steps and the final truncation are spelled out
    // because the comparison is exact.
    EXPECT_EQ(curves[0]->StopTime(), static_cast<int>(static_cast<float>(expected - 16) / 1000.0f * static_cast<float>(rate)));

    plate->StartPlaying(tree.get(), 0, 0, nullptr, nullptr);
    EXPECT_TRUE(source->IsPlaying());
    EXPECT_FLOAT_EQ(source->Volume(), 0.5f);
    // Playback began at 0, so the time to stop equals the whole length.
    EXPECT_EQ(plate->TimeToStopMS(), expected);
    EXPECT_TRUE(TextPlateService::Instance()->TextPlateGO()->ActiveSelf());
    plate->OnPlaybackStopped(tree.get());
    EXPECT_FALSE(source->IsPlaying());
    EXPECT_FALSE(TextPlateService::Instance()->TextPlateGO()->ActiveSelf());
}

} // namespace
} // namespace qv::test
