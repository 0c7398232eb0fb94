// The editor's own sounds and pictures in the started program, through the session's states: a
// line recorded with the microphone (a spoken WAV played as the microphone), a 48 kHz audio file
// imported for a line, and pictures chosen for a scene. Each ends with what the user then hears
// or sees of it, and a failed attempt never costs the earlier good file.
#include "app/tests/ProgramFixture.h"

#include "host/files/FilePaths.h"
#include "host/startup/MainView.h"
#include "host/files/NormalFileWrapper.h"
#include "host/startup/UserInterface.h"
#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/Manuscript.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/ManuscriptStateMachine.h"
#include "manuscript/PlayableContainer.h"
#include "manuscript/RenderTime.h"
#include "native/MicrophoneRecorder.h"
#include "render/ManuscriptMedia.h"
#include "staging/DialogueInstruction.h"
#include "staging/SoundInstruction.h"

#include "engine/AudioSource.h"
#include "engine/Camera.h"
#include "engine/Guid.h"
#include "engine/Log.h"
#include "engine/Time.h"
#include "engine/Loop.h"
#include "engine/Mesh.h"
#include "engine/Renderer.h"
#include "engine/Transform.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <memory>
#include <set>
#include <thread>

namespace qv {
namespace {

namespace fs = std::filesystem;
using A = ManuscriptAction;
using S = ManuscriptState;

// One recording serves as the microphone's input, as the source of the imported files and as the
// measure of how long a recorded line should be.
const fs::path kSpoken = fs::path(QV_TEST_FIXTURES) / "voice" / "spoken.wav";

// Runs a shell command and returns what it printed, without the line ends, so that "48000\n"
// compares equal to "48000". The exit status is not passed on: a caller that needs it chains "&&
// echo ok" and looks for the "ok". An empty string can mean a command that failed or one that
// printed nothing.
std::string Shell(const std::string& command) {
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return out;
    std::array<char, 4096> buffer{};
    while (std::fgets(buffer.data(), static_cast<int>(buffer.size()), pipe)) out += buffer.data();
    ::pclose(pipe);
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}
// Single quotes keep a path with a space, such as "take two.wav", one argument. The path itself
// must hold no single quote.
std::string Quote(const fs::path& path) { return "'" + path.string() + "'"; }
// The length in seconds as sox reports it. If sox cannot read the file the output is empty and
// stod throws, so tests check that a stored file exists before measuring it.
double SoxSeconds(const fs::path& wav) { return std::stod(Shell("sox --i -D " + Quote(wav))); }
std::string SoxField(const fs::path& wav, const char* flag) { return Shell(std::string("sox --i ") + flag + " " + Quote(wav)); }

// The whole file as a string, for comparing before and after. A missing file reads as empty, so
// comparing with known contents also proves that the file is there.
std::string Bytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// An empty component whose only use is to give the host something in the scene to return as its
// routine runner.
class Runner : public engine::Component {};

// The controller's side of the session: the file dialog answers with the path set here.
class DialogHost : public IManuscriptStateHost {
public:
    // Belongs to the scene object it was added to; SetUp sets it before the state machine is built
    // on this host.
    engine::Component* runner = nullptr;
    // The answer to the next file dialog. Empty stands for a user who closed the dialog without
    // choosing.
    std::string dialogPath;
    // The titles of the dialogs opened so far, in order, so that a test can tell which dialog an
    // action asked for and how often.
    std::vector<std::string> dialogs;

