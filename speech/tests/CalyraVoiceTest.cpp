/*
 * Checks the voice in three layers: static tables that need no voice, the conversion of the
 * engine's raw 16-bit file into floats, and whole lines spoken through a VoiceStage. Voices are
 * built from CalyraMeta and a folder that InstalledVoice writes, and they must pass Initialize
 * before a line is spoken. A spoken line comes back as a clip plus lip sync channels, and the
 * tests then look at the working folders for leftovers. The last test changes
 * VoiceCallbackTimeout::Seconds, which outlives the test, so it has to be put back.
 */
#include "speech/CalyraAndroidTTS.h"

#include "VoiceTestSupport.h"
#include "host/files/InternalFileHandle.h"
#include "speech/PendingAnswer.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv {
namespace {

using namespace qv::testing;

// The id carries the engine's own voice name behind a dot: "voice.calyra.en-us" gives "en-us",
// while "enus" gives an empty name. The metadata names two icons, one for the voice and one for
// its variation, and Validate looks for both.
engine::Json CalyraMeta(const std::string& id = "voice.calyra.en-us") {
    return {{"id", id},
            {"engine", "calyra"},
            {"name", "Ava"},
            {"gender", "female"},
            {"language", "en-US"},
            {"icon", "icon.png"},
            {"variations", {{{"id", "low"}, {"pitch", -200}, {"icon", "low.png"}}}}};
}

// The icons argument decides which picture files are written, independently of those the metadata
// names. Leaving one out is how a test gets an incomplete voice.
std::shared_ptr<CalyraAndroidTTS> InstalledVoice(const fs::path& folder, const engine::Json& meta,
                                                 const std::vector<std::string>& icons = {"icon.png", "low.png"}) {
    const fs::path path = WriteVoiceFolder(folder, meta, icons);
    return std::make_shared<CalyraAndroidTTS>(meta, std::make_shared<NormalFileHandle>(path.string()), TTSEngineType::Calyra);
}

// Numbers outside the table, here -1 and 22, count as silence just as 0 does, so an unexpected
// viseme closes the mouth instead of failing.
TEST(CalyraVoiceTest, VisemesMapToTheLipSyncSymbols) {
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "sil"}, {-1, "sil"}, {22, "sil"}, {1, "ae"},  {2, "aa"},  {5, "@@"}, {6, "iy"},
        {11, "ay"}, {12, "h"},   {15, "s"},   {19, "d"},  {20, "k"},  {21, "p"}};
    for (const auto& [viseme, symbol] : cases) EXPECT_EQ(CalyraAndroidTTS::MapVisemeIndex(viseme), symbol) << viseme;
}

// The code is not simply a rate in thousands: 11 means 11025 and 22 means 22050. 48 gives 44100,
// the same rate as 0 and 44.
TEST(CalyraVoiceTest, FrequencyCodesGiveTheirRates) {
    const std::vector<std::pair<int, int>> cases = {{8, 8000},   {11, 11025}, {16, 16000}, {22, 22050},
                                                    {32, 32000}, {48, 44100}, {0, 44100},  {44, 44100}};
    for (const auto& [code, rate] : cases) EXPECT_EQ(CalyraAndroidTTS::FrequencyToSampleRate(code), rate) << code;
}

TEST(CalyraVoiceTest, EngineOutputBecomesScaledFloatsAndTheEngineFileGoes) {
    SpeechTempDir dir;
    // 4097 bytes: 2048 samples across two 2048-byte blocks and a last lone byte.
    Bytes bytes;
    // A ramp in steps of 16 from -16384 (i = 0) to 16368 (i = 2047). Neighbours differ, so a
    // sample put together from the wrong two bytes would show. Sample 1024 begins at byte 2048,
    // the first byte of the second block.
    for (int i = 0; i < 2048; ++i) Put16(bytes, static_cast<std::uint16_t>(static_cast<std::int16_t>(i * 16 - 16384)));
    bytes[0] = 0x00;
    bytes[1] = 0x80; // -32768
    bytes[2] = 0xff;
    bytes[3] = 0x7f; // 32767
    // Half a sample at the end: it must be dropped, which is why 2048 floats are expected below
    // and not 2049.
    bytes.push_back(0x55);
    const fs::path engineFile = dir.Root() / "line.raw";
    WriteBytes(engineFile, bytes);

    const std::string converted = CalyraAndroidTTS::ConvertEngineOutput(engineFile.string());
    ASSERT_FALSE(converted.empty());
    EXPECT_FALSE(fs::exists(engineFile));
    EXPECT_EQ(fs::path(converted).parent_path(), dir.Persistent());
    const std::vector<float> samples = ReadRawFloats(converted);
    ASSERT_EQ(samples.size(), 2048u);
    // The divisor is 32767, so the lowest sample lands slightly beyond the 0.7 scale, at about
    // -0.70002, and is not clamped.
    EXPECT_FLOAT_EQ(samples[0], -32768.0f / 32767.0f * 0.7f);
    EXPECT_LT(samples[0], -0.7f);
    EXPECT_FLOAT_EQ(samples[1], 0.7f);
    // Samples on both sides of the block boundary keep their pairing.
    for (const int i : {2, 1023, 1024, 1025, 2047}) {
        const auto s = static_cast<std::int16_t>(i * 16 - 16384);
        EXPECT_FLOAT_EQ(samples[static_cast<std::size_t>(i)], static_cast<float>(s) / 32767.0f * 0.7f) << i;
    }
    // A missing engine file is reported by an empty path, not by an exception.
    EXPECT_TRUE(CalyraAndroidTTS::ConvertEngineOutput((dir.Root() / "none.raw").string()).empty());
}

