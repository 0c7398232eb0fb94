/*
 * Checks the sample voice, which answers whatever text it is given with one recording and one
 * lip-sync file, along with the metadata parsing and cache helpers of its base class. A voice gets
 * its metadata as JSON and a handle to the metadata file, and looks for its lip-sync file in that
 * file's folder. Initialize loads the animation channels; GenerateTTS then writes the recording
 * out as raw floats and fills the line. Tests that look at written files create a SpeechTempDir
 * before they speak.
 */
#include "speech/SampleTTS.h"

#include "SpeechTestSupport.h"
#include "animation/MorphChannel.h"
#include "animation/RotationChannel.h"
#include "host/files/NormalFileHandle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace qv {
namespace {

using namespace qv::testing;

engine::Json MetaOf(const fs::path& file) { return engine::Json::parse(ReadBytes(file)); }

// The handle names the metadata file, not the recording. Initialize is left to the caller, which
// can then assert on its result before speaking.
std::shared_ptr<SampleTTS> FixtureVoice(const std::string& metaName) {
    const fs::path meta = SpeechFixtures() / "samplevoice" / metaName;
    return std::make_shared<SampleTTS>(MetaOf(meta), std::make_shared<NormalFileHandle>(meta),
                                       ContentLocation::DocumentsPath, TTSEngineType::Sample);
}

// Runs a synthesis without a loop: one Step has to finish the routine, so a voice that waited for
// a frame would fail here. The callback writes through status, which the caller must keep alive
// during the call.
TTSLinePtr Speak(TTSVoiceBase& voice, const std::string& text, TTSGenerateStatus* status) {
    auto line = std::make_shared<TTSLine>();
    engine::Routine r = voice.GenerateTTS(text, "", line, [status](TTSGenerateStatus s) { *status = s; });
    EXPECT_FALSE(r.Step()); // done in its first step
    return line;
}

TEST(TTSVoiceBaseTest, ReadsTheMetaFields) {
    struct Case {
        engine::Json meta;
        std::string id, name, sampleText;
        std::uint32_t checksum;
    };
    // A missing sampletext gives the stock sentence, and a checksum of -5 gives 0 instead of
    // wrapping to 4294967291. The value 4000000000 lies above the signed 32-bit maximum of
    // 2147483647, so it survives only if it is read as unsigned.
    const Case cases[] = {
        {{{"id", "v1"}, {"name", "Anna"}, {"checksum", 4000000000u}, {"sampletext", "Hi there"}}, "v1", "Anna", "Hi there", 4000000000u},
        {{{"id", "v2"}, {"sampletext", ""}}, "v2", "", "How do i sound?", 0},
        {{{"checksum", -5}}, "", "", "How do i sound?", 0},
        {engine::Json::object(), "", "", "How do i sound?", 0},
    };
    for (const Case& c : cases) {
        // Without a file handle and without Initialize, the fields below can come only from the
        // constructor; IsLoaded therefore stays false.
        SampleTTS voice(c.meta, nullptr, ContentLocation::DocumentsPath, TTSEngineType::Sample);
        EXPECT_EQ(voice.ID(), c.id);
        EXPECT_EQ(voice.Name(), c.name);
        EXPECT_EQ(voice.GetSampleText(), c.sampleText);
        EXPECT_EQ(voice.checksum(), c.checksum);
        EXPECT_FALSE(voice.IsLoaded());
        EXPECT_EQ(voice.EngineType(), TTSEngineType::Sample);
        EXPECT_EQ(voice.SampleFormat(), TTSSampleFormat::PCM32);
    }
}

TEST(TTSVoiceBaseTest, VoiceMetaRoundTrips) {
    const TTSVoiceMeta meta{2, 1, 22000};
    // The text is compared exactly, so the order of the keys and the lack of spaces are fixed here
    // too.
    EXPECT_EQ(meta.ToJson(), R"({"audioFormat":2,"channels":1,"sampleRate":22000})");
    const auto back = TTSVoiceMeta::FromJson(meta.ToJson());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->audioFormat, 2);
    EXPECT_EQ(back->channels, 1);
    EXPECT_EQ(back->sampleRate, 22000);
    // An object that lacks fields is refused rather than filled up with defaults, and text that
    // does not parse gives an empty result, not an exception.
    EXPECT_FALSE(TTSVoiceMeta::FromJson("{\"channels\":1}"));
    EXPECT_FALSE(TTSVoiceMeta::FromJson("not json"));
}

