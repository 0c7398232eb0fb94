// Music and sounds that play a user's imported WAV file instead of catalogue content.
#include "staging/MusicInstruction.h"
#include "staging/SoundInstruction.h"
#include "staging/ImportedAudioFiles.h"

#include "host/platform/CrashHelp.h"
#include "host/files/NormalFileHandle.h"
#include "host/files/NormalFileWrapper.h"
#include "manuscript/InstructionTrack.h"
#include "speech/WavObject.h"

#include "engine/AudioMixer.h"
#include "engine/FrameStepper.h"
#include "engine/Guid.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace qv {
namespace {

// The kinds differ in what SetUp leaves on disk: Missing writes no WAV, Empty creates a zero-byte
// one, and Garbage begins with the letters RIFF but holds no usable header or samples.
enum class FileKind { Missing, Garbage, Empty, Wav };

// The name becomes the test's suffix, so it must be unique and made of letters, digits or
// underscores. The valid flag drives both the validity check and the number of reports expected.
struct ImportCase {
    const char* name;
    FileKind file;
    bool valid;
};

// Each case runs against its own temporary folder, mixer and scene. SetUp puts the file on disk,
// Make loads it through an instruction, and the tests then compare the result with the case's
// expectation.
class ImportedAudio : public ::testing::TestWithParam<ImportCase> {
protected:
    void SetUp() override {
        // The fresh GUID in the folder name keeps tests that run at the same time out of each
        // other's files, and lets TearDown delete the whole folder.
        root = std::filesystem::temp_directory_path() / ("imported-" + engine::Guid::NewGuid().ToString('N'));
        std::filesystem::create_directories(root / "film");
        store = std::make_unique<NormalFileWrapper>(root.string());
        ASSERT_TRUE(engine::AudioMixer::Start({44100, 512, 64, engine::AudioOutput::Manual}));
        // The same text serves as the file name here and as the "GUID" parameter in Make; if the
        // two differed, every case would look like Missing.
        guid = engine::Guid::NewGuid().ToString('D');
        const auto wav = root / "film" / (guid + ".wav");
        switch (GetParam().file) {
        case FileKind::Missing: break;
        case FileKind::Garbage: std::ofstream(wav) << "RIFF, but nothing a reader can use"; break;
        // Opening the stream is what creates the file; nothing is written to it.
        case FileKind::Empty: std::ofstream(wav).flush(); break;
        case FileKind::Wav: {
            WavFileData data = WavObject::ConstructHeaderPrototype(22050, 1, 1);
            // 11025 samples at 22050 Hz last half a second, which is the 500 ms the sound test
            // expects.
            data.SAMPLES.assign(11025, 0.25f);
            WavObject writer(std::make_shared<NormalFileHandle>(wav), WavFileMode::WriteWav);
            ASSERT_TRUE(writer.WriteWav(data));
            break;
        }
        }
        // Written in every case, even Missing, so that the deletion check has a real file to see
        // removed when there is no WAV.
        std::ofstream(root / "film" / (guid + ".phonemes")) << "phonemes";
        // The callback captures this fixture and keeps only the reporter's name, which the tests
        // compare with the instruction's class name.
        CrashHelp::SetLogCallback([this](const std::string& from, const std::string&, const std::exception*) { reports.push_back(from); });
    }
    // The callback goes first because it points into this fixture. The scene's objects are
    // destroyed while the mixer is still running, and the folder is removed once nothing in the
    // scene can be using its files.
    void TearDown() override {
        CrashHelp::SetLogCallback(nullptr);
        scene.DestroyAll();
        engine::AudioMixer::Shutdown();
        std::filesystem::remove_all(root);
    }

    // Takes an instruction through its set-up in order: parameters and manuscript ID first, then
    // type and initialisation, then frames until its loading is done. The scene owns the
    // component, so callers must not delete the returned pointer.
    template <class T>
    T* Make() {
        auto* instruction = scene.CreateObject("m")->AddComponent<T>();
        instruction->SetParameters(std::make_shared<engine::Json>(
            engine::Json{{"GUID", guid}, {"isRecorded", true}, {"playRecording", "True"}, {"volume", 0.8}}));
        instruction->SetManuscriptID("film");
        instruction->InitializeParameters();
        instruction->InitType();
        instruction->Initialize(tree.get(), nullptr, store.get(), nullptr, nullptr, nullptr);
        // The wait is capped at ten frames, so a load that never finishes fails the next check
        // instead of hanging the test.
        for (int i = 0; i < 10 && instruction->IsDoingAsynchronousWork(); ++i) stepper.Step(1);
        EXPECT_FALSE(instruction->IsDoingAsynchronousWork());
        return instruction;
    }
    // Destroys the instruction together with its files, then checks that both flags are now the
    // boolean false, although playRecording started as the string "True". The parameters are read
    // after Destroy, so the component must still exist at that point.
    void ExpectRecordingsDeletedWith(InstructionBase& instruction) {
        instruction.Destroy(true, store.get());
        EXPECT_FALSE(std::filesystem::exists(root / "film" / (guid + ".wav")));
        EXPECT_FALSE(std::filesystem::exists(root / "film" / (guid + ".phonemes")));
        EXPECT_EQ(instruction.Parameters()->at("isRecorded"), false);
        EXPECT_EQ(instruction.Parameters()->at("playRecording"), false);
    }

