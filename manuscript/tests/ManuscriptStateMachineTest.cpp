// The session machine over a real library and manuscript, with a recording host for the page,
// preview and platform, and a fake page that receives the promises' answers.
#include "TimelineTestKit.h"

#include "manuscript/IManuscriptMedia.h"
#include "manuscript/IManuscriptStateHost.h"
#include "manuscript/ManuscriptManager.h"
#include "manuscript/ManuscriptStateMachine.h"

#include "engine/Log.h"
#include "host/tests/UIHostTestSupport.h"

#include <chrono>
#include <map>

namespace qv {
namespace {

namespace fs = std::filesystem;
using S = ManuscriptState;
using A = ManuscriptAction;

// A component with no behaviour of its own. It gives the host something that lives in the scene to
// return as the runner of routines.
struct Runner : engine::Component {};

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the test.
std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Stands in for the page, preview and platform by turning calls into lines of text in one journal,
// in call order. The getters for the runner and the dialog leave no line. The capture and the
// dialog answer inside the call; unloading assets takes a frame.
class RecordingHost : public IManuscriptStateHost {
public:
    // Not owned: SetUp points it at a component that belongs to the scene.
    engine::Component* runner = nullptr;
    std::vector<std::string> journal;
    bool hasDialog = false;
    std::string dialogPath;
    fs::path captureFolder;

    engine::Component* RoutineRunner() override { return runner; }
    // The arguments are dumped as compact JSON after the name, so an event without arguments reads
    // "event StopManuscriptPlaying []". Tests compare this text, spaces included.
    void RaisePageEvent(const std::string& name, const engine::Json& arguments) override {
        journal.push_back("event " + name + " " + arguments.dump());
    }
    void RaiseAudioSessionChanged(const std::string& mode) override { journal.push_back("audio " + mode); }
    void SetScreenAwake(bool keepAwake) override { journal.push_back(keepAwake ? "awake" : "sleep"); }
    engine::Routine UnloadUnusedAssets() override { return OneFrame(&journal); }
    void CollectMemory() override { journal.push_back("collect"); }
    void ClearPreviewTexture() override { journal.push_back("clear"); }
    void TogglePreview(bool on) override { journal.push_back(on ? "preview on" : "preview off"); }
    void SetPreviewActive(bool active) override { journal.push_back(active ? "active" : "inactive"); }
    void ResetPostProcessing(Manuscript&) override { journal.push_back("reset"); }
    // Leaves a real file behind, because the closing test checks both that its bytes reach the
    // store and that this temporary copy is removed. The unnamed stream is destroyed at the end of
    // its statement, so the file is flushed and closed before onDone receives the path.
    void CaptureThumbnail(AspectRatio, int width, int height, ThumbnailCallback onDone) override {
        journal.push_back("capture " + std::to_string(width) + "x" + std::to_string(height));
        const fs::path picture = captureFolder / "capture.png";
        std::ofstream(picture, std::ios::binary) << "PNG-captured";
        onDone(picture.string());
    }
    bool HasFileDialog() const override { return hasDialog; }
    // Answers with the preset path before returning. The line holds the title and the number of
    // filters, so "dialog Quorvane 3" means the title Quorvane with three filters.
    void OpenFileDialog(const std::string& title, const std::vector<std::string>& filters, DialogCallback onDone) override {
        journal.push_back("dialog " + title + " " + std::to_string(filters.size()));
        onDone(dialogPath, "");
    }

    // Matches a whole line, not a prefix. Tests that know just the start of a line walk the
    // journal themselves with rfind(text, 0).
    bool Has(const std::string& line) const { return std::find(journal.begin(), journal.end(), line) != journal.end(); }

private:
    // The line is written after the first yield, so "assets unloaded" appears only if someone runs
    // the routine past that frame, not merely because it was created. The journal comes in as a
    // pointer since a static coroutine has no host to reach it through.
    static engine::Routine OneFrame(std::vector<std::string>* journal) {
        co_await engine::NextFrame{};
        journal->push_back("assets unloaded");
    }
};

// Media service that notes its main requests and answers them inside the call. Voice recording is
// the exception: its callback is kept, so a test decides when the recording ends and with what
// result.
class RecordingMedia : public IManuscriptMedia {
public:
    std::vector<std::string> calls;
    // Holds the callback of the latest recording. Calling it does not clear it; the next
    // StartRecodingVoice replaces it.
    StatusCallback pendingRecording;