// After cacheFile the folder must hold the new pair and nothing else. The first pass names a
// folder whose parent does not exist either, so both must be created; the second plants two stale
// files that have to disappear.
TEST(TTSVoiceBaseTest, CacheEntryReplacesTheFolderContentAndLoadsBack) {
    SpeechTempDir dir;
    const fs::path output = dir.Root() / "download.wav";
    WriteBytes(output, {1, 2, 3});
    for (const bool existing : {false, true}) {
        const fs::path cache = dir.Root() / (existing ? "old" : "new") / "line";
        if (existing) {
            fs::create_directories(cache);
            WriteBytes(cache / "stale.wav", {9});
            WriteBytes(cache / "stale.json", {9});
        }
        ASSERT_TRUE(TTSVoiceBase::cacheFile(cache.string(), output.string(), (cache / "a.wav").string(),
                                            (cache / "a.json").string(), TTSVoiceMeta{2, 1, 22000}));
        auto files = SpeechTempDir::FilesIn(cache);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(files, (std::vector<fs::path>{cache / "a.json", cache / "a.wav"}));
        EXPECT_EQ(ReadBytes(cache / "a.wav"), (Bytes{1, 2, 3}));

        // The expectations inside the callback prove nothing if it is not called, so this flag
        // shows that it ran before loadFromCache returned.
        bool loaded = false;
        EXPECT_TRUE(TTSVoiceBase::loadFromCache((cache / "a.wav").string(), (cache / "a.json").string(),
                                                [&](FileHandlePtr audio, const TTSVoiceMeta& meta) {
                                                    loaded = true;
                                                    EXPECT_EQ(audio->FullName(), (cache / "a.wav").string());
                                                    EXPECT_EQ(meta.sampleRate, 22000);
                                                }));
        EXPECT_TRUE(loaded);
    }
    WriteBytes(dir.Root() / "bad.json", {'{'});
    EXPECT_FALSE(TTSVoiceBase::loadFromCache("x", (dir.Root() / "bad.json").string(), [](auto, const auto&) { FAIL(); }));
    EXPECT_FALSE(TTSVoiceBase::cacheFile("", output.string(), "a", "b", {}));
}

TEST(SampleVoiceTest, ChannelsComeFromTheLipsyncFileInOrder) {
    auto voice = FixtureVoice("sample16.voicemeta");
    ASSERT_TRUE(voice->Initialize());
    const auto channels = voice->GetAnimationData();
    ASSERT_NE(channels, nullptr);
    const std::vector<std::string> names = {"Mid_Head_Jnt_03", "Corner_In", "I", "Lip_LowerUp", "Lip_LowerDown",
                                            "Lip_UpperUp", "Lip_UpperDown"};
    ASSERT_EQ(channels->size(), names.size());
    // The expected keys are read from the voice's own lip-sync file, so the fixture's values may
    // change as long as the channel names and the length of 30 stay.
    const engine::Json doc = engine::Json::parse(ReadBytes(voice->lipsyncSampleFile()->FullName()));
    for (std::size_t i = 0; i < names.size(); ++i) {
        const auto& channel = (*channels)[i];
        EXPECT_EQ(channel->GetChannelName(), names[i]);
        EXPECT_TRUE(channel->IsLipsyncChannel());
        EXPECT_FALSE(channel->CanChannelLoop());
        EXPECT_FALSE(channel->CanChannelMirror());
        EXPECT_EQ(channel->GetLength(), 30);
        if (i == 0) {
            auto* jaw = dynamic_cast<RotationChannel*>(channel.get());
            ASSERT_NE(jaw, nullptr);
            // The file has one number per jaw key, and it lands on the z axis: a value v at index
            // 3 becomes the vector (0, 0, v).
            EXPECT_EQ(jaw->GetKeyframes()[3], engine::Vector3(0, 0, doc[names[0]][3].get<float>()));
        } else {
            auto* morph = dynamic_cast<MorphChannel*>(channel.get());
            ASSERT_NE(morph, nullptr);
            EXPECT_EQ(morph->GetKeyframes()[7], doc[names[i]][7].get<float>());
        }
    }
}

TEST(SampleVoiceTest, LipsyncFilesOfOtherShapes) {
    SpeechTempDir dir;
    struct Case {
        const char* text;
        bool ok;
        std::size_t channels;
        bool firstIsMorph;
    };
    // The lower-case mid_head_jnt_03 gives a morph channel, where Mid_Head_Jnt_03 gives the jaw
    // rotation, so the jaw is recognised by its exact case. One key that is no number fails the
    // whole file and leaves no channel, although the key before it was good.
    const Case cases[] = {
        {"{}", true, 0, false},
        {"", true, 0, false},
        {R"({"mid_head_jnt_03":[1,2]})", true, 1, true},
        {R"({"I":[1,"x"]})", false, 0, false},
        {"[1,2]", false, 0, false},
        {"{", false, 0, false},
    };
    // The lip-sync file's name is built from these fields, with the name in lower case: male, de
    // and Tess give lipsync.male.de.tess.lipsync. The recording t.wav is not written here, and
    // Initialize succeeds without it.
    const engine::Json meta = {{"id", "t"}, {"name", "Tess"}, {"gender", "male"}, {"language", "de"}, {"voice", "t.wav"}};
    const fs::path metaFile = dir.Root() / "t.voicemeta";
    for (const Case& c : cases) {
        WriteBytes(dir.Root() / "lipsync.male.de.tess.lipsync", Bytes(c.text, c.text + std::strlen(c.text)));
        SampleTTS voice(meta, std::make_shared<NormalFileHandle>(metaFile), ContentLocation::DocumentsPath,
                        TTSEngineType::Sample);
        EXPECT_EQ(voice.Initialize(), c.ok) << c.text;
        // The list is dereferenced for the failing rows too: after a failed Initialize it must be
        // empty, not null.
        ASSERT_EQ(voice.GetAnimationData()->size(), c.channels) << c.text;
        if (c.firstIsMorph) {
            EXPECT_NE(dynamic_cast<MorphChannel*>((*voice.GetAnimationData())[0].get()), nullptr);
        }
    }
    fs::remove(dir.Root() / "lipsync.male.de.tess.lipsync");
    SampleTTS missing(meta, std::make_shared<NormalFileHandle>(metaFile), ContentLocation::DocumentsPath,
                      TTSEngineType::Sample);
    EXPECT_FALSE(missing.Initialize());
}

