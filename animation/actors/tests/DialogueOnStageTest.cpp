// A manuscript of a scene and one line, played frame by frame on the playback clock with the real
// character animation, the embedded voice and the stage's camera rules.
#include "ActorRig.h"
#include "FaceRecords.h"

#include "staging/tests/StageFakes.h"
#include "staging/tests/StageInstructionKit.h"

#include "animation/AnimationMetaDatabase.h"
#include "animation/MorphChannel.h"
#include "animation/actors/ActorAnimations.h"
#include "animation/actors/AnimationCommand.h"
#include "animation/actors/LookatCharacter.h"
#include "content/ActorContent.h"
#include "content/VoiceContent.h"
#include "contentfile/PhonemeFile.h"
#include "manuscript/IAnimationMetaDataLookup.h"
#include "manuscript/ISubtitleDrawer.h"
#include "manuscript/Manuscript.h"
#include "content/ManuscriptLoadState.h"
#include "speech/CalyraAndroidTTS.h"
#include "staging/ActionInstruction.h"
#include "staging/DialogueInstruction.h"
#include "staging/AudioCurve.h"
#include "manuscript/SubtitleParser.h"
#include "staging/TimelineActionFactory.h"

#include "engine/AudioSource.h"
#include "engine/Guid.h"
#include "engine/Time.h"
#include "host/files/FilePaths.h"
#include "host/helpers/MathHelp.h"
#include "host/files/NormalFileHandle.h"
#include "host/files/NormalFileWrapper.h"

#include <gtest/gtest.h>

#include <chrono>
#include <algorithm>
#include <cmath>
#include <map>
#include <thread>
#include <filesystem>
#include <fstream>

namespace qv::test {
namespace {

namespace fs = std::filesystem;

// Frames count at 30 a second, so 75 of them give the 2500 ms that the action test expects.
MetaInfoItem Meta(const std::string& id, const std::string& attitude, int frames) {
    MetaInfoItem m;
    m.ID = id;
    m.StartFrame = 0;
    m.EndFrame = frames;
    m.SilenceFrames = 30;
    m.Attitude = attitude;
    m.Stance = "StandingNormal";
    return m;
}

// Supplies the records from memory. A list that is not named here comes back empty.
class MetaSource : public IAnimationMetaDataSource {
public:
    std::vector<MetaInfoItem> ReadList(std::string_view list) const override {
        if (list == "dialogueDatabase") return {Meta("talk", "calm", 90)};
        // The only listening record, with the same attitude as the line's expression. Nothing in
        // the document names the listener's state, so a single candidate is what lets the test
        // expect "nod".
        if (list == "listenDatabase") return {Meta("nod", "calm", 90)};
        if (list == "actionDatabase") return {Meta("hug", "", 75)};
        return {};
    }
};

// Registers itself as the provider while it lives and withdraws on destruction, so no pointer to
// it is left behind. The database is looked up in GetMeta, which is why this object may be
// constructed before the setup creates the database.
class MetaLookup : public IAnimationMetaDataLookup {
public:
    MetaLookup() { IAnimationMetaDataLookup::Provide(this); }
    ~MetaLookup() override { IAnimationMetaDataLookup::Provide(nullptr); }
    std::optional<std::string> LocationStance(const std::string&, const std::string&) override { return "StandingNormal"; }
    std::shared_ptr<const MetaInfoItem> GetMeta(const std::string& type, const std::string& action,
                                                const std::string& stance) override {
        const MetaInfoItem* m = AnimationMetaDatabase::Instance()->GetMeta(type, action, stance);
        // Hands out a copy, so the caller's shared pointer does not own the database's record. An
        // unknown record gives null.
        return m ? std::make_shared<MetaInfoItem>(*m) : nullptr;
    }
};

// A component, as the program's drawers are: the playback holds it by its weak handle.
class NotingDrawer : public engine::Component, public ISubtitleDrawer {
public:
    void ClearSubtitle() override { ++clears; }
    // An empty list leaves the last subtitles and their start in place, so they can still be read
    // after the film has ended.
    void SetSubtitle(const std::vector<SubtitlePacket>& s, std::int32_t start) override {
        if (!s.empty()) {
            shown = s;
            startMS = start;
        }
    }
    void UpdateSubtitle(std::int32_t) override {}
    std::vector<SubtitlePacket> shown;
    std::int32_t startMS = -1;
    int clears = 0;
};

// One frame of a playing film as the audience gets it.
struct Sample {
    std::int32_t clockMS;
    bool audioPlaying;
    float audioTime;
    std::map<std::string, float> mouth;
    engine::Vector3 camera;
    bool listenerLooking;
    // NAN when the listener has no gaze command. It equals nothing, so a float comparison against
    // an expected weight then fails.
    float listenerHorizontal;
};

class DialogueOnStageTest : public ::testing::Test {
protected:
    // Length of the scene entry in front of the line, and therefore the time at which the line
    // starts.
    static constexpr int SCENE_MS = 1000;