    // The flags become words after the index: index 1 with useTextLength set and calibrating unset
    // gives "record 1 text".
    void StartRecodingVoice(Manuscript&, std::int32_t index, bool useTextLength, bool calibrating, ISubtitleDrawer*,
                            StatusCallback done) override {
        calls.push_back("record " + std::to_string(index) + (useTextLength ? " text" : "") + (calibrating ? " calibrating" : ""));
        pendingRecording = std::move(done);
    }
    void StopRecordingVoice(Manuscript&, std::int32_t index) override { calls.push_back("stop " + std::to_string(index)); }
    void SetUserTexture(Manuscript&, std::int32_t index, const std::string& path, const std::string&,
                        StatusCallback done) override {
        calls.push_back("picture " + std::to_string(index) + " " + path);
        done({{"picked", true}});
    }
    // Reports the bare file name, without its folder, so root/voice.wav comes back to the page as
    // "voice.wav".
    void ImportAudioFile(Manuscript&, std::int32_t index, const std::string& file, ImportCallback done) override {
        calls.push_back("import " + std::to_string(index));
        done(true, fs::path(file).filename().string());
    }
    void PreviewSound(Manuscript&, const std::string&, const std::string&, DoneCallback done) override { done(true); }
    // The co_return is what makes this a coroutine and lets it return a Routine, although it has
    // nothing to wait for.
    engine::Routine PreviewTTSVoice(Manuscript&, std::string, std::string, std::string, float, DoneCallback done) override {
        done(true);
        co_return;
    }
    void StopPreviewSound(Manuscript&) override {}
};

// A recording-subsystem state that only journals and answers.
class JournalState : public ManuscriptBaseState {
public:
    // The base class gets null for its two middle pointers. That holds as long as the overrides
    // here use nothing but the journal, the promise and the state's own name.
    JournalState(ManuscriptState s, std::vector<std::string>* journal_, ChangeManuscriptStateFn change)
        : ManuscriptBaseState(s, nullptr, nullptr, std::move(change)), journal(journal_) {}
    // The answer carries the name of the state, so a test can tell which state received the
    // promise and not merely that somebody resolved it.
    void EnterState(StatePromise promise, const engine::Json&, const engine::Json&) override {
        journal->push_back(std::string("enter ") + ManuscriptStateName(state));
        Resolve(promise, {{"entered", ManuscriptStateName(state)}});
    }
    void ExitState() override { journal->push_back(std::string("exit ") + ManuscriptStateName(state)); }
    void OnPause(bool paused) override { journal->push_back(paused ? "paused" : "resumed"); }
    void OnQuit() override { journal->push_back("quit"); }

private:
    std::vector<std::string>* journal;
};

// Fixture that lays out a store on disk, lists it through a real manager and leaves the machine
// unbuilt, so that a test chooses the id and can install a recording factory first. View, manager
// and runner belong to the scene of the base class, which outlives the members declared here.
class StateMachineTest : public qv::testing::KitScene {
protected:
    // The order matters: the document must be on disk before the store is listed, and the listing
    // must end before the manuscript can be looked up. A failed ASSERT in here makes the test
    // framework skip the test body, so tests may use these pointers without checking them.
    void SetUp() override {
        view = scene.CreateObject("MainView")->AddComponent<MainView>();
        view->Init();
        view->CreateView("?q=1");
        // The view may need a few frames to appear. The loop gives up after five, and the
        // assertion below then reports the failure.
        for (int i = 0; i < 5 && !view->viewCreated; ++i) Frames(1);
        ASSERT_NE(view->GetView(), nullptr);
        page = std::make_unique<viewkit::FakePage>(kit);
        page->OpenAndUpdate(*view->GetView());

        // A fresh folder name for each test keeps runs in the same temporary directory from seeing
        // each other's documents.
        root = fs::temp_directory_path() / ("session-" + engine::Guid::NewGuid().ToString('N'));
        fs::create_directories(root / "store");
        // Captures land beside the store folder, not in it, so the picture found in the store
        // later can be told from the temporary one.
        host.captureFolder = root;
        store = std::make_unique<NormalFileWrapper>((root / "store").string());
        for (const char* type : {"scene", "dialogue"}) {
            // The lambda outlives the loop, so it takes type by value. The pointer stays good
            // because it refers to a string literal.
            kinds.Register(type, [this, type](engine::Object& o) { return o.AddComponent<test::TimedInstruction>(type, &timeline); });
        }
        // This and the preview camera below are set through the class, not an object, and point at
        // members of the fixture. TearDown has to take them back.
        ITimelineActionFactory::Provide(&factory);
        InstructionTrack::SetPreviewCamera(&previewCamera);
        // Render time moves by the stepper's delta at each render callback, so it follows the
        // frames that a test steps.
        loop.SetRenderCallback([this] { RenderTime::UpdateCurrentTimeMS(stepper.Delta()); });
        engine::Json document = {{"id", ID}, {"name", "Session"}, {"dateCreated", "01/02/2024 10:00:00"}, {"thumbnail", ""},
                                 {"lengthSeconds", nullptr}, {"aspectRatio", "1"}, {"voicerecordings", engine::Json::array()}};
        // Two entries of 100 each give the play length of 200 that the tests expect, and the valid
        // indices are 0 and 1. The selection starts on a valid one, which the thumbnail taken at
        // closing depends on.
        document["contents"] = {{"selectedIndex", 0},
                                {"instructions", {test::Entry("scene", "a", 100), test::Entry("dialogue", "b", 100)}}};
        // The file is named after the id. The unnamed stream closes with this statement, so the
        // listing below reads a complete document.
        std::ofstream(root / "store" / (ID + ".quordoc")) << document.dump(2);

        manager = scene.CreateObject("Library")->AddComponent<ManuscriptManager>();
        manager->ConnectChangeHandlers();
        manager->SetMediaService(&media);
        host.runner = scene.CreateObject("Controller")->AddComponent<Runner>();
        bool listed = false;
        manager->ListManuscripts(store.get(), nullptr, nullptr, [&](const engine::Json&) { listed = true; });
        // The listing answers through a callback, possibly many frames later. The flag is a local
        // captured by reference, so SetUp has to stay here until it is set.
        Until([&] { return listed; });
        ASSERT_TRUE(listed);
        manuscript = manager->GetManuscript(ID);
        ASSERT_NE(manuscript, nullptr);
        // Done before any session is built, so the scene and dialogue entries can be made from the
        // kinds registered above.
        manuscript->SetInstructionKinds(&kinds);
    }
    // Takes back what was set for the whole process. Otherwise the next test would reach a factory
    // and a camera that died with this fixture, and a recording factory left in place would break
    // the test that expects "unavailable".
    void TearDown() override {
        ManuscriptStateMachine::SetRecordingStateFactory(nullptr);
        ITimelineActionFactory::Provide(nullptr);
        InstructionTrack::SetPreviewCamera(nullptr);
        fs::remove_all(root);
    }