TEST(SampleVoiceTest, NamesFromTheMetaMustBePlainFileNames) {
    SpeechTempDir dir;
    const fs::path metaFile = dir.Root() / "t.voicemeta";
    const engine::Json bad[] = {
        {{"name", "x"}, {"gender", "f"}, {"language", "en"}, {"voice", "../../etc/passwd"}},
        {{"name", "x"}, {"gender", "../f"}, {"language", "en"}, {"voice", "v.wav"}},
    };
    for (const auto& meta : bad) {
        SampleTTS voice(meta, std::make_shared<NormalFileHandle>(metaFile), ContentLocation::DocumentsPath,
                        TTSEngineType::Sample);
        // Either handle may be the null one, because each row spoils a different field: voice
        // names the recording, while gender is part of the lip-sync file's name.
        EXPECT_TRUE(voice.wavSampleFile() == nullptr || voice.lipsyncSampleFile() == nullptr);
    }
}

TEST(SampleVoiceTest, EveryRecordingBecomesRawFloats) {
    SpeechTempDir dir;
    for (const char* name : {"sample16", "samplefloat"}) {
        auto voice = FixtureVoice(std::string(name) + ".voicemeta");
        ASSERT_TRUE(voice->Initialize());
        TTSGenerateStatus status{};
        const auto first = Speak(*voice, "Hello there", &status);
        EXPECT_EQ(status, TTSGenerateStatus::Success);
        EXPECT_EQ(first->sampleRate, 22050);
        EXPECT_EQ(first->channels, 1);
        // PCM32 stands for 32-bit float samples here, which is why the file is read back as floats
        // below.
        EXPECT_EQ(first->sampleFormat, TTSSampleFormat::PCM32);
        EXPECT_EQ(fs::path(first->sampleDataPath).parent_path(), dir.Persistent());
        EXPECT_EQ(fs::path(first->sampleDataPath).extension(), ".raw");
        EXPECT_EQ(voice->GetSampleDataPath(), first->sampleDataPath);
        EXPECT_EQ(ReadRawFloats(first->sampleDataPath),
                  ReadRawFloats(SpeechFixtures() / "samplevoice" / (std::string(name) + ".raw")))
            << name;

        // Another text: the same audio in a new file, and the same channels.
        const auto second = Speak(*voice, "Something else entirely", &status);
        EXPECT_NE(second->sampleDataPath, first->sampleDataPath);
        EXPECT_EQ(ReadBytes(second->sampleDataPath), ReadBytes(first->sampleDataPath));
        // This compares pointers: both lines share one channel list, so a change made through one
        // line would show in the other.
        EXPECT_EQ(second->animationData, first->animationData);
        EXPECT_EQ(voice->TTSVoiceSamplerate(), 22050);
    }
}

// Initialize needs only the lip-sync file, so the missing recording comes to light in GenerateTTS.
// That must report Error, leave the paths in both line and voice empty and leave no partly written
// file behind.
TEST(SampleVoiceTest, AMissingRecordingReportsErrorAndWritesNothing) {
    SpeechTempDir dir;
    const fs::path metaFile = dir.Root() / "t.voicemeta";
    WriteBytes(dir.Root() / "lipsync.f.en.x.lipsync", {'{', '}'});
    SampleTTS voice({{"name", "X"}, {"gender", "f"}, {"language", "en"}, {"voice", "gone.wav"}},
                    std::make_shared<NormalFileHandle>(metaFile), ContentLocation::DocumentsPath, TTSEngineType::Sample);
    ASSERT_TRUE(voice.Initialize());
    TTSGenerateStatus status{};
    const auto line = Speak(voice, "x", &status);
    EXPECT_EQ(status, TTSGenerateStatus::Error);
    EXPECT_TRUE(line->sampleDataPath.empty());
    EXPECT_TRUE(voice.GetSampleDataPath().empty());
    EXPECT_TRUE(SpeechTempDir::FilesIn(dir.Persistent()).empty());
}

} // namespace
} // namespace qv