TEST(CalyraVoiceTest, ValidateNeedsTheIconsOfAnInstalledVoice) {
    SpeechTempDir dir;
    EXPECT_TRUE(InstalledVoice(dir.Root() / "complete", CalyraMeta())->Validate());
    // The metadata still names low.png, so the voice is incomplete although its main icon is
    // there, and Initialize refuses it too.
    auto missingVariationIcon = InstalledVoice(dir.Root() / "novariationicon", CalyraMeta(), {"icon.png"});
    EXPECT_FALSE(missingVariationIcon->Validate());
    EXPECT_FALSE(missingVariationIcon->Initialize());
    EXPECT_FALSE(InstalledVoice(dir.Root() / "noicon", CalyraMeta(), {"low.png"})->Validate());
    // A packed voice is complete as it is.
    CalyraAndroidTTS packed(CalyraMeta(), std::make_shared<InternalFileHandle>("Content/voices/ava.voicemeta"),
                            TTSEngineType::Calyra);
    EXPECT_TRUE(packed.Validate());
}

TEST(CalyraVoiceTest, InitializeAsksTheEngineForTheVoice) {
    SpeechTempDir dir;
    auto voice = InstalledVoice(dir.Root() / "ava", CalyraMeta());
    EXPECT_EQ(voice->calyraVoiceID(), "en-us");
    EXPECT_TRUE(CalyraAndroidTTS::IsEngineLoaded());
    ASSERT_TRUE(voice->Initialize());
    EXPECT_EQ(voice->TTSVoiceSamplerate(), 22050); // espeak-ng's 22 kHz code
    EXPECT_EQ(voice->TTSVoiceChannels(), 1);

    // This id has a well-formed engine name, so the refusal comes from the engine not having such
    // a voice. The channel count is 1 even then.
    auto unknown = InstalledVoice(dir.Root() / "unknown", CalyraMeta("voice.calyra.xx-nowhere"));
    EXPECT_FALSE(unknown->Initialize());
    EXPECT_EQ(unknown->TTSVoiceChannels(), 1);
    auto noDot = InstalledVoice(dir.Root() / "nodot", CalyraMeta("enus"));
    EXPECT_EQ(noDot->calyraVoiceID(), "");
    EXPECT_FALSE(noDot->Initialize());
}

TEST(CalyraVoiceTest, ALineBecomesAClipWithLipSyncAndLeavesNoFiles) {
    VoiceStage stage;
    auto voice = InstalledVoice(stage.dir.Root() / "ava", CalyraMeta());
    ASSERT_TRUE(voice->Initialize());
    const JobResult result = stage.Speak(voice, "Hello there, how are you today?");
    ASSERT_EQ(result.calls, 1);
    ASSERT_NE(result.clip, nullptr);
    EXPECT_EQ(result.clip->Frequency(), 44100);
    EXPECT_EQ(result.clip->Channels(), 1);
    EXPECT_GT(result.clip->Length(), 1.0f);
    EXPECT_LT(result.clip->Length(), 4.0f);
    const auto samples = result.Samples();
    EXPECT_GT(Rms(samples), 0.02);

    ASSERT_NE(result.channels, nullptr);
    // Compares pointers: the job hands out the voice's own animation data, not a copy.
    EXPECT_EQ(result.channels, voice->GetAnimationData());
    ASSERT_EQ(result.channels->size(), 7u);
    EXPECT_EQ((*result.channels)[0]->GetChannelName(), "Mid_Head_Jnt_03");
    // The jaw keys run for the length of the line, to within a frame or two.
    const float keySeconds = static_cast<float>((*result.channels)[0]->GetLength()) / 30.0f;
    // Keys are counted at 30 a second, so the tolerance of 3 frames is a tenth of a second.
    EXPECT_NEAR(keySeconds, result.clip->Length(), 3.0f / 30.0f);
    EXPECT_GT(KeyCount(result.channels), 7u * 20u);

    // Neither the engine's file, the float samples nor the effect output stay.
    EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Persistent()).empty());
    EXPECT_TRUE(SpeechTempDir::FilesIn(stage.dir.Cache()).empty());
    EXPECT_TRUE(SpeechTempDir::FilesIn(FilePaths::TTSSampleDataPath()).empty());
}

// With a limit of zero the job gives up at once, yet the engine still finishes and writes its
// file. The final RunUntil has a condition that is never true, so the stage keeps running for its
// whole time and the late answer can be handled.
TEST(CalyraVoiceTest, AnEngineThatDoesNotAnswerEndsTheLineAsAnError) {
    VoiceStage stage;
    auto voice = InstalledVoice(stage.dir.Root() / "ava", CalyraMeta());
    ASSERT_TRUE(voice->Initialize());
    const double saved = VoiceCallbackTimeout::Seconds;
    VoiceCallbackTimeout::Seconds = 0.0; // gives up before the engine's thread can answer
    const JobResult result = stage.Speak(voice, "Too late");
    // Restored before the checks, so a failing check can't leave later tests with a limit of zero.
    VoiceCallbackTimeout::Seconds = saved;
    EXPECT_EQ(result.calls, 1);
    EXPECT_EQ(result.clip, nullptr);
    EXPECT_EQ(result.channels, nullptr);
    // The late answer's file is removed when it arrives.
    stage.RunUntil([] { return false; }, 1.5);
    EXPECT_TRUE(SpeechTempDir::FilesIn(FilePaths::TTSSampleDataPath()).empty());
}

} // namespace
} // namespace qv