    engine::Component* RoutineRunner() override { return runner; }
    void RaisePageEvent(const std::string&, const engine::Json&) override {}
    void RaiseAudioSessionChanged(const std::string&) override {}
    void SetScreenAwake(bool) override {}
    engine::Routine UnloadUnusedAssets() override { return Done(); }
    void CollectMemory() override {}
    void ClearPreviewTexture() override {}
    void TogglePreview(bool) override {}
    void SetPreviewActive(bool) override {}
    void ResetPostProcessing(Manuscript&) override {}
    // Answers at once with no picture, so that whoever asked for a thumbnail is not left waiting.
    void CaptureThumbnail(AspectRatio, int, int, ThumbnailCallback onDone) override { onDone(std::nullopt); }
    bool HasFileDialog() const override { return true; }
    // The answer comes before this call returns, so dialogPath must be set before the action is
    // sent. A chosen path goes with an empty error text, an empty path with a message.
    void OpenFileDialog(const std::string& title, const std::vector<std::string>&, DialogCallback onDone) override {
        dialogs.push_back(title);
        onDone(dialogPath, dialogPath.empty() ? "No file was chosen" : "");
    }

private:
    // The engine's unload takes at least a frame.
    static engine::Routine Done() { co_await engine::NextFrame{}; }
};

// Opens a document of three instructions in its edit state, then lets each test send actions to
// the state machine as the page would. An action's outcome is read from three sides: the answer on
// its promise, the files in the manuscript's folder, and the running instruction or its stored
// parameters. TearDown closes the manuscript before the program goes down.
class VoiceMedia : public test::ProgramFixture {
protected:
    void SetUp() override {
        framePause = std::chrono::milliseconds(2);
        MakeDataFolders("qv-voice-");
        for (const char* folder : {"save", "input"}) fs::create_directories(root / folder);
        FilePaths::SetApplicationSavePath((root / "save").string());
        // From here the microphone delivers the spoken file instead of a real device; TearDown
        // takes this back once the program is down.
        MicrophoneRecorder_ConfigureSource(kSpoken.c_str(), 1);
        ASSERT_NO_FATAL_FAILURE(InstallServices());
        engine::Object* previewCamera = scene.CreateObject("PreviewCamera");
        previewCamera->AddComponent<engine::Camera>();
        services->InstallTextPlates(previewCamera->GetTransform());
        ASSERT_NO_FATAL_FAILURE(StartHost());
        // The promises go to a page of their own, opened here.
        view = scene.CreateObject("PromiseView")->AddComponent<MainView>();
        ASSERT_NO_FATAL_FAILURE(OpenPage(*view));
        // The film's clock moves on by one step's time for each rendered frame; without it,
        // playback in these tests would have no time to run on.
        loop.SetRenderCallback([this] { RenderTime::UpdateCurrentTimeMS(stepper.Delta()); });

        // Each instruction's id also names its media files: the line's recording is lineGuid.wav,
        // the bell's import soundGuid.wav and the scene's picture sceneGuid.png or .jpg.
        sceneGuid = engine::Guid::NewGuid().ToString('D');
        lineGuid = engine::Guid::NewGuid().ToString('D');
        soundGuid = engine::Guid::NewGuid().ToString('D');
        // Starts as a catalogue sound that is not recorded, so that an import for it shows as
        // isRecorded turning true and a refused one as the flag staying false.
        const engine::Json bell = {{"type", "sound"},
                                   {"parameters",
                                    {{"sound", {{"id", "sound.doorbell"}}},
                                     {"volume", 0.8},
                                     {"isRecorded", false},
                                     {"playRecording", false},
                                     {"GUID", soundGuid}}}};
        id = engine::Guid::NewGuid().ToString('D');
        // The order here fixes the track indices the tests use: 0 is the scene, 1 is Mira's line
        // and 2 is the doorbell.
        WriteDocument(id, Document({LivingRoom(sceneGuid), MirasLine("Good morning!", lineGuid), bell}, id));
        store = std::make_unique<NormalFileWrapper>((root / "store").string());

        manager = scene.CreateObject("Library")->AddComponent<ManuscriptManager>();
        manager->ConnectChangeHandlers();
        host.runner = scene.CreateObject("Controller")->AddComponent<Runner>();
        bool listed = false;
        manager->ListManuscripts(store.get(), nullptr, nullptr, [&](const engine::Json&) { listed = true; });
        // The result of the wait is not used; the flag is asserted next, so a time-out fails
        // there.
        Until([&] { return listed; }, 30);
        ASSERT_TRUE(listed);
        for (int i = 0; i < 3; ++i) Frame();

        const JSPromise open = P();
        // The machine asks for its own further state changes through this callback, which hands
        // them straight back to it.
        machine.Build(&host, manager, [this](A a, StatePromise p, const engine::Json& j, const engine::Json& args) {
            machine.ChangeManuscriptState(a, std::move(p), j, args);
        }, open, {{"id", id}});
        // A rejected promise ends the wait early, so a document that does not open fails with its
        // reason instead of after two minutes. rfind with position 0 tests for a prefix.
        Until([&] { return (Current() == S::EditState && Settled()) || Outcome(open).rfind("rejected", 0) == 0; }, 120);
        ASSERT_EQ(Current(), S::EditState) << Outcome(open);
        ASSERT_TRUE(Settled());
        ASSERT_NE(Line(), nullptr);
        ASSERT_TRUE(Line()->IsValid(manager->GetActiveManuscript()->MainTrack())) << "the line is spoken before any recording";
    }
    void TearDown() override {
        // Closing takes frames and needs the manager, the host and the scene, so it comes before
        // the fixture takes the program down. Nobody waits for an answer, hence no promise.
        machine.ChangeManuscriptState(A::Close, std::nullopt, engine::Json::object(), engine::Json::array());
        Until([&] { return machine.IsFinished(); }, 30);
        ProgramFixture::TearDown();
        MicrophoneRecorder_ConfigureSource(nullptr, 0);
    }