    // Builds the stage in order: paths and clock, then the databases, then the actors and the
    // providers, and last the instruction kinds a document can name. The folder carries a fresh
    // id, so two runs do not share files.
    void SetUp() override {
        root = fs::temp_directory_path() / ("dialogue-stage-" + engine::Guid::NewGuid().ToString('N'));
        fs::create_directories(root / "persistent");
        fs::create_directories(root / "cache");
        fs::create_directories(root / "store");
        FilePaths::SetPersistentDataPath((root / "persistent").string());
        FilePaths::SetTemporaryCachePath((root / "cache").string());
        store = std::make_unique<NormalFileWrapper>((root / "store").string());
        RenderTime::SetCurrentTimeMS(0);

        ASSERT_NE(LoadFaces(scene), nullptr);
        scene.CreateObject("Meta")->AddComponent<AnimationMetaDatabase>(std::make_shared<MetaSource>());
        // Must exist before the next call, which puts the voice and the actors into it.
        catalogue = scene.CreateObject("Catalogue")->AddComponent<RecordCatalogue>();
        InstallVoiceAndActors();

        manager = scene.CreateObject("Animation")->AddComponent<AnimationManager>();
        // The ids used here are the ones the document and the actor records use, so a line spoken
        // by "ann" finds this rig.
        manager->AssignActor(ann.root, "ann", "StandingNormal", false, 0);
        manager->AssignActor(bob.root, "bob", "StandingNormal", false, 0);
        IActorAnimations::Provide(&ActorAnimations::Shared());
        ITimelineActionFactory::Provide(&TimelineActionFactory::Shared());
        InstructionTrack::SetPreviewCamera(&previewCamera);

        // Runs when a manuscript creates its scene entry, so stage stays null until Open has been
        // called.
        kinds.Register("scene", [this](engine::Object& o) {
            auto* s = o.AddComponent<StageScene>();
            s->Place("ann", "A", ann.root);
            s->Place("bob", "B", bob.root);
            // The two places are neighbours in both directions, so either actor can find the other
            // from its own place.
            s->adjacency = {{"A", {"B"}}, {"B", {"A"}}};
            stage = s;
            return s;
        });
        DialogueInstruction::RegisterKind(kinds);
        ActionInstruction::RegisterKind(kinds);
        // The clock moves at the end of a frame. The updates within a frame therefore see the time
        // from before the step, which is the value Play notes down.
        loop.SetRenderCallback([this] { RenderTime::UpdateCurrentTimeMS(stepper.Delta()); });
    }
    // Runs before the members are destroyed, so the global pointers, the preview camera's among
    // them, are withdrawn while their targets still exist.
    void TearDown() override {
        IActorAnimations::Provide(nullptr);
        ITimelineActionFactory::Provide(nullptr);
        InstructionTrack::SetPreviewCamera(nullptr);
        FilePaths::SetPersistentDataPath("");
        FilePaths::SetTemporaryCachePath("");
        std::error_code ec;
        // With an error code the removal does not throw, so a file that cannot be deleted does not
        // fail the test.
        fs::remove_all(root, ec);
    }