    // Gives up only after the frames and half a minute have both passed: workers behind a
    // routine run in real time.
    template <class F>
    void Until(F done, int frames = 3000) {
        // The condition is tested before each frame, so one that already holds costs no frame.
        // Running out of time is not reported here; callers check the condition again afterwards.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (int i = 0; (i < frames || std::chrono::steady_clock::now() < deadline) && !done(); ++i) {
            Frames(1);
            // The first 21 rounds run at full speed, which is enough for work that needs only
            // frames. After that each round yields a millisecond, so worker threads get time and
            // the wait does not burn a core.
            if (i > 20) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    // Keeps a copy of the promise for ExpectNonePending. Tests hand one copy to the machine and
    // poll another, which relies on copies sharing their id and their resolved state.
    JSPromise P() {
        JSPromise promise(view->GetUIViewWrapper());
        promises.push_back(promise);
        return promise;
    }
    // "resolved <data>", "rejected <data>" or "pending".
    std::string Outcome(const JSPromise& promise) {
        // One frame lets an answer just posted arrive at the page before its events are searched.
        Frames(1);
        for (const char* kind : {"_promiseResolved", "_promiseRejected"}) {
            for (const auto& e : page->EventsNamed(kind)) {
                // The event's first argument is a string that itself contains JSON, hence the
                // second parse. The id inside picks out this promise's answer among those the page
                // has received.
                const engine::Json payload = engine::Json::parse(e.args.at(0).get<std::string>());
                if (payload["id"] == promise.Id()) {
                    // The data is compared as compact text, so expected answers must match the
                    // order of the keys as well as their values.
                    return std::string(kind == std::string("_promiseResolved") ? "resolved " : "rejected ") + payload["data"].dump();
                }
            }
        }
        return "pending";
    }
    // The callback leads back into the same machine, so a state can request its own follow-up
    // transition, such as the return to editing when a film ends. It captures the fixture, which
    // must therefore outlive the session.
    void Build(const std::string& id, const JSPromise& promise) {
        machine.Build(&host, manager, [this](A a, StatePromise p, const engine::Json& j, const engine::Json& args) {
            machine.ChangeManuscriptState(a, std::move(p), j, args);
        }, promise, {{"id", id}});
    }
    // Plays the part of a request from the page: the promise gets the answer, and the arguments
    // travel as a JSON array.
    void Send(A action, const JSPromise& promise, engine::Json arguments = engine::Json::array()) {
        machine.ChangeManuscriptState(action, promise, engine::Json::object(), arguments);
    }
    // A machine without a current state reads as TerminalState, so tests can compare states after
    // the session has ended without meeting a null pointer.
    S Current() const { return machine.CurrentState() ? machine.CurrentState()->GetState() : S::TerminalState; }
    // Resolving the promise and activating the manuscript are separate moments, so each gets its
    // own wait. An ASSERT that fails here leaves this helper, not the calling test.
    void OpenToEdit() {
        JSPromise open = P();
        Build(ID, open);
        Until([&] { return open.IsResolved(); });
        ASSERT_EQ(Current(), S::EditState);
        Until([&] { return manager->IsManuscriptActive(); });
        ASSERT_TRUE(manager->IsManuscriptActive());
    }
    // Checks the promises made through P in this test: whatever became of a request, the page must
    // have had an answer. A test that leaves one open on purpose has to settle it first.
    void ExpectNonePending() {
        Frames(2);
        for (const JSPromise& p : promises) EXPECT_NE(Outcome(p), "pending") << "promise " << p.Id();
    }

    const std::string ID = "aaaaaaaa-1111-4222-8333-444444444444";
    MainView* view = nullptr;
    std::unique_ptr<viewkit::FakePage> page;
    fs::path root;
    std::unique_ptr<NormalFileWrapper> store;
    test::Journal timeline;
    // Holds the address of the journal above it. Members are destroyed in reverse order, so the
    // journal outlives the factory.
    test::JournalFactory factory{&timeline};
    test::NullPreviewCamera previewCamera;
    InstructionKindRegistry kinds;
    ManuscriptManager* manager = nullptr;
    Manuscript* manuscript = nullptr;
    RecordingHost host;
    RecordingMedia media;
    // Declared after the host, the media service and the kinds, so it is destroyed before the
    // objects it may still refer to.
    ManuscriptStateMachine machine;
    std::vector<JSPromise> promises;
};

TEST_F(StateMachineTest, TheTransitionTable) {
    JSPromise open = P();
    // The states have to be built before they can be questioned, but no manuscript is needed for
    // that, so an unknown id will do.
    Build("nobody", open);
    const std::map<std::pair<S, A>, S> table = {
        {{S::OpenState, A::Edit}, S::EditState},
        {{S::OpenState, A::Close}, S::CloseState},
        {{S::EditState, A::Play}, S::PlayState},
        {{S::EditState, A::BeginExport}, S::ExportState},
        {{S::EditState, A::VoiceRecording}, S::VoiceRecordState},
        {{S::EditState, A::SelectUserTexture}, S::UserTextureState},
        {{S::EditState, A::ImportAudio}, S::ImportAudioState},
        {{S::EditState, A::Close}, S::CloseState},
        {{S::EditState, A::ExportGIF}, S::ExportGIFState},
        {{S::CloseState, A::Terminal}, S::TerminalState},
        {{S::PlayState, A::Stop}, S::EditState},
        {{S::PlayState, A::Close}, S::CloseState},
        {{S::ExportState, A::StartRecording}, S::RecordingState},
        {{S::ExportState, A::CancelExport}, S::EditState},
        {{S::ExportState, A::Close}, S::CloseState},
        {{S::RecordingState, A::CancelRecording}, S::EditState},
        {{S::RecordingState, A::RecordingCompleted}, S::RecordingCompleteState},
        {{S::RecordingState, A::Close}, S::CloseState},
        {{S::ExportGIFState, A::Edit}, S::EditState},
        {{S::ExportGIFState, A::Close}, S::CloseState},
        {{S::VoiceRecordState, A::Stop}, S::EditState},
        {{S::VoiceRecordState, A::Edit}, S::EditState},
        {{S::VoiceRecordState, A::Close}, S::CloseState},
        {{S::ImportAudioState, A::Edit}, S::EditState},
        {{S::ImportAudioState, A::Close}, S::CloseState},
        {{S::RecordingCompleteState, A::SaveRecording}, S::SaveRecordingState},
        {{S::RecordingCompleteState, A::CancelRecording}, S::EditState},
        {{S::RecordingCompleteState, A::Close}, S::CloseState},
        {{S::SaveRecordingState, A::SaveCompleted}, S::EditState},
        {{S::SaveRecordingState, A::Close}, S::CloseState},
        {{S::UserTextureState, A::Edit}, S::EditState},
        {{S::UserTextureState, A::Close}, S::CloseState},
    };
    // Asks 13 states about 17 actions, 221 pairs in all. The 32 pairs in the table must lead to
    // the given state and the other 189 must give null, so an extra transition fails as surely as
    // a missing one. A new state or action needs these bounds raised.
    for (int s = 0; s <= 12; ++s) {
        ManuscriptBaseState* state = machine.GetStateObject(static_cast<S>(s));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->GetState(), static_cast<S>(s));
        for (int a = 0; a <= 16; ++a) {
            const auto key = std::make_pair(static_cast<S>(s), static_cast<A>(a));
            // Merely looks up the successor, so every state can be asked, whichever one is
            // current.
            ManuscriptBaseState* next = state->HandleState(key.second);
            auto expected = table.find(key);
            const std::string what = std::string(ManuscriptStateName(key.first)) + " + " + ManuscriptActionName(key.second);
            if (expected == table.end()) {
                EXPECT_EQ(next, nullptr) << what;
            } else {
                ASSERT_NE(next, nullptr) << what;
                EXPECT_EQ(next->GetState(), expected->second) << what;
            }
        }
    }
    engine::LogCapture log;
    ManuscriptBaseState* edit = machine.GetStateObject(S::EditState);
    // A second transition for the same action is logged and dropped. Play must go on leading to
    // PlayState, not to the CloseState offered here.
    edit->AddTransition(A::Play, machine.GetStateObject(S::CloseState));
    EXPECT_TRUE(log.Contains("Cannot add same transition twice to the same state"));
    EXPECT_EQ(edit->HandleState(A::Play)->GetState(), S::PlayState) << "the first stays";
}

TEST_F(StateMachineTest, OpeningAnUnknownIdIsRefusedAndTheSessionEndsByItself) {
    engine::LogCapture log;
    JSPromise open = P();
    Build("nobody", open);
    EXPECT_EQ(Outcome(open), R"(rejected {"status":"invalid"})");
    // Nothing opened, so nothing is left to edit or close: the next open need not wait for it.
    Until([&] { return machine.IsFinished(); });
    EXPECT_TRUE(machine.IsFinished());
    EXPECT_TRUE(log.Contains("Manuscript already unloaded"));

    JSPromise close = P();
    Send(A::Close, close);
    // With the session over there is no current state, so the answer has no "state" key, unlike a
    // refusal in the middle of a session.
    EXPECT_EQ(Outcome(close), R"(rejected {"error":"invalid_transition","action":"Close"})");
    ExpectNonePending();
}

TEST_F(StateMachineTest, ASessionOpensPlaysStopsAndCloses) {
    JSPromise open = P();
    Build(ID, open);
    Until([&] { return open.IsResolved(); });
    const std::string opened = Outcome(open);
    ASSERT_EQ(opened.rfind("resolved ", 0), 0u) << opened;
    // Skips the nine characters of "resolved " to get at the JSON behind it.
    const engine::Json instructions = engine::Json::parse(opened.substr(9));
    EXPECT_EQ(instructions["instructions"].size(), 2u);
    EXPECT_EQ(Current(), S::EditState);
    // Looks for each effect of opening without fixing their order. "assets unloaded" also shows
    // that the host's routine was run to its end.
    for (const char* line : {"audio playback", "assets unloaded", "collect", "clear", "preview on", "active"}) {
        EXPECT_TRUE(host.Has(line)) << line;
    }
    EXPECT_EQ(manager->GetActiveManuscript(), manuscript);
    Until([&] { return manager->IsManuscriptActive(); });
    {
        engine::LogCapture activation;
        // A second load of the manuscript that is already active. It starts as ManuscriptLoading,
        // so finding it inactive afterwards proves that the manager turned it back, while id,
        // name, count and length still come from the first.
        ManuscriptLoadState second(ID, manuscript);
        second.state = ManuscriptLoadingState::ManuscriptLoading;
        EXPECT_FALSE(manager->ActivateManuscript(ID, &second));
        EXPECT_EQ(second.GetState(), ManuscriptLoadingState::ManuscriptInactive);
        EXPECT_TRUE(activation.Contains("Trying to activate already active manuscript"));
        EXPECT_EQ(manager->GetActiveManuscriptID(), ID);
        EXPECT_EQ(manager->GetManuscriptName(), "Session");
        EXPECT_EQ(manager->GetInstructionsCount(), 2);
        EXPECT_EQ(manager->GetPlayLength(), 200);
        EXPECT_NE(manager->GetSelectedContainer(), nullptr);
    }

    JSPromise play = P();
    Send(A::Play, play);
    Until([&] { return play.IsResolved(); });
    EXPECT_EQ(Outcome(play), R"(resolved {"position":0,"length":200})");
    EXPECT_EQ(Current(), S::PlayState);
    EXPECT_TRUE(host.Has("awake"));

    engine::LogCapture log;
    JSPromise again = P();
    Send(A::Play, again);
    EXPECT_EQ(Outcome(again), R"(rejected {"error":"invalid_transition","action":"Play","state":"PlayState"})");
    EXPECT_TRUE(log.Contains("Invalid transition from: PlayState To: Play"));

    // The film ends by itself: the page hears of it and the session is back to editing.
    Until([&] { return Current() == S::EditState; });
    EXPECT_EQ(Current(), S::EditState);
    EXPECT_TRUE(host.Has("event StopManuscriptPlaying []"));
    // The screen may be released some frames after the state has changed, so this is waited for
    // separately.
    Until([&] { return host.Has("sleep"); });
    EXPECT_TRUE(host.Has("sleep"));

    // Play at once after a Stop: the stopped playback is still ending; the new one waits for it
    // and plays, and the old one's end neither stops the new one nor leaves its state.
    JSPromise first = P();
    Send(A::Play, first);
    Until([&] { return first.IsResolved(); });
    ASSERT_EQ(Current(), S::PlayState);
    // A Stop without a promise. No frame runs before the next check, so the state must change
    // within the call, even though the playback itself ends later.
    machine.ChangeManuscriptState(A::Stop, std::nullopt, engine::Json::object(), engine::Json::array());
    EXPECT_EQ(Current(), S::EditState);
    JSPromise second = P();
    Send(A::Play, second);
    Until([&] { return second.IsResolved(); });
    EXPECT_EQ(Outcome(second), R"(resolved {"position":0,"length":200})");
    EXPECT_EQ(Current(), S::PlayState);
    EXPECT_TRUE(manager->IsPlaybackRunning());
    machine.ChangeManuscriptState(A::Stop, std::nullopt, engine::Json::object(), engine::Json::array());
    // Lets the stopped playback finish, so that what follows belongs to closing alone.
    Until([&] { return !manager->IsPlaybackRunning(); });

    JSPromise close = P();
    // Opening and playing have already filled the journal. Emptying it makes sure that the lines
    // checked below were written during the close.
    host.journal.clear();
    Send(A::Close, close);
    EXPECT_EQ(Current(), S::CloseState);
    Until([&] { return machine.IsFinished(); });
    ASSERT_TRUE(machine.IsFinished());
    EXPECT_EQ(Outcome(close), "resolved {}");
    EXPECT_TRUE(host.Has("capture 360x204"));
    EXPECT_TRUE(host.Has("reset"));
    EXPECT_TRUE(host.Has("preview off"));
    EXPECT_TRUE(host.Has("inactive"));
    EXPECT_EQ(manager->GetActiveManuscript(), nullptr);
    EXPECT_EQ(manuscript->GetLoadState(), nullptr);
    EXPECT_EQ(ReadText(root / "store" / (ID + ".png")), "PNG-captured");
    const engine::Json saved = engine::Json::parse(ReadText(root / "store" / (ID + ".quordoc")));
    // Compares the address up to the question mark and leaves what follows it open.
    EXPECT_EQ(saved["thumbnail"].get<std::string>().rfind("/manuscriptThumb/" + ID + ".png?", 0), 0u);
    EXPECT_FALSE(fs::exists(root / "capture.png")) << "the temporary capture goes";
    bool sawThumbnail = false;
    for (const auto& line : host.journal) sawThumbnail = sawThumbnail || line.rfind("event SetThumbnail [\"" + ID, 0) == 0;
    EXPECT_TRUE(sawThumbnail);

    JSPromise late = P();
    Send(A::Edit, late);
    EXPECT_EQ(Outcome(late), R"(rejected {"error":"invalid_transition","action":"Edit"})");
    EXPECT_TRUE(log.Contains("Manuscript in invalid state!"));
    ExpectNonePending();
}

TEST_F(StateMachineTest, ClosingWithAnInvalidSelectionTakesNoThumbnail) {
    OpenToEdit();
    // Two instructions make 0 and 1 the valid indices, so 7 selects nothing. Closing must still
    // succeed, just without a picture.
    manuscript->SelectedIndex = 7;
    JSPromise close = P();
    Send(A::Close, close);
    Until([&] { return machine.IsFinished(); });
    EXPECT_EQ(Outcome(close), "resolved {}");
    // Tests the start of each line, so a capture of any size would be caught.
    for (const auto& line : host.journal) EXPECT_NE(line.rfind("capture", 0), 0u) << line;
    EXPECT_FALSE(fs::exists(root / "store" / (ID + ".png")));
    ExpectNonePending();
}

TEST_F(StateMachineTest, RecordingAndExportStatesWithAndWithoutTheRecordingSubsystem) {
    OpenToEdit();
    JSPromise refused = P();
    Send(A::BeginExport, refused);
    // The refusal names RecordingState although BeginExport leads to ExportState: the export moves
    // on to recording, and it is there that the missing factory is noticed. The session must then
    // fall back to editing.
    EXPECT_EQ(Outcome(refused), R"(rejected {"error":"unavailable","state":"RecordingState"})");
    EXPECT_EQ(Current(), S::EditState);
    JSPromise gif = P();
    Send(A::ExportGIF, gif);
    EXPECT_EQ(Outcome(gif), R"(rejected {"error":"unavailable","state":"ExportGIFState"})");
    EXPECT_EQ(Current(), S::EditState);
    ExpectNonePending();
}

TEST_F(StateMachineTest, RecordingStatesFromTheFactoryAreEnteredAndLeft) {
    std::vector<std::string> journal;
    // Installed before the session is built. The factory hands out journalling states in place of
    // real recording ones.
    ManuscriptStateMachine::SetRecordingStateFactory(
        [&journal](S s, IManuscriptStateHost*, ManuscriptManager*, ChangeManuscriptStateFn change) -> std::unique_ptr<ManuscriptBaseState> {
            return std::make_unique<JournalState>(s, &journal, std::move(change));
        });
    OpenToEdit();
    // Each step starts from the state that the one before it left, so the order of the rows is
    // part of the test.
    const struct Step {
        A action;
        S after;
        const char* answer;
    } steps[] = {
        {A::BeginExport, S::RecordingState, R"(resolved {"entered":"RecordingState"})"},
        {A::RecordingCompleted, S::RecordingCompleteState, "pending"},
        {A::SaveRecording, S::SaveRecordingState, R"(resolved {"entered":"SaveRecordingState"})"},
        {A::SaveCompleted, S::EditState, "resolved {}"},
        {A::ExportGIF, S::ExportGIFState, R"(resolved {"entered":"ExportGIFState"})"},
        {A::Edit, S::EditState, "resolved {}"},
        {A::BeginExport, S::RecordingState, R"(resolved {"entered":"RecordingState"})"},
        {A::CancelRecording, S::EditState, "resolved {}"},
    };
    for (const Step& step : steps) {
        JSPromise promise = P();
        Send(step.action, promise);
        EXPECT_EQ(Current(), step.after) << ManuscriptActionName(step.action);
        EXPECT_EQ(Outcome(promise), step.answer) << ManuscriptActionName(step.action);
        if (std::string(step.answer) == "pending") promise.Resolve({});  // the complete state waits by design
    }
    // ExportState and RecordingCompleteState were passed through but leave no lines, so these two
    // do not come from the factory. Each enter is matched by an exit before the next state is
    // entered.
    EXPECT_EQ(journal, (std::vector<std::string>{"enter RecordingState", "exit RecordingState", "enter SaveRecordingState",
                                                 "exit SaveRecordingState", "enter ExportGIFState", "exit ExportGIFState",
                                                 "enter RecordingState", "exit RecordingState"}));

    // Pause and quit reach the current state; a resume does not.
    Send(A::ExportGIF, P());
    machine.OnPause(false);
    machine.OnPause(true);
    machine.OnQuit();
    EXPECT_EQ(std::vector<std::string>(journal.end() - 2, journal.end()), (std::vector<std::string>{"paused", "quit"}));
    Send(A::Edit, P());
    ExpectNonePending();
}

TEST_F(StateMachineTest, VoiceRecordingChecksAndRecordsTheSameLine) {
    OpenToEdit();
    manuscript->SelectedIndex = 0;
    const struct Refusal {
        engine::Json arguments;
        const char* message;
    } refusals[] = {
        {{99, true, false, true}, "Could not record voice, make sure the character is available."},
        {{-1, true, false, true}, "Could not record voice, make sure the character is available."},
        {{1, false, false, true}, "No microphone access"},
    };
    for (const Refusal& r : refusals) {
        JSPromise promise = P();
        Send(A::VoiceRecording, promise, r.arguments);
        EXPECT_EQ(Outcome(promise), "rejected " + ManuscriptBaseState::DisplayError(r.message).dump()) << r.arguments.dump();
        EXPECT_EQ(Current(), S::EditState);
    }

    // The line given, not the selected one, is checked, recorded and stopped.
    media.calls.clear();
    JSPromise recording = P();
    Send(A::VoiceRecording, recording, {1, true, false, true});
    EXPECT_EQ(Current(), S::VoiceRecordState);
    EXPECT_EQ(media.calls, (std::vector<std::string>{"record 1 text"}));
    JSPromise stop = P();
    Send(A::Edit, stop);
    EXPECT_EQ(Outcome(stop), "resolved {}");
    EXPECT_EQ(media.calls, (std::vector<std::string>{"record 1 text", "stop 1"}));
    // Stopping answers the request to stop, not the one that began the recording. That one waits
    // for the callback held by the media service.
    EXPECT_EQ(Outcome(recording), "pending");

    // The recording's own answer comes later; its Edit is then invalid and only logged.
    engine::LogCapture log;
    ASSERT_TRUE(media.pendingRecording);
    media.pendingRecording({{"error", false}, {"recorded", 1}});
    EXPECT_EQ(Outcome(recording), R"(resolved {"error":false,"recorded":1})");
    EXPECT_TRUE(log.Contains("Invalid transition from: EditState To: Edit"));
    EXPECT_EQ(Current(), S::EditState);

    JSPromise failing = P();
    Send(A::VoiceRecording, failing, {0, true, false, true});
    // An answer with "error" set to true rejects the promise, and the session returns to editing
    // without the test sending an Edit.
    media.pendingRecording({{"error", true}, {"message", "mic gone"}});
    EXPECT_EQ(Outcome(failing), R"(rejected {"error":true,"message":"mic gone"})");
    EXPECT_EQ(Current(), S::EditState);
    ExpectNonePending();
}

TEST_F(StateMachineTest, UserPicturesAndAudioImport) {
    OpenToEdit();
    // Without a picker the page is answered at once instead of waiting for ever.
    JSPromise noPicker = P();
    Send(A::SelectUserTexture, noPicker, {0, true, false, true});
    EXPECT_EQ(Outcome(noPicker), "rejected " + ManuscriptBaseState::DisplayError("No file picker is available.").dump());
    EXPECT_EQ(Current(), S::EditState);
    host.hasDialog = true;
    host.dialogPath = (root / "picture.png").string();
    JSPromise picture = P();
    Send(A::SelectUserTexture, picture, {0, true, false, true});
    // The dialog and the media service both answer within the call, so the picture is done and
    // editing has resumed by the time the outcome is read.
    EXPECT_EQ(Outcome(picture), R"(resolved {"picked":true})");
    EXPECT_EQ(media.calls.back(), "picture 0 " + host.dialogPath);
    EXPECT_TRUE(host.Has("dialog Quorvane 3"));
    EXPECT_EQ(Current(), S::EditState);
    // The picker is gone and the index is invalid as well. The message about the scene wins, so
    // the scene is checked before the picker.
    host.hasDialog = false;
    JSPromise noScene = P();
    Send(A::SelectUserTexture, noScene, {-1});
    EXPECT_EQ(Outcome(noScene), "rejected " + ManuscriptBaseState::DisplayError("Could not create a user texture, make sure the scene is available.").dump());

    // No file dialog on this platform: refused with the reason, and editing goes on.
    JSPromise phone = P();
    Send(A::ImportAudio, phone, {1});
    EXPECT_EQ(Outcome(phone), "rejected " + ManuscriptBaseState::DisplayError("No file dialog is available: audio cannot be imported here.").dump());
    EXPECT_EQ(Current(), S::EditState);

    host.hasDialog = true;
    host.dialogPath = (root / "voice.wav").string();
    std::ofstream(host.dialogPath) << "RIFF";
    JSPromise imported = P();
    Send(A::ImportAudio, imported, {1});
    EXPECT_EQ(Outcome(imported), R"(resolved {"message":"Success","fileName":"voice.wav"})");
    EXPECT_EQ(Current(), S::EditState);
    EXPECT_EQ(media.calls.back(), "import 1");

    // An empty path stands for a dialog closed without a choice.
    host.dialogPath = "";
    JSPromise cancelled = P();
    Send(A::ImportAudio, cancelled, {1});
    // A closed picker is refused as a cancel, which the page does not show as an error.
    EXPECT_EQ(Outcome(cancelled), "rejected " + ManuscriptBaseState::Cancelled().dump());
    EXPECT_EQ(Current(), S::EditState);
    ExpectNonePending();
}

} // namespace
} // namespace qv