    void RunFor(std::chrono::milliseconds time) {
        const auto until = std::chrono::steady_clock::now() + time;
        while (std::chrono::steady_clock::now() < until) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
    }

    // A new promise for each action, on the page opened for promises, so that one action's answer
    // cannot be mistaken for another's.
    JSPromise P() { return JSPromise(view->GetUIViewWrapper()); }
    // "resolved <data>", "rejected <data>" or "pending".
    std::string Outcome(const JSPromise& promise) const {
        // The data is dumped as JSON text behind the kind, which lets a test compare a whole
        // answer, message and flags included, with one string.
        const auto [kind, data] = Answer(promise);
        return kind == "pending" ? kind : kind + " " + data.dump();
    }
    // Waits for the answer and for the manuscript to come to rest, since either can be first. When
    // the time runs out it returns the outcome as it stands, so an unanswered promise shows up as
    // "pending" in the failed comparison.
    std::string Settle(const JSPromise& promise, int seconds = 90) {
        Until([&] { return Outcome(promise) != "pending" && Settled(); }, seconds);
        return Outcome(promise);
    }
    // The arguments are positional, and in the imports, the recording and the picture choice the
    // first one is the track index: {1} means Mira's line.
    void Send(A action, const JSPromise& promise, engine::Json arguments = engine::Json::array()) {
        machine.ChangeManuscriptState(action, promise, engine::Json::object(), arguments);
    }
    // A machine without a current state reads as terminal, so callers can compare without a null
    // check.
    S Current() const { return machine.CurrentState() ? machine.CurrentState()->GetState() : S::TerminalState; }

    // The instruction at a track index, or null while the manuscript is missing, inactive or
    // updating, or when the index is past the end. The pointer stays the cell's own, so the tests
    // fetch it again after an action instead of keeping it across one.
    InstructionBase* At(int index) const {
        Manuscript* m = manager->GetActiveManuscript();
        if (!m || !m->IsActive || m->IsUpdating || index >= m->TrackLength()) return nullptr;
        PlayableContainerPtr cell = m->GetPlayableContainerAtIndex(index);
        return cell && cell->instruction ? cell->instruction.Get() : nullptr;
    }
    // Null both when there is no instruction yet and when the one at index 1 is no dialogue, as a
    // dynamic_cast of null gives null.
    DialogueInstruction* Line() const { return dynamic_cast<DialogueInstruction*>(At(1)); }
    // True once nothing is left to happen: no update, no queued packet, no asynchronous work, and
    // every instruction on the track present and initialised. Reading a clip or a parameter
    // earlier could catch the state from before the action.
    bool Settled() const {
        Manuscript* m = manager->GetActiveManuscript();
        if (!m || !m->IsActive || m->IsUpdating || m->QueuedPacketCount() > 0 || m->IsAnyInstructionDoingAsynchronousWork()) return false;
        for (int i = 0; i < m->TrackLength(); ++i) {
            InstructionBase* instruction = At(i);
            if (!instruction || !instruction->IsInitialized()) return false;
        }
        return true;
    }
    // Reads the document's entry, not the running instruction, so a test can check that a change
    // reached what is stored as well as what plays. Needs an open manuscript and an index on its
    // track.
    engine::Json StoredParameters(int index) const {
        EntryList* list = manager->GetActiveManuscript()->SerializedInstructions();
        return (*list->At(index)->Item.jToken)["parameters"];
    }
    // The weights of the speaker's lip shapes now: the face under Mira's actor, every lip shape.
    std::vector<float> MirasLips() const {
        std::vector<float> weights;
        for (engine::SkinnedMeshRenderer* face : scene.FindObjectsOfType<engine::SkinnedMeshRenderer>()) {
            const engine::Mesh* mesh = face->SharedMesh();
            // Only a mesh with this lip shape counts as a face; bodies and clothes in the scene
            // are skipped.
            if (!mesh || mesh->GetBlendShapeIndex("Lip_LowerDown") < 0) continue;
            bool mira = false;
            // The renderer's own name need not tell whose face it is, so the walk goes up through
            // the parents until one has "mira" in its name or the root is passed.
            for (engine::Transform* t = &face->GetTransform(); t && !mira; t = t->Parent()) {
                std::string name = t->GetObject().Name();
                // Taking the character as unsigned matters: tolower is undefined for negative
                // values, which a plain char can hold for letters outside ASCII.
                std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                mira = name.find("mira") != std::string::npos;
            }
            if (!mira) continue;
            // The weights are added in the mesh's own order, so two results can be compared as
            // poses. An empty result means that no face of hers was found.
            for (int i = 0; i < mesh->BlendShapeCount(); ++i) {
                if (mesh->GetBlendShapeName(i).rfind("Lip_", 0) == 0) weights.push_back(face->GetBlendShapeWeight(i));
            }
        }
        return weights;
    }
    // Where the library keeps this document's media: the store's folder named after the document's
    // id.
    fs::path Folder() const { return root / "store" / id; }
    fs::path LineWav() const { return Folder() / (lineGuid + ".wav"); }