    // Writes a voice folder to disk, then enters the voice and both actors in the catalogue under
    // the ids by which they refer to each other.
    void InstallVoiceAndActors() {
        const engine::Json meta = {{"id", "voice.calyra.en-us"}, {"engine", "calyra"}, {"name", "Ava"},
                                   {"gender", "female"},         {"language", "en-US"}, {"icon", "icon.png"},
                                   {"variations", engine::Json::array()}};
        const fs::path folder = root / "voice";
        fs::create_directories(folder);
        // The temporary stream closes at the end of the statement, so the file is complete before
        // the voice is initialized from it.
        std::ofstream(folder / "voice.voicemeta") << meta.dump();
        std::ofstream(folder / "icon.png") << "\x89PNG";
        auto voice = std::make_shared<CalyraAndroidTTS>(meta, std::make_shared<NormalFileHandle>((folder / "voice.voicemeta").string()),
                                                        TTSEngineType::Calyra);
        // On failure this leaves just the helper and the setup goes on, but the test body is not
        // run.
        ASSERT_TRUE(voice->Initialize());
        // The key has to match the "voice" entry of the actor records below; both actors speak
        // with this one voice.
        catalogue->records["voice.calyra.en-us"] = std::make_unique<VoiceContent>(voice, ContentLocation::BuiltinPath);
        for (const char* id : {"ann", "bob"}) {
            const engine::Json actor = {{"General", {{"ID", id}, {"DisplayName", id}, {"gender", "female"}}},
                                        {"Voice", {{"voice", "voice.calyra.en-us"}}}};
            catalogue->records[id] = std::make_unique<ActorContent>(nullptr, actor, nullptr, 0, ContentLocation::BuiltinPath);
        }
    }

    // The flag sets both the recorded mark and the wish to play the recording. The line's id is
    // fixed by the fixture, so a test can put files with that name in place before the document is
    // opened.
    engine::Json Line(const std::string& text, bool recorded) const {
        return {{"type", "dialogue"},
                {"parameters",
                 {{"character", {{"id", "ann"}}},
                  {"expression", {{"id", "talk"}}},
                  {"text", {{"text", text}}},
                  {"isRecorded", recorded},
                  {"playRecording", recorded},
                  {"GUID", lineGuid}}}};
    }