    // A file that is there but cannot be played is reported; a missing one is not.
    std::size_t ExpectedReports() const { return GetParam().file != FileKind::Missing && !GetParam().valid ? 1u : 0u; }

    std::vector<std::string> reports;
    std::filesystem::path root;
    std::unique_ptr<NormalFileWrapper> store;
    std::string guid;
    // The loop refers to the scene and the stepper to the loop, so these members must stay in this
    // order; they are destroyed in reverse.
    std::unique_ptr<InstructionTrack> tree = InstructionTrack::CreateManuscriptTree("film");
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
};

TEST_P(ImportedAudio, SoundIsValidOnlyWithAClipAndSaysWhyNot) {
    const ImportCase& c = GetParam();
    auto* sound = Make<SoundInstruction>();
    EXPECT_EQ(sound->IsValid(tree.get()), c.valid);
    // A missing file also sets an error text, even though it is not reported; only the valid case
    // leaves the text empty.
    EXPECT_EQ(sound->ImportError().empty(), c.valid) << sound->ImportError();
    // Builds a list of zero or one copies of the name, so an extra report fails as surely as an
    // absent one: Garbage expects one entry, Missing an empty list.
    EXPECT_EQ(reports, std::vector<std::string>(ExpectedReports(), "SoundInstruction"));
    EXPECT_FALSE(sound->DestroyRecordings());
    if (c.valid) {
        EXPECT_EQ(sound->GetPlayLengthMS(), 500);
        ASSERT_NE(sound->ImportedAudioSource(), nullptr);
        EXPECT_EQ(sound->ImportedAudioSource()->Clip(), sound->ImportedAudio());
        EXPECT_FALSE(sound->ImportedAudioSource()->Loop());
        EXPECT_FLOAT_EQ(sound->Volume(), 0.8f);
        EXPECT_FLOAT_EQ(sound->GetDefaultVolume(), 1.0f) << "the new source's own";
        sound->StartPlaying(tree.get(), 0, 0, nullptr, nullptr);
        EXPECT_TRUE(sound->ImportedAudioSource()->IsPlaying());
        EXPECT_FLOAT_EQ(sound->ImportedAudioSource()->Volume(), 0.8f);
    } else {
        EXPECT_EQ(sound->ImportedAudio(), nullptr);
        EXPECT_TRUE(sound->GetAudioCurves(tree.get()).empty());
    }
    ExpectRecordingsDeletedWith(*sound);
}

TEST_P(ImportedAudio, MusicIsValidOnlyWithAClipAndSaysWhyNot) {
    const ImportCase& c = GetParam();
    auto* music = Make<MusicInstruction>();
    EXPECT_EQ(music->IsValid(tree.get()), c.valid);
    EXPECT_EQ(music->ImportError().empty(), c.valid) << music->ImportError();
    EXPECT_EQ(reports, std::vector<std::string>(ExpectedReports(), "MusicInstruction"));
    if (c.valid) {
        ASSERT_NE(music->ImportedAudioSource(), nullptr);
        EXPECT_TRUE(music->ImportedAudioSource()->Loop());
        music->StartPlaying(tree.get(), 0, 0, nullptr, nullptr);
        EXPECT_TRUE(music->ImportedAudioSource()->IsPlaying());
        music->FadeOutMusic(true);
        // Fifteen frames take about half of the one-second fade, so 0.8 has dropped to about 0.4.
        // The twenty after that carry it past the end, where the source must have stopped.
        stepper.Step(15);
        EXPECT_NEAR(music->ImportedAudioSource()->Volume(), 0.4f, 0.05f) << "half way down a 1 s fade";
        stepper.Step(20);
        EXPECT_FALSE(music->ImportedAudioSource()->IsPlaying());
    }
    ExpectRecordingsDeletedWith(*music);
}

INSTANTIATE_TEST_SUITE_P(Files, ImportedAudio,
                         ::testing::Values(ImportCase{"Missing", FileKind::Missing, false},
                                           ImportCase{"Garbage", FileKind::Garbage, false},
                                           ImportCase{"Empty", FileKind::Empty, false},
                                           ImportCase{"Wav", FileKind::Wav, true}),
                         [](const ::testing::TestParamInfo<ImportCase>& p) { return p.param.name; });

TEST(ImportedAudioName, OnlyAGuidNamesAFile) {
    EXPECT_TRUE(ImportedAudioFiles::FileName("0f8fad5b-d9cb-469f-a165-70867728950e", ".wav").has_value());
    // Covers a path, a wildcard, an empty string, a number, and a well-formed GUID in braces,
    // which is refused although the same GUID without braces is accepted above.
    for (const engine::Json& bad : {engine::Json("../../etc/passwd"), engine::Json("*"), engine::Json(""), engine::Json(12),
                                    engine::Json("{0f8fad5b-d9cb-469f-a165-70867728950e}")}) {
        EXPECT_FALSE(ImportedAudioFiles::FileName(bad, ".wav").has_value()) << bad.dump();
    }
}

} // namespace
} // namespace qv