    // The line plays alone: its own source plays the clip it holds.
    bool LinePlays(const engine::AudioClipPtr& clip) {
        Manuscript* m = manager->GetActiveManuscript();
        m->PlayInstructionAtIndex(1, nullptr, false);
        bool heard = false;
        // Allows up to 200 frames for playback to start and stops at the first frame that is
        // heard. The clip is compared by pointer, so another clip of the same length does not
        // count.
        for (int i = 0; i < 200 && !heard; ++i) {
            Frame();
            DialogueInstruction* line = Line();
            engine::AudioSource* source = line ? line->GetAudioSource() : nullptr;
            heard = source && source->IsPlaying() && source->Clip() == clip;
        }
        m->StopPlayback();
        // Playback need not end within the stop call; waiting for it leaves the manuscript at rest
        // for the next action.
        Until([&] { return !m->IsPlaybackRunning; }, 10);
        return heard;
    }
    // The import's and the writes' working files still in the folder, by name.
    std::string Leftovers() const {
        // Returned as names, not as a count, so that a failed comparison with the empty string
        // prints which files were left.
        std::string names;
        for (const auto& entry : fs::directory_iterator(Folder())) {
            // Working files are told by their extension, .import or .part; finished media carry
            // neither.
            if (entry.path().extension() == ".import" || entry.path().extension() == ".part") names += entry.path().filename().string() + " ";
        }
        return names;
    }
    bool NoLeftovers() const { return Leftovers().empty(); }