    // Writes the document to the store, opens it as a manuscript and steps frames until the second
    // entry is ready to play. The scene is entry 0 and the given line is entry 1, the index the
    // tests use.
    Manuscript* Open(const engine::Json& line) {
        engine::Json sceneEntry = {{"type", "scene"},
                                   {"parameters",
                                    {{"ms", SCENE_MS},
                                     {"scene", {{"id", "park"}}},
                                     {"location1", {{"id", "A"}}},
                                     {"GUID", engine::Guid::NewGuid().ToString('D')}}}};
        engine::Json document = {{"id", documentId}, {"name", "Film"}, {"dateCreated", "01/02/2024 10:00:00"},
                                 {"thumbnail", ""},  {"lengthSeconds", nullptr}, {"aspectRatio", "1"}};
        // Copied before the contents are added: the manuscript gets the short header directly and
        // the full document from the file.
        const engine::Json header = document;
        document["voicerecordings"] = engine::Json::array();
        document["contents"] = {{"selectedIndex", 0}, {"instructions", {sceneEntry, line}}};
        std::ofstream(root / "store" / (documentId + ".quordoc")) << document.dump(2);

        Manuscript* m = scene.CreateObject("m")->AddComponent<Manuscript>();
        // Has to come before the contents are read, because the entries are created through these
        // kinds.
        m->SetInstructionKinds(&kinds);
        stepper.Step(1);
        m->Initialize(std::make_shared<engine::Json>(header), store->FindFile("", documentId + ".quordoc"), nullptr, {}, {},
                      store.get(), nullptr, nullptr);
        // The load notices are sent by hand with nothing loaded, since the rigs bring their own
        // animators; activation comes after them.
        m->OnQuorvaneAnimatorLoaded(nullptr);
        m->OnDovinaAnimatorLoaded(nullptr);
        m->OnExtrasLoaded(nullptr, nullptr);
        EXPECT_TRUE(m->ActivateManuscript(&loadState));
        // Speech synthesis runs in real time; the frames do not wait for it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Ready means that the manuscript is active and not updating, that entry 1 has an
        // initialized instruction, and that no work is pending in the background. The entry is not
        // asked for until the first two hold.
        auto settled = [m] {
            PlayableContainerPtr cell = m->IsActive && !m->IsUpdating ? m->GetPlayableContainerAtIndex(1) : nullptr;
            return cell && cell->instruction && cell->instruction->IsInitialized() && !m->IsAnyInstructionDoingAsynchronousWork();
        };
        // On a timeout the loop simply ends, and the asserts of the calling test decide. The short
        // sleep gives the speech thread time to work between frames.
        while (!settled() && std::chrono::steady_clock::now() < deadline) {
            stepper.Step(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The timeline takes the line's length once its speech is there.
        for (int i = 0; i < 10; ++i) stepper.Step(1);
        EXPECT_TRUE(m->IsActive);
        return m;
    }

    // Null when there is no entry or when its instruction is of another type, so callers assert on
    // the result before using it.
    template <class T = DialogueInstruction>
    T* LineOf(Manuscript* m) const {
        PlayableContainerPtr cell = m->GetPlayableContainerAtIndex(1);
        return cell ? dynamic_cast<T*>(cell->instruction.Get()) : nullptr;
    }

    std::map<std::string, float> Mouth() const {
        std::map<std::string, float> weights;
        for (const std::string& shape : MOUTH_SHAPES) weights[shape] = ann.Shape(shape);
        return weights;
    }

    // Plays the whole film, one sample per frame.
    std::vector<Sample> Play(Manuscript* m, DialogueInstruction* line = nullptr) {
        std::vector<Sample> samples;
        m->StartPlayback(false, &drawer, nullptr);
        // The cap of 600 frames keeps a film that does not end from hanging the test. A film cut
        // off here is still marked as running.
        for (int i = 0; i < 600 && (m->IsPlaybackRunning || m->IsUpdating); ++i) {
            // The clock the frame's updates see; the render at its end moves it on.
            const std::int32_t clock = RenderTime::GetCurrentTimeMS();
            stepper.Step(1);
            engine::AudioSource* source = line ? line->GetAudioSource() : nullptr;
            // Read after the step, so the frame in which the playback stops does not count. The
            // value is the clock of the last frame that left the film running.
            if (m->IsPlaybackRunning) lastRunningClockMS = clock;
            // Grows in step with the samples, so the same index means the same frame. It belongs
            // to the fixture, and a second Play in one test would append to it.
            annBodyStates.push_back(ann.InState(0, HUG_ACTOR));
            // The clock is from before the step and the other values are from after it, so a
            // sample pairs a time with what that time produced.
            samples.push_back({clock, source && source->IsPlaying(), source ? source->Time() : 0.0f,
                               Mouth(), previewCamera.object->GetTransform().Position(),
                               bob.gaze->IsLooking(),
                               bob.gaze->LookatCommand() ? bob.gaze->LookatCommand()->LookatHorizontalWeight : NAN});
        }
        return samples;
    }

    // The largest difference between the speaker's mouth and the line's lip-sync key at the clock's
    // frame of the line; huge when too few frames were seen.
    double MouthDeviation(const std::vector<Sample>& samples, const DialogueInstruction& line, std::int32_t startMS) {
        // The mouth shape that moves most in the line.
        std::shared_ptr<MorphChannel> lips;
        // Starting at zero means that a shape which stays still is not chosen.
        double widest = 0.0;
        for (const auto& c : line.LipSyncChannels()) {
            auto morph = std::dynamic_pointer_cast<MorphChannel>(c);
            // The jaw's rotation channel fails the cast and is skipped. The check for empty keys
            // is needed because the minimum and maximum are dereferenced below.
            if (!morph || morph->GetKeyframes().empty()) continue;
            const auto [lo, hi] = std::minmax_element(morph->GetKeyframes().begin(), morph->GetKeyframes().end());
            if (*hi - *lo > widest) {
                widest = *hi - *lo;
                lips = morph;
            }
        }
        if (!lips) return 0.0;
        // This one shape goes by a longer name on the face than in the lip sync. The lookup with
        // at() below would throw on the short name.
        const std::string shape = lips->GetChannelName() == "Corner_In" ? "head.Corner_In" : lips->GetChannelName();
        const auto& keys = lips->GetKeyframes();
        std::vector<double> face, expected;
        for (const Sample& s : samples) {
            const std::int32_t t = s.clockMS - startMS;
            // After the facial clip has blended in.
            if (t < AnimationCommand::FacialTransitionMS + 100 || t >= line.LocalInstructionLengthMS()) continue;
            // Whole numbers cut off the fraction, so a key holds until the next one is due: 999 ms
            // gives frame 29 and 1000 ms gives frame 30.
            const auto frame = static_cast<std::size_t>(t * 30 / 1000);
            // The line can be longer than its lip sync; frames after the last key have nothing to
            // compare with.
            if (frame >= keys.size()) continue;
            face.push_back(s.mouth.at(shape));
            expected.push_back(keys[frame]);
        }
        // Frame by frame the face shows the key of the clock's frame.
        if (face.size() < 20) return 1e9;
        double worst = 0.0;
        for (std::size_t i = 0; i < face.size(); ++i) worst = std::max(worst, std::fabs(face[i] - expected[i]));
        return worst;
    }

    // Order matters: the loop is built on the scene and the stepper on the loop, and the rigs and
    // the camera need the scene as well.
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    fs::path root;
    std::unique_ptr<NormalFileWrapper> store;
    RecordCatalogue* catalogue = nullptr;
    MetaLookup lookup;
    // The actors face each other, but not quite. Seen from Ann, Bob stands atan(1 / 1.5), about
    // 33.7 degrees, off the z axis, while she is turned by 30. Bob, turned by 210, misses her by
    // the same 3.7 degrees, so the gaze has a small sideways part to check.
    ActorRig ann{scene, "Ann", {0, 0, 0}, 30};
    ActorRig bob{scene, "Bob", {1, 0, 1.5f}, 210};
    AnimationManager* manager = nullptr;
    FakePreviewCamera previewCamera{scene};
    InstructionKindRegistry kinds;
    StageScene* stage = nullptr;
    ManuscriptLoadState loadState;
    // A reference to a component that the scene owns, so it has to come after the scene.
    NotingDrawer& drawer = *scene.CreateObject("Subtitles")->AddComponent<NotingDrawer>();
    std::int32_t lastRunningClockMS = -1;
    std::vector<bool> annBodyStates;
    // Both ids are known before a document exists, because the recording's files are named after
    // them.
    const std::string documentId = engine::Guid::NewGuid().ToString('D');
    const std::string lineGuid = engine::Guid::NewGuid().ToString('D');
};

// Computes the expected length, shots and gaze first, plays the film once, and then compares the
// samples frame by frame. The state left behind after the film is checked last.
TEST_F(DialogueOnStageTest, ASpokenLinePlaysVoiceLipSyncGazeSubtitlesAndItsShot) {
    Manuscript* m = Open(Line("Hello there, my friend. How are you today?", false));
    DialogueInstruction* line = LineOf(m);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->SpeechClip(), nullptr);
    ASSERT_TRUE(line->IsValid(m->MainTrack()));
    const float speechSeconds = line->SpeechClip()->Length();
    EXPECT_GT(speechSeconds, 1.5f);
    // The length follows from the speech and the expression's record, so the expected value is
    // computed from the same speech clip and not written as a fixed number, which would change
    // with the synthesis.
    EXPECT_EQ(line->LocalInstructionLengthMS(),
              MathHelp::ConvertTimeToMS(DialogueInstruction::GetDialogueLength(speechSeconds, 1.0f, line->AnimationMetaData().get())));
    ASSERT_EQ(line->LipSyncChannels().size(), 7u);
    const std::int32_t startMS = m->MainTrack()->GetStartTime(1);
    EXPECT_EQ(startMS, SCENE_MS);

    // The shot of the line, as the stage's rules compute it for the two actors.
    ActorData& speaker = *stage->GetActor("ann");
    ActorData& listener = *stage->GetActor("bob");
    const CameraDataList shot = stage->behaviour.CalculateTwoCharacterDialogueCamera(stage->cameraMeta, speaker, listener);
    const CameraDataList sceneShot = stage->behaviour.CalculateSceneCamera(stage->cameraMeta);
    // Built just for its weight; the length of 0 does not matter here.
    const LookatCharacter listenerTowardsSpeaker(&listener, &speaker, 0);
    // With a weight near zero, a listener who was not turned at all would pass the gaze check
    // below.
    ASSERT_GT(std::fabs(listenerTowardsSpeaker.LookatHorizontalWeight), 0.01f);

    const std::vector<Sample> samples = Play(m, line);
    ASSERT_FALSE(m->IsPlaybackRunning);
    ASSERT_FALSE(samples.empty());

    bool started = false;
    for (const Sample& s : samples) {
        const std::int32_t t = s.clockMS - startMS;
        // The scene entry comes first: no voice yet, and the camera on the scene's own shot.
        if (t < 0) {
            EXPECT_FALSE(s.audioPlaying) << "before the line, at " << s.clockMS;
            ExpectNear(s.camera, (*sceneShot)[0].Position, 1e-3f);
        } else if (t < line->LocalInstructionLengthMS() - 100 && t < MathHelp::ConvertTimeToMS(speechSeconds) - 100) {
            // The clip plays from the line's start, on the clock.
            EXPECT_TRUE(s.audioPlaying) << "at " << t << " ms into the line";
            // Applies to the first sample inside the line. The voice must be near its beginning
            // there, so one that started early would be noticed. The last 100 ms of line and
            // speech are left out of this branch.
            if (!started) {
                EXPECT_LT(s.audioTime, 0.1f);
                started = true;
            }
            // The camera cut to the line's shot.
            ExpectNear(s.camera, (*shot)[0].Position, 1e-3f);
            // The gaze holds until it fades out over its last second.
            if (t < line->LocalInstructionLengthMS() - 1000) {
                EXPECT_TRUE(s.listenerLooking) << "at " << t;
                EXPECT_FLOAT_EQ(s.listenerHorizontal, listenerTowardsSpeaker.LookatHorizontalWeight) << "at " << t;
            }
        }
    }
    // Without it, a film that gave no sample within the line would pass the loop above unchecked.
    EXPECT_TRUE(started);
    EXPECT_LT(MouthDeviation(samples, *line, startMS), 0.01);

    // The speaker talks with the expression; the listener listens, turned to the speaker.
    EXPECT_EQ(manager->GetActor("ann")->ActiveCommand->State(), "DialogueStandingNormal.talk");
    EXPECT_EQ(manager->GetActor("bob")->ActiveCommand->State(), "DialogueStandingNormal.nod");

    // The subtitles: the spoken text cut for 16:9 over the speech's length, from the line's start.
    SubtitleParser parser(line->CleanText(), speechSeconds, 32);
    // The packets are read after this call, and the same text and length must give the same cut as
    // the drawer received.
    parser.Parse();
    // Fatal, because the loop below uses one index for both lists.
    ASSERT_EQ(drawer.shown.size(), parser.GetPackets().size());
    ASSERT_EQ(drawer.shown.size(), 2u);
    EXPECT_EQ(drawer.shown[0].subtitle, "Hello there, my friend.");
    EXPECT_EQ(drawer.shown[1].subtitle, "How are you today?");
    for (std::size_t i = 0; i < drawer.shown.size(); ++i) {
        EXPECT_EQ(drawer.shown[i].pts, parser.GetPackets()[i].pts);
        EXPECT_EQ(drawer.shown[i].duration, parser.GetPackets()[i].duration);
    }
    EXPECT_NEAR(drawer.startMS, startMS, 34) << "within the frame the line starts in";

    // The exported sound track carries the speech from just after the line's start.
    const auto curves = line->GetAudioCurves(m->MainTrack());
    ASSERT_EQ(curves.size(), 1u);
    const int rate = line->SpeechClip()->Frequency();
    EXPECT_EQ(curves[0]->SampleRate(), rate);
    // Times on the sound track are counted in samples, milliseconds * rate / 1000. For a rate of
    // 22050 the start would be 1175 * 22.05 = 25908.75, and one sample of rounding is allowed.
    EXPECT_NEAR(curves[0]->StartTime(), (startMS + 175) * static_cast<double>(rate) / 1000.0, 1.0);
    EXPECT_NEAR(curves[0]->StopTime(),
                (startMS + MathHelp::ConvertTimeToMS(speechSeconds) + 159) * static_cast<double>(rate) / 1000.0, 1.0);

    // The line ends on the clock at its length; the voice stops with the film.
    EXPECT_FALSE(line->GetAudioSource()->IsPlaying());
    // The last sample lies at or beyond the line's end, so the film was not cut short.
    EXPECT_GE(samples.back().clockMS, startMS + line->LocalInstructionLengthMS());
}

TEST_F(DialogueOnStageTest, ARecordedLinePlaysItsRecordingWithTheLipSyncOfItsPhonemes) {
    // A recording lies in a folder named after the document, in files named after the line. They
    // have to be there before Open, which loads the line.
    const fs::path folder = root / "store" / documentId;
    fs::create_directories(folder);
    fs::copy_file(fs::path(QV_TEST_FIXTURES) / "recording" / "spoken.wav", folder / (lineGuid + ".wav"));
    std::ifstream in(fs::path(QV_TEST_FIXTURES) / "recording" / "spoken.phonemes.json");
    const engine::Json list = engine::Json::parse(in);
    std::vector<PhonemeContainer> phonemes;
    for (const auto& p : list["phonemes"]) {
        phonemes.push_back({p["start"].get<float>(), p["end"].get<float>(), p["phoneme"].get<std::string>()});
    }
    NormalFileHandle phonemeFile((folder / (lineGuid + ".phonemes")).string());
    // Written with the program's own serializer, so the line reads the phonemes in the format it
    // expects.
    PhonemeFile::SerializePhonemes(phonemeFile, phonemes);

    Manuscript* m = Open(Line("Good morning", true));
    DialogueInstruction* line = LineOf(m);
    ASSERT_NE(line, nullptr);
    ASSERT_NE(line->SpeechClip(), nullptr);
    // 50423 / 22050 is about 2.29 s.
    EXPECT_NEAR(line->SpeechClip()->Length(), 50423.0f / 22050.0f, 0.05f);
    // Computed like a spoken line, with a fixed extra time that a recording gets on top.
    EXPECT_EQ(line->LocalInstructionLengthMS(),
              MathHelp::ConvertTimeToMS(DialogueInstruction::GetDialogueLength(line->SpeechClip()->Length(), 1.0f,
                                                                              line->AnimationMetaData().get())) +
                  DialogueInstruction::RECORDING_EXTRA_MS);
    // The lip sync comes from the phoneme file: its keys end with the last phoneme.
    ASSERT_EQ(line->LipSyncChannels().size(), 7u);
    const int keys = line->LipSyncChannels()[0]->GetLength();
    // Keys come at 30 a second, so a last phoneme ending at 2 s would mean about 60 keys; two keys
    // of difference are allowed.
    EXPECT_NEAR(keys, phonemes.back().End * 30.0f, 2.0f);
    EXPECT_FALSE(fs::exists(folder / lineGuid)) << "no speech cache for a recorded line";

    const std::int32_t startMS = m->MainTrack()->GetStartTime(1);
    const std::vector<Sample> samples = Play(m, line);
    bool played = false;
    // One frame with sound at or after the line's start is enough; sound heard before the line
    // does not count.
    for (const Sample& s : samples) played = played || (s.audioPlaying && s.clockMS >= startMS);
    EXPECT_TRUE(played);
    EXPECT_LT(MouthDeviation(samples, *line, startMS), 0.01);
    // The recording stays with its line.
    EXPECT_TRUE(fs::exists(folder / (lineGuid + ".wav")));
    EXPECT_TRUE(fs::exists(folder / (lineGuid + ".phonemes")));
}

// Uses entry 1 for an action instead of a line. There is no speech here, so the length comes from
// the animation's record alone.
TEST_F(DialogueOnStageTest, AnActionPlaysBothRolesAndEndsWithItsAnimation) {
    const engine::Json hug = {{"type", "action"},
                              {"parameters",
                               {{"character", {{"id", "ann"}}}, {"action", {{"id", "hug"}}}, {"target", {{"id", "bob"}}}}}};
    Manuscript* m = Open(hug);
    auto* action = LineOf<ActionInstruction>(m);
    ASSERT_NE(action, nullptr);
    ASSERT_TRUE(action->IsValid(m->MainTrack()));
    EXPECT_EQ(action->GetPlayLengthMS(), 2500);  // 75 frames at 30 a second
    const std::int32_t startMS = m->MainTrack()->GetStartTime(1);
    // The film ends with the action: the scene's length plus 2500 ms.
    EXPECT_EQ(m->GetPlayTimeMS(), startMS + 2500);

    // Played without a line, so the audio fields of the samples stay at false and 0.
    const std::vector<Sample> samples = Play(m);
    // Fatal, because both lists are read with the same index below.
    ASSERT_EQ(samples.size(), annBodyStates.size());
    bool performed = false;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        // The two ends are left out, as the state may change in exactly those frames.
        if (samples[i].clockMS > startMS && samples[i].clockMS < startMS + 2500) {
            EXPECT_TRUE(annBodyStates[i]) << "the actor's role plays at " << samples[i].clockMS;
            performed = true;
        }
    }
    // Shows that at least one frame fell inside the action, so the check in the loop really ran.
    EXPECT_TRUE(performed);
    EXPECT_EQ(manager->GetActor("ann")->ActiveCommand->State(), HUG_ACTOR);
    // The target is not mirrored here, so its state ends with the role.
    EXPECT_EQ(manager->GetActor("bob")->ActiveCommand->State(), "InteractionStandingNormal.hug_target");
    // The last frame of the film is the one whose clock reaches the end of the animation.
    EXPECT_GE(lastRunningClockMS, startMS + 2500 - 34);
    // 34 ms on either side is about one frame, since the film can stop only on a frame and rarely
    // hits the exact end.
    EXPECT_LE(lastRunningClockMS, startMS + 2500 + 34);
}

} // namespace
} // namespace qv::test