    std::string id, sceneGuid, lineGuid, soundGuid;
    std::unique_ptr<NormalFileWrapper> store;
    MainView* view = nullptr;
    ManuscriptManager* manager = nullptr;
    DialogHost host;
    // Declared after the host and the store, so it is destroyed before them, as members go in
    // reverse order.
    ManuscriptStateMachine machine;
};

TEST_F(VoiceMedia, A48kHzFileImportedForALineBecomesItsVoiceAndABadOneKeepsIt) {
    const fs::path input = root / "input" / "take two.wav";
    // The input differs from the expected result in both rate and channels, 48000 Hz stereo
    // against 44100 Hz mono, so neither check below can pass on an unconverted file. Because of
    // the "&&" the rate is printed only if the conversion worked.
    ASSERT_EQ(Shell("sox " + Quote(kSpoken) + " -r 48000 -c 2 " + Quote(input) + " && sox --i -r " + Quote(input)), "48000");
    host.dialogPath = input.string();
    const JSPromise imported = P();
    Send(A::ImportAudio, imported, {1});
    EXPECT_EQ(Settle(imported), R"(resolved {"message":"Success","fileName":"take two"})");
    EXPECT_EQ(host.dialogs, std::vector<std::string>{"Import audio file"});
    EXPECT_EQ(Current(), S::EditState);

    // Resampled to the program's rate, in mono for a line, as long as what was given.
    ASSERT_TRUE(fs::exists(LineWav()));
    EXPECT_EQ(SoxField(LineWav(), "-r"), "44100");
    EXPECT_EQ(SoxField(LineWav(), "-c"), "1");
    // Resampling may shift the end slightly: 0.02 s is 882 samples at 44100 Hz. Audio written at
    // the wrong rate would be off by far more, about 9% of its length for 48000 taken as 44100.
    EXPECT_NEAR(SoxSeconds(LineWav()), SoxSeconds(input), 0.02);
    EXPECT_TRUE(fs::exists(Folder() / (lineGuid + ".phonemes")));
    EXPECT_EQ(Leftovers(), "");
    EXPECT_EQ(StoredParameters(1)["isRecorded"], true);
    EXPECT_EQ(StoredParameters(1)["playRecording"], true);
    const auto& wavs = manager->GetActiveManuscript()->WavFiles();
    // The manuscript must also know the new file as one of its recordings, not just have it on
    // disk.
    EXPECT_TRUE(std::any_of(wavs.begin(), wavs.end(), [&](const FileHandlePtr& f) { return fs::path(f->FullName()) == LineWav(); }));

    DialogueInstruction* line = Line();
    ASSERT_NE(line, nullptr);
    EXPECT_TRUE(line->IsRecorded());
    ASSERT_NE(line->SpeechClip(), nullptr);
    // The clip's length tells the voices apart, since the synthesised line was spoken from the
    // text and not from this input.
    EXPECT_NEAR(line->SpeechClip()->Length(), SoxSeconds(input), 0.1) << "the imported voice, not the synthesised one";
    EXPECT_FALSE(line->LipSyncChannels().empty()) << "lips from the imported voice";
    EXPECT_TRUE(LinePlays(line->SpeechClip()));

    // Something that is no audio: refused, and the good recording stays as it was.
    const std::string good = Bytes(LineWav());
    const fs::path junk = root / "input" / "notes.mp3";
    // The name says audio but the contents are 4000 letters, so it is the contents that get it
    // refused. The unnamed stream closes at the end of this statement, which puts the bytes on
    // disk before the dialog hands out the path.
    std::ofstream(junk, std::ios::binary) << std::string(4000, 'x');
    host.dialogPath = junk.string();
    const JSPromise refused = P();
    Send(A::ImportAudio, refused, {1});
    EXPECT_EQ(Settle(refused), R"(rejected {"error":true,"displayError":true,"message":"The audio file “notes” could not be imported: it is no sound the program can read."})");
    EXPECT_EQ(Current(), S::EditState);
    EXPECT_EQ(Bytes(LineWav()), good);
    EXPECT_EQ(Leftovers(), "");
    EXPECT_EQ(StoredParameters(1)["isRecorded"], true);
    ASSERT_NE(Line(), nullptr);
    EXPECT_TRUE(Line()->IsRecorded());
}

// The converter here reports success with 0, so the refusal has to come from looking at the rate
// of the file it produced, not from its result.
TEST_F(VoiceMedia, AConversionThatKeepsAHighRateIsRefusedWithoutTouchingTheSound) {
    // A converter that hands the file on as it is, 48 kHz and all.
    ManuscriptMedia passThrough([](const std::string& in, const std::string& out, bool) {
        std::error_code ec;
        fs::copy_file(in, out, fs::copy_options::overwrite_existing, ec);
        return ec ? -1 : 0;
    });
    manager->SetMediaService(&passThrough);
    const fs::path input = root / "input" / "bell.wav";
    ASSERT_EQ(Shell("sox " + Quote(kSpoken) + " -r 48000 " + Quote(input) + " && echo ok"), "ok");
    const fs::path earlier = Folder() / (soundGuid + ".wav");
    // Text will do in place of sound, as only the bytes are compared after the refusal.
    std::ofstream(earlier, std::ios::binary) << "the earlier import";
    host.dialogPath = input.string();
    const JSPromise refused = P();
    Send(A::ImportAudio, refused, {2});
    EXPECT_EQ(Settle(refused), std::string(R"(rejected {"error":true,"displayError":true,"message":")") + ManuscriptMedia::SampleRateMessage + R"("})");
    EXPECT_EQ(Bytes(earlier), "the earlier import");
    EXPECT_EQ(Leftovers(), "");
    EXPECT_EQ(StoredParameters(2)["isRecorded"], false);
    // The manager was given a pointer to a local object, so it is taken away before that object
    // goes out of scope.
    manager->SetMediaService(nullptr);
}

// Two imports run through a converter that the test holds back: the first is let go and succeeds,
// the second is held past the time-out and given up. Counters and flags are atomic because the
// converter and the test run on different threads.
TEST_F(VoiceMedia, FramesGoOnWhileAnImportIsConvertedAndAConversionTooLongIsGivenUp) {
    // A converter that copies the file once the test lets it, on whichever thread it is run.
    std::atomic<bool> release{false};
    std::atomic<int> calls{0};
    std::atomic<bool> onWorker{false};
    // Conversions that have written their file; the worker deletes an abandoned one's after that.
    std::atomic<int> finished{0};
    const std::thread::id mainThread = std::this_thread::get_id();
    ManuscriptMedia held([&](const std::string& in, const std::string& out, bool) {
        // Written before the counter goes up, so once the test sees the call counted, this flag is
        // already set.
        onWorker = std::this_thread::get_id() != mainThread;
        ++calls;
        // The limit lets the worker end by itself even if a failed assertion means that release is
        // not set.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!release.load() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::error_code ec;
        fs::copy_file(in, out, fs::copy_options::overwrite_existing, ec);
        // Counted after the copy, so a value of 2 means that the abandoned conversion has written
        // its file as well.
        ++finished;
        return ec ? -1 : 0;
    });
    manager->SetMediaService(&held);
    const fs::path input = root / "input" / "bell.wav";
    // At 44100 Hz from the start, because the converter copies without resampling and a file that
    // keeps a higher rate is refused.
    ASSERT_EQ(Shell("sox " + Quote(kSpoken) + " -r 44100 " + Quote(input) + " && echo ok"), "ok");
    host.dialogPath = input.string();

    const JSPromise imported = P();
    Send(A::ImportAudio, imported, {2});
    // The converter must be inside its wait before frames are counted; otherwise they might run
    // before the conversion has begun and prove nothing.
    Until([&] { return calls.load() == 1; }, 10);
    ASSERT_EQ(calls.load(), 1);
    const std::int64_t before = engine::Time::FrameCount();
    for (int i = 0; i < 10; ++i) Frame();
    // Ten frames pass while the converter is still held; a conversion on the main thread would
    // have blocked the loop until its own limit.
    EXPECT_EQ(engine::Time::FrameCount(), before + 10) << "the frame loop is not held by the conversion";
    EXPECT_EQ(Outcome(imported), "pending");
    EXPECT_TRUE(onWorker.load()) << "converted on a worker";
    release = true;
    EXPECT_EQ(Settle(imported), R"(resolved {"message":"Success","fileName":"bell"})");
    EXPECT_EQ(Bytes(Folder() / (soundGuid + ".wav")), Bytes(input)) << "the converter's file, as before";
    EXPECT_EQ(Leftovers(), "");
    EXPECT_EQ(StoredParameters(2)["isRecorded"], true);

    // Given up after its time-out: refused, and the worker's file goes once it ends.
    release = false;
    const double timeout = ManuscriptMedia::ConversionTimeoutSeconds;
    // The limit is shared by the whole process, so the old value is kept and put back right after
    // the answer. At 0.3 s it runs out long before the converter's own 30 s.
    ManuscriptMedia::ConversionTimeoutSeconds = 0.3;
    const JSPromise late = P();
    Send(A::ImportAudio, late, {2});
    // The 20 s allowed here are fewer than the 30 s the converter can hold, so an answer within
    // them comes from the time-out and not from the conversion ending.
    EXPECT_EQ(Settle(late, 20), R"(rejected {"error":true,"displayError":true,"message":"The audio file “bell” took too long to convert."})");
    ManuscriptMedia::ConversionTimeoutSeconds = timeout;
    release = true;
    // Both conditions are needed: the count rises when the file is written, and the worker removes
    // that file only afterwards. Waiting also lets the worker get past its use of this test's
    // local variables.
    Until([&] { return finished.load() == 2 && NoLeftovers(); }, 10);
    EXPECT_EQ(finished.load(), 2);
    EXPECT_EQ(Leftovers(), "");
    EXPECT_EQ(Bytes(Folder() / (soundGuid + ".wav")), Bytes(input)) << "the earlier import stays";
    manager->SetMediaService(nullptr);
}

TEST_F(VoiceMedia, ALineRecordedWithTheMicrophoneIsStoredAndPlayed) {
    // The user has no calibration of their own yet: the shipped one is read.
    ASSERT_FALSE(fs::exists(FilePaths::MicrophoneCalibrationPath()));
    // Capturing starts before the recording does, so a warning about a missing calibration at any
    // point of it would be found below.
    engine::LogCapture log;
    const JSPromise recording = P();
    // Read at rest to prove that the face can be found; otherwise the samples below would all be
    // the same empty list.
    const std::vector<float> still = MirasLips();
    ASSERT_FALSE(still.empty()) << "Mira's face has lip shapes";
    // The first argument is the track index of the line. The state changes within the call, which
    // is why it can be checked before a frame has run.
    Send(A::VoiceRecording, recording, {1, true, false, true});
    EXPECT_EQ(Current(), S::VoiceRecordState);
    // While the microphone hears the spoken line, the speaker's lips take many shapes.
    std::set<std::vector<float>> shapes;
    // The file's length in milliseconds plus 800 to spare: a line of 2.5 s would be recorded for
    // 3300 ms. Real time counts here, as the spoken file plays as a microphone.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(SoxSeconds(kSpoken) * 1000) + 800);
    while (std::chrono::steady_clock::now() < until) {
        Frame();
        // A set keeps each pose once, so its size is the number of different lip positions seen;
        // lips at rest would give one.
        shapes.insert(MirasLips());
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    EXPECT_GE(shapes.size(), 5u) << "the lips move while the line is recorded";
    ASSERT_NE(Line(), nullptr);
    EXPECT_TRUE(Line()->IsVoiceRecording());
    EXPECT_TRUE(manager->IsPlaybackRunning()) << "the line plays while it is recorded";
    const JSPromise stop = P();
    Send(A::Stop, stop);
    // Stop is answered within the call itself, whereas the recording's own promise resolves only
    // after further frames, when the voice is stored.
    EXPECT_EQ(Outcome(stop), "resolved {}");
    EXPECT_EQ(Settle(recording), R"(resolved {"error":false,"displayError":false,"message":"","calibration":"SUCCESS"})");
    EXPECT_EQ(Current(), S::EditState);
    EXPECT_FALSE(log.Contains("No calibration file found!"));
    // The recording moved the shipped calibration toward what the microphone measured, as the user's own.
    std::ifstream written(FilePaths::MicrophoneCalibrationPath());
    ASSERT_TRUE(written) << "the user's calibration is written";
    const engine::Json calibration = engine::Json::parse(written);
    // Both values must be numbers, since a calibration made from no measurement could still leave
    // a file behind.
    EXPECT_TRUE(calibration["maxABSMean"].is_number()) << calibration.dump();
    EXPECT_TRUE(calibration["scaleFactor"].is_number()) << calibration.dump();

    ASSERT_TRUE(fs::exists(LineWav()));
    EXPECT_EQ(SoxField(LineWav(), "-c"), "1");
    const double seconds = SoxSeconds(LineWav());
    // The recording may miss a little at its start or end, so 80% of the spoken length is enough;
    // for a 2.5 s line that is 2 s.
    EXPECT_GT(seconds, SoxSeconds(kSpoken) * 0.8) << "the whole spoken line";
    // The microphone heard the spoken fixture: its loudness is in the recording.
    EXPECT_GT(std::stod(Shell("sox " + Quote(LineWav()) + " -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'")), 0.01);
    EXPECT_TRUE(fs::exists(Folder() / (lineGuid + ".phonemes")));
    EXPECT_EQ(StoredParameters(1)["isRecorded"], true);

    DialogueInstruction* line = Line();
    ASSERT_NE(line, nullptr);
    EXPECT_FALSE(line->IsVoiceRecording());
    EXPECT_TRUE(line->IsRecorded());
    ASSERT_NE(line->SpeechClip(), nullptr);
    // Compared with the length of the stored file, so the clip held in memory is the recording
    // just made and not the synthesised line.
    EXPECT_NEAR(line->SpeechClip()->Length(), seconds, 0.1);
    EXPECT_TRUE(LinePlays(line->SpeechClip()));
}

TEST_F(VoiceMedia, APictureReplacesOnlyTheScenesOwnPicture) {
    const fs::path png = root / "input" / "Garden.PNG";
    const fs::path jpg = root / "input" / "beach.jpg";
    std::ofstream(png, std::ios::binary) << "first picture";
    std::ofstream(jpg, std::ios::binary) << "second picture";
    fs::create_directories(Folder());
    // This name holds the scene's id and ends in .png, yet it is not the scene's picture. Clearing
    // out old pictures by searching for the id anywhere in the name would delete it.
    const fs::path neighbour = Folder() / ("notes-" + sceneGuid + ".png");
    std::ofstream(neighbour) << "not the scene's";

    struct Step {
        std::string path;
        int index;
        std::string outcome;
    };
    const std::string noScene = R"(rejected {"error":true,"displayError":true,"message":"Could not find scene instruction."})";
    // The steps build on each other: a picture is set, a second one of another type replaces it,
    // then a choice for index 1, which is a line and no scene, and a cancelled dialog are both
    // rejected. The checks after the loop show that the two rejections left the second picture in
    // place.
    for (const Step& step : {Step{png.string(), 0, R"(resolved {"error":false,"displayError":false,"message":""})"},
                             Step{jpg.string(), 0, R"(resolved {"error":false,"displayError":false,"message":""})"},
                             Step{png.string(), 1, noScene},
                             Step{"", 0, R"(rejected {"error":true,"displayError":false,"cancelled":true})"}}) {
        // Names the step in any failure message, as all four share the same assertions.
        SCOPED_TRACE(step.path + " at " + std::to_string(step.index));
        host.dialogPath = step.path;
        const JSPromise picked = P();
        Send(A::SelectUserTexture, picked, {step.index, true, false, true});
        EXPECT_EQ(Settle(picked), step.outcome);
        EXPECT_EQ(Current(), S::EditState);
    }
    EXPECT_FALSE(fs::exists(Folder() / (sceneGuid + ".png"))) << "the first picture gave way to the second";
    // The picture is stored under the scene's id with the chosen file's type, its bytes unchanged.
    EXPECT_EQ(Bytes(Folder() / (sceneGuid + ".jpg")), "second picture");
    EXPECT_EQ(Bytes(neighbour), "not the scene's");
    EXPECT_EQ(Leftovers(), "");
}

TEST_F(VoiceMedia, PreviewsPlayACatalogueSoundAndAVoiceSpeakingItsSample) {
    // Each preview adds its own wording, so one list shows which of the four answered and how,
    // including one that answered twice.
    std::vector<std::string> answers;
    manager->PreviewSound("sound", "sound.doorbell", [&](bool ok) { answers.push_back(ok ? "sound played" : "sound failed"); });
    // An id the catalogue does not have must still be answered, with false, or the wait below
    // would run to its end.
    manager->PreviewSound("sound", "sound.nothing", [&](bool ok) { answers.push_back(ok ? "nothing played" : "nothing failed"); });
    Until([&] { return answers.size() == 2; }, 30);
    // The text is left empty on purpose: the voice then speaks its own sample.
    manager->PreviewTTSVoice("voice.calyra.en-us", "", "", 1.0f, [&](bool ok) { answers.push_back(ok ? "voice spoke" : "voice failed"); });
    // The id exists but belongs to a sound, so this covers an entry of the wrong kind and not a
    // missing one.
    manager->PreviewTTSVoice("sound.doorbell", "Hi", "", 1.0f, [&](bool ok) { answers.push_back(ok ? "bell spoke" : "bell failed"); });
    // The sample plays to its end in real time before the answer.
    Until([&] { return answers.size() == 4; }, 60);
    // The failing preview can answer before the one that plays, so the answers are sorted before
    // they are compared.
    std::sort(answers.begin(), answers.end());
    EXPECT_EQ(answers, (std::vector<std::string>{"bell failed", "nothing failed", "sound played", "voice spoke"}));
    engine::Object* holder = scene.Find("TTSPreview", true);
    ASSERT_NE(holder, nullptr);
    auto* source = holder->GetComponent<engine::AudioSource>();
    ASSERT_TRUE(source && source->Clip());
    // Longer than half a second means that real speech was made, not an empty or clipped sound.
    EXPECT_GT(source->Clip()->Length(), 0.5f) << "the voice's sample text, spoken";
}

} // namespace
} // namespace qv
