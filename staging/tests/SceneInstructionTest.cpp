// The scene instruction in a manuscript: a document with a scene of two actors opened, prepared,
// activated and played over content files in a catalogue; what stands on stage; what unloading
// and deleting leave behind; the first frame through the preview renderer.
#include "SceneFixture.h"

#include "staging/AnimatedExtra.h"
#include "staging/AnimationManager.h"
#include "staging/AudioCurve.h"
#include "staging/CameraOptions.h"
#include "staging/IActorAnimations.h"
#include "staging/LogicalGrid.h"
#include "staging/SceneInstruction.h"
#include "staging/TimelineActionFactory.h"

#include "characters/shadow/DovinaContactShadow.h"
#include "content/ActorContent.h"
#include "content/ContentFile.h"
#include "content/ContentLoaderBase.h"
#include "content/ContentLoaderFactory.h"
#include "content/ContentMeta.h"
#include "content/AnimatorInstance.h"
#include "content/DovinaCCInstance.h"
#include "content/IDovinaActor.h"
#include "content/ExtraCharacterDatabase.h"
#include "content/SceneContent.h"
#include "content/SceneInstance.h"
#include "content/UserTexture.h"
#include "manuscript/ITimelineActionFactory.h"
#include "manuscript/InstructionKindRegistry.h"
#include "manuscript/InstructionTrack.h"
#include "manuscript/Manuscript.h"
#include "content/ManuscriptLoadState.h"
#include "manuscript/RenderTime.h"
#include "render/tests/PreviewStage.h"
#include "render/tests/RenderStage.h"

#include "engine/Animator.h"
#include "engine/AnimatorController.h"
#include "engine/AudioMixer.h"
#include "engine/AudioSource.h"
#include "engine/FrameStepper.h"
#include "engine/Guid.h"
#include "engine/Light.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Image.h"
#include "engine/PngCodec.h"
#include "engine/Scene.h"
#include "engine/Transform.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/files/NormalFileHandle.h"
#include "host/files/NormalFileWrapper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace qv {
namespace {

namespace fs = std::filesystem;
using engine::Json;
using engine::Vector3;

// A catalogue without any waiting: it reports itself ready from the start and stores a record as
// soon as it is handed one, so a test decides by its own calls what the catalogue holds.
class StageCatalogue : public ContentLoaderBase<ContentBase> {
public:
    // No versions are compared: the record goes in under its id whatever the load type, and the
    // answer is true each time.
    bool VersionControlBundle(const std::string& id, RecordPtr record, ContentLoadType) override {
        AddContentToDatabase(id, std::move(record));
        return true;
    }
    void ContentLoadComplete() override {}
    void UpdateDatabase(UpdatePtr) override {}
    bool DatabaseReady() const override { return true; }
};

// An avatar-platform character: a host object with the avatar below it.
class FakeDovinaActor : public IDovinaActor {
public:
    FakeDovinaActor(engine::Scene& scene, const std::string& name, float height, float feet)
        : height(height), feet(feet) {
        // The host has to exist first, since the avatar is created under its transform. The tests
        // later read the shadow's offset and the animator's controller from these two components.
        host = scene.CreateObject(name + " host");
        avatar = scene.CreateObject(name, &host->GetTransform());
        avatar->AddComponent<DovinaContactShadow>();
        avatar->AddComponent<engine::Animator>();
    }
    engine::Object* HostObject() const override { return host.Get(); }
    engine::Object* AvatarObject() const override { return avatar.Get(); }
    float HeightScalar() const override { return height; }
    float FootHeight() const override { return feet; }
    void Destroy() override {
        // The reference reads as null once the host is gone, so a second Destroy does nothing. The
        // avatar hangs below the host and needs no call of its own.
        if (engine::Object* h = host.Get()) h->GetScene().Destroy(h);
    }

private:
    engine::Ref<engine::Object> host;
    engine::Ref<engine::Object> avatar;
    float height;
    float feet;
};

// A catalogue entry made in code instead of from a file. Each request for an instance builds a new
// FakeDovinaActor with the height and foot height given here, wrapped in a DovinaCCInstance.
class DovinaRecord : public ContentBase {
public:
    DovinaRecord(engine::Scene& scene, const std::string& id, float height, float feet)
        : scene(scene), height(height), feet(feet) {
        ID = id;
        Type = ResourceType::Actor;
    }
    bool Validate() const override { return true; }
    Json GetJsonRepresentation() const override { return nullptr; }
    ResourceType GetContentType() const override { return ResourceType::Actor; }
    engine::Routine CreateContentInstance(ManuscriptLoadState*, InstanceCallback callback) override {
        return Deliver(std::make_shared<FakeDovinaActor>(scene, ID, height, feet), std::move(callback));
    }

private:
    // Static and with its parameters by value: a coroutine keeps copies of them in its own frame,
    // so it needs nothing from the record while it runs.
    static engine::Routine Deliver(std::shared_ptr<IDovinaActor> actor, InstanceCallback callback) {
        callback(std::make_unique<DovinaCCInstance>(std::move(actor), ResourceType::Actor));
        co_return;
    }
    // Held by reference, so the scene has to outlive the record; the fixture's own scene does.
    engine::Scene& scene;
    float height;
    float feet;
};

// What the scene asked to play on whom, in order: each idle follows the facial clip of its actor.
class RecordingIdles : public IActorAnimations {
public:
    // One idle request. The offset tells the actors apart in time: during playback the first actor
    // gets 0 and the second 0.5.
    struct Call {
        std::string actor;
        std::string action;
        std::string stance;
        float offset;
    };
    // MakeIdleCommand is not told which actor it is for, so the name is remembered here and used
    // by the next idle request. An actor without an object is noted under an empty name.
    FacialClipPtr ConstructFacialClip(ActorData& actor, const std::string& type, const std::string& actionID,
                                      const std::string&, InteractionAnimationType) override {
        clipActor = actor.ActorObject.Get() ? actor.ActorObject->Name() : std::string();
        clipKind = type + "/" + actionID;
        return nullptr;
    }
    void AddChannels(const FacialClipPtr&, const std::vector<std::shared_ptr<IAnimationChannel>>&) override {}
    void MirrorClip(const FacialClipPtr&, const engine::Vector3&) override {}
    // Pairs the request with the actor of the latest facial clip. It holds only while clip and
    // idle are asked for in turn, actor by actor; two clips in a row would put both idles on the
    // second actor.
    AnimationCommandPtr MakeIdleCommand(const std::string& action, const std::string& stance, const FacialClipPtr&,
                                        float offset, bool isScene) override {
        EXPECT_TRUE(isScene);
        EXPECT_EQ(clipKind, "idle/neutral");
        calls.push_back({clipActor, action, stance, offset});
        return nullptr;
    }
    // Requests other than idles are answered with null and leave no trace in calls.
    AnimationCommandPtr MakeDialogueCommand(const std::string&, const std::string&, const FacialClipPtr&, float) override {
        return nullptr;
    }
    AnimationCommandPtr MakeInteractionCommand(const std::string&, const std::string&, const FacialClipPtr&, float, bool,
                                               InteractionAnimationType, engine::Object*, engine::Object*, int) override {
        return nullptr;
    }
    LookatCommandPtr MakeLookatCommand(int, ActorData*, ActorData*, const engine::Transform*, const engine::Transform*,
                                       int) override {
        return nullptr;
    }
    // Grows through the whole test, opening included; a test that wants the calls of playback
    // alone has to clear it first.
    std::vector<Call> calls;

private:
    std::string clipActor;
    std::string clipKind;
};

// Gathers the coordinates of the cells whose enabled is 0 by walking from each cluster's head to
// its neighbours. A cell that cannot be reached from the head is not seen, and equal coordinates
// in two clusters count once.
std::set<std::pair<int, int>> DisabledCells(const LogicalGrid& grid) {
    std::set<std::pair<int, int>> out;
    for (const auto& cluster : grid.clusters) {
        if (!cluster) continue;
        std::vector<const GridUnit*> pending{cluster->Gethead().get()};
        std::set<const GridUnit*> seen;
        while (!pending.empty()) {
            const GridUnit* u = pending.back();
            pending.pop_back();
            // Neighbours point back at each other, so without the seen set the walk would not end.
            // Null neighbours are dropped here too.
            if (!u || !seen.insert(u).second) continue;
            if (u->enabled == 0) out.insert({u->X, u->Y});
            for (const GridUnit* n : *u->adjacentTiles) pending.push_back(n);
        }
    }
    return out;
}

// Serves both as the scene entry's GUID and as the base name of its picture files, as in this GUID
// followed by ".png".
const std::string kGuid = "0f8fad5b-d9cb-469f-a165-70867728950e";

// Builds a new value on each call, so a test may change or erase members without touching another
// test. The "note" member is there for the saving check, which compares each parameter with what
// was written.
Json SceneEntry() {
    return {{"type", "scene"},
            {"parameters",
             {{"GUID", kGuid},
              {"isRecorded", false},
              {"playRecording", false},
              {"scene", {{"id", "scene.yard"}, {"name", "The Yard"}}},
              {"actor1", {{"id", "actor.kim"}}},
              {"location1", {{"id", "A"}}},
              {"actor2", {{"id", "actor.lee"}}},
              {"location2", {{"id", "B"}}},
              {"extrasEnabled", true},
              {"extrasAttentive", false},
              {"hasUserTexture", "False"},
              {"camera", {{"type", {{"id", 1}, {"name", "Establishing"}}}}},
              {"note", {{"kept", "as written"}}}}}};
}

// Holds a small running stage: an engine scene, a loop moved frame by frame by the stepper, and a
// catalogue filled from files in a temporary folder. SetUp installs the content, Open brings a
// manuscript to the active state, and after that time passes only when a test steps.
class SceneStage : public ::testing::Test {
protected:
    void SetUp() override {
        // Content types and the instruction kind have to be known before Install parses a file and
        // Open reads a document.
        RegisterContentTypes();
        SceneInstruction::Register(kinds);
        // A new GUID in the folder's name keeps tests that run at the same time out of each
        // other's files.
        root = fs::temp_directory_path() / ("scene-stage-" + engine::Guid::NewGuid().ToString('N'));
        fs::create_directories(root / "content");
        store = std::make_unique<NormalFileWrapper>(root.string());
        ASSERT_TRUE(engine::AudioMixer::Start({48000, 512, 64, engine::AudioOutput::Manual}));

        // The catalogue is a component of the scene, which owns it; the raw pointer is good until
        // TearDown destroys the scene's objects.
        catalogue = scene.CreateObject("Catalogue")->AddComponent<StageCatalogue>();
        ContentServiceProvider::ProvideContentService(catalogue);
        animations = scene.CreateObject("Animations")->AddComponent<AnimationManager>();
        IActorAnimations::Provide(&idles);
        ITimelineActionFactory::Provide(&TimelineActionFactory::Shared());
        // Runs once per step and hands the stepper's delta to the film's clock, so film time
        // follows the number of steps and not the speed of the machine. Cameras are rendered only
        // for the picture tests, which set render.
        loop.SetRenderCallback([this] {
            if (render) engine::Camera::RenderAll();
            RenderTime::UpdateCurrentTimeMS(stepper.Delta());
        });
        stepper.Step(1);

        // Three scenes from one layout: court differs from yard in its id alone, so going from one
        // to the other is a change of scene, and flat has no grid, which the camera test needs.
        Install("scene.yard.11.qcf", test::YardFile());
    Install("scene.court.15.qcf", test::YardFile("scene.court"));
    Install("scene.flat.16.qcf", test::YardFile("scene.flat", false));
        Install("actor.kim.12.qcf", test::BoxActorFile("actor.kim", 0.9f, 0.2f, 0.2f));
        Install("actor.lee.13.qcf", test::BoxActorFile("actor.lee", 0.2f, 0.3f, 0.9f));
        Install("extra.one.14.qcf", test::BoxActorFile("extra.one", 0.6f, 0.6f, 0.6f, true));
    }
    // The providers are global and point into this fixture, so they are cleared first; otherwise
    // the next test could reach objects that no longer exist. The scene's objects go before the
    // mixer is shut down.
    void TearDown() override {
        IActorAnimations::Provide(nullptr);
        ITimelineActionFactory::Provide(nullptr);
        ContentServiceProvider::ProvideContentService(nullptr);
        scene.DestroyAll();
        engine::AudioMixer::Shutdown();
        std::error_code ec;
        // The error_code overload does not throw, so a folder that cannot be removed does not fail
        // the test.
        fs::remove_all(root, ec);
    }

    // Writes the bytes as a file, parses it and runs the load command to its end within this call.
    // A failed ASSERT leaves only this function, but googletest then skips the test's body,
    // because the failure happened during SetUp.
    void Install(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = root / "content" / name;
        // The stream is a temporary and closes at the end of this statement, so the whole file is
        // on disk before it is parsed.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
        auto file = ContentFile::ParseContentFile(std::make_shared<NormalFileHandle>(path));
        ASSERT_TRUE(file) << name;
        file->SetContentLocation(ContentLocation::BuiltinPath);
        ContentLoaderFactory factory;
        auto command = factory.ConstructHandler(nullptr, nullptr, file, LoadPriority::Normal, false);
        bool stored = false;
        // Set before the routine is stepped, so the result cannot be missed. A null record leaves
        // stored false, which fails the check below.
        command->ContentLoadedCompletionHandler(
            [&](const std::string& id, std::shared_ptr<ContentBase> record, ContentLoadType, LoadPriority) {
                if (!record) return;
                catalogue->AddContentToDatabase(id, std::move(record));
                stored = true;
            });
        // Stepped by hand until it has no more to do; the engine loop takes no part in installing.
        engine::Routine routine = command->LoadContent();
        while (routine.Step()) {
        }
        ASSERT_TRUE(stored) << name;
    }

    // Writes the document, opens, prepares and activates it; the manuscript is active on return.
    // The animators the manuscript gets; none unless a test gives them.
    AnimatorInstance* charactersAnimator = nullptr;
    // May stay null while charactersAnimator is set: avatar actors then play with the characters'
    // controller.
    AnimatorInstance* avatarAnimator = nullptr;

    // A caller gives the id when files have to lie in the manuscript's folder before it opens;
    // otherwise a new one is made. The order matters: the document is written, the component
    // initialized from it, animators and extras handed over, and only then is it prepared and
    // activated.
    Manuscript* Open(const std::vector<Json>& instructions, std::string id = {}) {
        if (id.empty()) id = engine::Guid::NewGuid().ToString('D');
        Json document = {{"id", id}, {"name", "Yard"}, {"dateCreated", "01/02/2024 10:00:00"}, {"thumbnail", ""},
                         {"lengthSeconds", nullptr}, {"aspectRatio", "1"}};
        // Copied before the recordings and contents are added, so the manuscript gets a header
        // without them and has to read the instructions from the file.
        Json header = document;
        document["voicerecordings"] = Json::array();
        document["contents"] = {{"selectedIndex", 0}, {"instructions", instructions}};
        std::ofstream(root / (id + ".quordoc")) << document.dump(2);
        documentPath = root / (id + ".quordoc");

        Manuscript* m = scene.CreateObject("Manuscript")->AddComponent<Manuscript>();
        m->SetInstructionKinds(&kinds);
        stepper.Step(1);
        m->Initialize(std::make_shared<Json>(header), store->FindFile("", id + ".quordoc"), nullptr, {}, {}, store.get(),
                      nullptr, nullptr);
        m->OnQuorvaneAnimatorLoaded(charactersAnimator);
        m->OnDovinaAnimatorLoaded(avatarAnimator);
        // The database gets a function instead of a list: the actors are looked up in the
        // catalogue when it asks for them.
        auto extras = std::make_shared<ExtraCharacterDatabase>([this] { return catalogue->GetContentOfType<ActorContent>(); });
        m->OnExtrasLoaded(nullptr, extras);

        bool prepared = false;
        // The answer may come some frames later, so it is noted in a flag and waited for below. An
        // empty array of missing content is expected, not null.
        m->PrepareManuscript([&](bool valid, Manuscript*, const Json& missing) {
            prepared = true;
            EXPECT_TRUE(valid);
            EXPECT_EQ(missing, Json::array()) << "everything the scene needs is in the catalogue";
        });
        for (int i = 0; i < 10 && !prepared; ++i) stepper.Step(1);
        EXPECT_TRUE(prepared);
        EXPECT_TRUE(m->ActivateManuscript(&loadState));
        // Both flags are waited for, since activation loads the scene and its actors over several
        // frames. The limit of 120 turns a load that hangs into a failed check instead of an
        // endless test.
        for (int i = 0; i < 120 && (m->IsUpdating || !m->IsActive); ++i) stepper.Step(1);
        EXPECT_TRUE(m->IsActive);
        EXPECT_EQ(loadState.GetState(), ManuscriptLoadingState::ManuscriptActive);
        return m;
    }

    // Gives null both for an index without a cell and for an instruction of another kind, so
    // callers check the result before using it.
    static SceneInstruction* SceneAt(Manuscript& m, int index) {
        PlayableContainerPtr cell = m.GetPlayableContainerAtIndex(index);
        return cell ? dynamic_cast<SceneInstruction*>(cell->instruction.Get()) : nullptr;
    }

    // Reads back the file of the latest Open, not the JSON in memory, so it shows what was really
    // saved.
    Json SavedDocument() const {
        std::ifstream in(documentPath);
        std::stringstream s;
        s << in.rdbuf();
        return Json::parse(s.str());
    }

    // Declared in the order of need: the loop takes the scene and the stepper takes the loop, and
    // destruction runs the other way round.
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
    bool render = false;
    InstructionKindRegistry kinds;
    RecordingIdles idles;
    StageCatalogue* catalogue = nullptr;
    AnimationManager* animations = nullptr;
    fs::path root;
    fs::path documentPath;
    std::unique_ptr<NormalFileWrapper> store;
    // Handed by address to activation and unloading, so it has to live as long as the manuscript;
    // tests that open several manuscripts reuse it.
    ManuscriptLoadState loadState;
};

// Goes through the finished stage piece by piece without playing: scene, actors, extra, grid,
// light, sound, camera choices, idles and the saved file. The expected numbers come from
// YardMetadata and SceneEntry, so a change there has to be carried over here.
TEST_F(SceneStage, ASceneOfTwoActorsOpensActivatesAndPutsItsStageTogether) {
    Manuscript* m = Open({SceneEntry()});
    ASSERT_TRUE(m->IsValid);
    SceneInstruction* s = SceneAt(*m, 0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->InstructionType(), "scene");
    EXPECT_EQ(s->InstructionLayer(), InstructionLayer::Scene);
    EXPECT_TRUE(s->IsValid(m->MainTrack()));
    EXPECT_FALSE(s->IsDoingAsynchronousWork());
    EXPECT_EQ(s->PendingContentRequests(), 0);
    EXPECT_EQ(s->CalculatePresentationTimeMS(m->MainTrack()), 2000);

    // The location, shown because index 0 is selected.
    SceneInstance* yard = s->GetSceneInstance();
    ASSERT_NE(yard, nullptr);
    EXPECT_TRUE(yard->IsActive());
    // The same pointer on both sides: the instance lives in the catalogue, and the instruction
    // refers to it instead of making its own.
    EXPECT_EQ(catalogue->GetContentInstance<SceneInstance>("scene.yard"), yard);

    // What the lines and actions after it find in the scene in force.
    ISceneInForce* inForce = ISceneInForce::At(m->MainTrack(), 0);
    ASSERT_EQ(inForce, static_cast<ISceneInForce*>(s));
    EXPECT_TRUE(inForce->HasSceneInstance());
    EXPECT_NE(inForce->CameraBehaviour(), nullptr);
    EXPECT_EQ(inForce->Locations().size(), yard->GetAllLocationsInScene().size());
    EXPECT_EQ(inForce->GetAdjacentLocations("A"), std::optional<std::vector<std::string>>(std::vector<std::string>{"B"}));
    EXPECT_EQ(inForce->GetOppositeCharacterID("actor.kim"), std::optional<std::string>("actor.lee"));
    EXPECT_EQ(inForce->LookatOverrideBehaviour(), static_cast<int>(yard->LookatOverrideBehaviour));
    // The return value is the state before the call: hiding a shown scene gives true, and showing
    // it again gives false. A caller can use it to put the scene back as it was.
    EXPECT_TRUE(inForce->ShowSceneInstance(false)) << "it was shown";
    EXPECT_FALSE(yard->IsActive());
    EXPECT_FALSE(inForce->ShowSceneInstance(true));
    EXPECT_TRUE(yard->IsActive());
    inForce->SetIsVoiceRecording(true);
    EXPECT_TRUE(s->IsVoiceRecording()) << "the ambience stays silent while a line is recorded";
    inForce->SetIsVoiceRecording(false);

    // Both actors at their locations, shown, standing, registered with the animation manager.
    ASSERT_EQ(s->ActorCount(), 2u);
    struct Expected {
        const char* id;
        const char* location;
        Vector3 at;
    };
    // The positions are those of places A and B in YardMetadata, both at floor height.
    for (const Expected& e : {Expected{"actor.kim", "A", {0.6f, 0, 0.2f}}, Expected{"actor.lee", "B", {1.4f, 0, 0.2f}}}) {
        ActorData* actor = s->GetActor(e.id);
        ASSERT_NE(actor, nullptr) << e.id;
        EXPECT_EQ(actor->LocationID, e.location);
        EXPECT_EQ(actor->Stance, "StandingNormal");
        EXPECT_EQ(s->GetActorAtLocation(e.location), actor);
        ASSERT_TRUE(actor->ActorObject) << e.id;
        EXPECT_TRUE(actor->ActorObject->ActiveInHierarchy()) << e.id;
        EXPECT_LT(Vector3::Distance(actor->ActorObject->GetTransform().Position(), e.at), 1e-4f) << e.id;
        EXPECT_TRUE(animations->GetActor(e.id)) << e.id;
    }
    EXPECT_EQ(s->IterateActors()[0].first, "actor.kim") << "in the order of the parameters";
    EXPECT_EQ(s->GetOppositeCharacterID("actor.kim"), "actor.lee");
    // Facing each other across the middle of their places.
    EXPECT_GT(s->GetActor("actor.kim")->ActorObject->GetTransform().Forward().x, 0.99f);
    // Both places are stored with a turn of 180 degrees, which would face the actors along -z. Kim
    // at x 0.6 looks towards +x and Lee at 1.4 towards -x because the two are paired.
    EXPECT_LT(s->GetActor("actor.lee")->ActorObject->GetTransform().Forward().x, -0.99f);

    // The extra at its place, shown.
    ASSERT_NE(yard->GetExtras(), nullptr);
    // One extra for one place: X1 is the single place of type 2, and extra.one the single extra in
    // the catalogue.
    ASSERT_EQ(yard->GetExtras()->size(), 1u);
    const SceneInstance::Extra& extra = yard->GetExtras()->front();
    EXPECT_EQ(extra.contentID, "extra.one");
    ASSERT_TRUE(extra.instance && extra.instance->Instance);
    EXPECT_TRUE(extra.instance->IsActive());
    EXPECT_LT(Vector3::Distance(extra.instance->Instance->GetTransform().Position(), {1.0f, 0, 0.6f}), 1e-4f);

    // Its own copy of the grid, with the cells under both actors disabled; the content's stays free.
    ASSERT_NE(s->GetLogicalGrid(), nullptr);
    ASSERT_EQ(s->GetLogicalGrid()->clusters.size(), 2u);
    // Two blocks of four cells, X 0 to 1 and X 2 to 3, both over Y -1 and 0: one block for each
    // actor.
    const std::set<std::pair<int, int>> underActors{{1, 0}, {0, 0}, {1, -1}, {0, -1}, {2, 0}, {3, 0}, {2, -1}, {3, -1}};
    EXPECT_EQ(DisabledCells(*s->GetLogicalGrid()), underActors);
    const LogicalGrid* contentGrid = yard->Instance->GetComponent<LogicalGrid>();
    ASSERT_NE(contentGrid, nullptr);
    EXPECT_TRUE(DisabledCells(*contentGrid).empty());
    ASSERT_NE(s->GetGridVisualizerGroup(), nullptr);
    // The group is named by the scene's id with "_grid" after it; the unloading test looks for
    // this name.
    EXPECT_EQ(s->GetGridVisualizerGroup()->Name(), "scene.yard_grid");

    // Key light at the scene's intensity and colour, look-at target, ambience at the scene's volume.
    ASSERT_NE(s->GetKeyLight(), nullptr);
    const auto* key = s->GetKeyLight()->GetObject().GetComponent<engine::Light>();
    ASSERT_NE(key, nullptr);
    // 1.3 and the blue of 0.7 come from the metadata; the light node in the file was written white
    // with 1.0, so these values show that the metadata was applied.
    EXPECT_FLOAT_EQ(key->Intensity(), 1.3f);
    EXPECT_FLOAT_EQ(key->GetColor().b, 0.7f);
    ASSERT_NE(s->GetTargetToLookAt(), nullptr);
    EXPECT_EQ(s->GetTargetToLookAt()->GetObject().Name(), "TargetToLookAt");
    EXPECT_FLOAT_EQ(s->GetVolume(), SceneContent::AMBIENCE_VOLUME);
    EXPECT_FLOAT_EQ(s->GetDefaultVolume(), SceneContent::AMBIENCE_VOLUME);

    // The ambience on the film's sound track: from the scene's start to the end of the film, at
    // the clip's rate and the scene's volume, its clip decoded afresh for the mix-down.
    const auto curves = m->GatherAudioCurves();
    // The ambience is the only sound in this document: it has no voice recordings and no other
    // instruction.
    ASSERT_EQ(curves.size(), 1u);
    const std::int32_t stopMS = m->MainTrack()->GetContainerAtIndex(0)->ContainerStopTime;
    EXPECT_EQ(stopMS, 2000);
    EXPECT_EQ(curves[0]->SampleRate(), test::AMBIENCE_RATE);
    EXPECT_EQ(curves[0]->StartTime(), 0);
    // Curve times count samples at the clip's rate, not milliseconds: 2000 * 8000 / 1000 = 16000.
    EXPECT_EQ(curves[0]->StopTime(), stopMS * test::AMBIENCE_RATE / 1000);
    ASSERT_TRUE(curves[0]->IsReadyToPlay(0));
    float loudest = 0.0f;
    // Runs over 12000 samples, a second and a half, which is 4000 past the end of the clip's own
    // 8000.
    for (int t = 0; t < test::AMBIENCE_RATE * 3 / 2; ++t) loudest = std::max(loudest, std::fabs(curves[0]->Evaluate(t).first));
    EXPECT_GT(loudest, 0.1f * SceneContent::AMBIENCE_VOLUME) << "the ambience is heard, looping past its one second";
    // The one percent on top leaves room for the small error of the lossy Vorbis coding.
    EXPECT_LE(loudest, SceneContent::AMBIENCE_VOLUME * 1.01f);

    // The camera choices: the grid allows the moving and still shots.
    auto options = s->GetCameraOptions(m->MainTrack());
    ASSERT_TRUE(options);
    // Compared as a list, so the order of the choices counts as well as their presence.
    EXPECT_EQ(options->GetTypes(),
              (std::vector<CameraTypes>{CameraTypes::Skip, CameraTypes::Establishing, CameraTypes::PanRight,
                                        CameraTypes::PanLeft, CameraTypes::MoveForward, CameraTypes::MoveBack,
                                        CameraTypes::Still}));
    // The type comes from the entry's camera. Place and target are not given there, so they fall
    // back on the scene's own camera spot and on A, the place of the first actor.
    EXPECT_EQ(options->GetSelectedType(), static_cast<int>(CameraTypes::Establishing));
    EXPECT_EQ(options->GetSelectedLocation(), SceneInstance::CAMERA_LOCATION_ID);
    EXPECT_EQ(options->GetSelectedLookat(), "A");

    // The idle preview asked for each actor.
    ASSERT_GE(idles.calls.size(), 2u);
    EXPECT_EQ(idles.calls[0].actor, "actor.kim");
    EXPECT_EQ(idles.calls[0].action, "idle");
    EXPECT_EQ(idles.calls[1].actor, "actor.lee");

    // Saved with every member of the entry as written.
    const Json saved = SavedDocument()["contents"]["instructions"][0];
    EXPECT_EQ(saved["type"], "scene");
    const Json entry = SceneEntry();
    // Goes through the members that were written, so a parameter added on saving would not fail
    // here, but a lost or changed one does.
    for (const auto& [key2, value] : entry["parameters"].items()) {
        EXPECT_EQ(saved["parameters"][key2], value) << key2;
    }
}

TEST_F(SceneStage, PlayingHoldsTheSceneIdlesTheActorsAndFadesTheAmbienceInAndOut) {
    Manuscript* m = Open({SceneEntry()});
    SceneInstruction* s = SceneAt(*m, 0);
    ASSERT_NE(s, nullptr);
    // Opening has already asked for the preview idles, and these would otherwise mix with those of
    // playback.
    idles.calls.clear();
    std::vector<PlayHeadState> states;
    m->StartPlayback(false, nullptr, [&](PlayHeadState state, std::int32_t) { states.push_back(state); });
    // A few frames for playback to start and the scene to become the playing instruction.
    stepper.Step(3);
    ASSERT_TRUE(m->IsPlaybackRunning);
    // Idles at offsets 0 and one half, in the order of the actors.
    std::vector<std::pair<std::string, float>> played;
    for (const auto& c : idles.calls) played.emplace_back(c.actor, c.offset);
    ASSERT_GE(played.size(), 2u);
    const std::pair<std::string, float> kim{"actor.kim", 0.0f}, lee{"actor.lee", 0.5f};
    // The last two calls are compared, not the first, because more than one round of idles may
    // have been asked for by now.
    EXPECT_EQ(played[played.size() - 2], kim);
    EXPECT_EQ(played.back(), lee);

    AudioSourceContainer* ambience = s->GetSceneInstance()->GetAudioSource();
    ASSERT_NE(ambience, nullptr);
    EXPECT_TRUE(ambience->IsPlayingAudio());
    EXPECT_GT(ambience->GetVolume(), 0.0f);

    const std::int32_t startMS = RenderTime::GetCurrentTimeMS();
    for (int i = 0; i < 600 && m->IsPlaybackRunning; ++i) stepper.Step(1);
    EXPECT_FALSE(m->IsPlaybackRunning);
    // The scene lasts 2000 ms, but three frames were played before the start time was read; the
    // 100 ms below that leave room for them.
    EXPECT_GE(RenderTime::GetCurrentTimeMS() - startMS, 1900) << "the scene holds the playhead for 2 s";
    ASSERT_FALSE(states.empty());
    EXPECT_EQ(states.back(), PlayHeadState::Stopped);
    // Running may be followed by other states, so it is looked for anywhere in the list, while
    // Stopped has to be the last.
    EXPECT_NE(std::find(states.begin(), states.end(), PlayHeadState::Running), states.end());

    // Stopped: the ambience fades out at half a volume unit per second, then stops.
    for (int i = 0; i < 60 && s->IsFadingAmbience(); ++i) stepper.Step(1);
    // The source has to be stopped as well as silent: a volume of 0 alone would leave the clip
    // running.
    EXPECT_FALSE(s->IsFadingAmbience());
    EXPECT_FALSE(ambience->IsPlayingAudio());
    EXPECT_FLOAT_EQ(ambience->GetVolume(), 0.0f);
}

// Follows one effect and one extra through selecting, playing, stopping and playing again. Both
// have to stay still in the editor and move only with the film.
TEST_F(SceneStage, TheScenesEffectsAndExtrasPlayAndStopWithIt) {
    Manuscript* m = Open({SceneEntry()});
    SceneInstruction* s = SceneAt(*m, 0);
    ASSERT_NE(s, nullptr);
    SceneInstance* instance = s->GetSceneInstance();
    ASSERT_NE(instance, nullptr);
    // The one effect is the SetShaderTime script on the Shimmer object of the yard.
    ASSERT_EQ(instance->vfxScripts.size(), 1u);
    IVFX* effect = instance->vfxScripts[0].Get();
    ASSERT_NE(effect, nullptr);
    // Selecting is a routine that runs over several frames, so it is started on the manuscript and
    // waited for before the extras are looked at.
    m->StartRoutine(m->SelectInstruction(0, nullptr));
    for (int i = 0; i < 60 && m->IsUpdating; ++i) stepper.Step(1);
    stepper.Step(2);
    ASSERT_EQ(instance->animatedExtras.size(), 1u) << "the extra is shown with its animation";
    IAnimatedExtra* extra = instance->animatedExtras[0].Get();
    ASSERT_NE(extra, nullptr);
    EXPECT_FALSE(effect->IsPlaying()) << "shown still while the editor selects the scene";
    EXPECT_FALSE(extra->IsPlaying());

    m->StartPlayback(false, nullptr, [](PlayHeadState, std::int32_t) {});
    stepper.Step(3);
    ASSERT_TRUE(m->IsPlaybackRunning);
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_TRUE(extra->IsPlaying());
    // The extra strolls from its place to the gate over the grid, from cell centre to cell centre.
    auto* walker = dynamic_cast<AnimatedExtra*>(extra);
    ASSERT_NE(walker, nullptr);
    EXPECT_TRUE(walker->IsWalking());
    const Vector3 before = walker->GetTransform().Position();
    stepper.Step(20);
    const Vector3 after = walker->GetTransform().Position();
    EXPECT_GT(after.x, before.x);
    // X1 at (1.0, 0.6) and Gate at (1.6, 0.9) do not lie on cell centres. The walk runs between
    // the centres at x 1.25 and 1.75, both at z 0.75, so x grows and z stays.
    EXPECT_GE(after.x, 1.25f - 1e-4f);
    EXPECT_LE(after.x, 1.75f + 1e-4f);
    EXPECT_NEAR(after.z, 0.75f, 1e-4f);
    for (int i = 0; i < 600 && m->IsPlaybackRunning; ++i) stepper.Step(1);
    EXPECT_FALSE(m->IsPlaybackRunning);
    EXPECT_FALSE(effect->IsPlaying()) << "stopped with the film, so that the next play starts it at its own time";
    EXPECT_FALSE(extra->IsPlaying());

    // Played again, they start again.
    m->StartPlayback(false, nullptr, [](PlayHeadState, std::int32_t) {});
    stepper.Step(3);
    EXPECT_TRUE(effect->IsPlaying());
    EXPECT_TRUE(extra->IsPlaying());
    // Lets the second run come to its end, so that TearDown does not meet a film still playing.
    for (int i = 0; i < 600 && m->IsPlaybackRunning; ++i) stepper.Step(1);
}

TEST_F(SceneStage, UnloadingReleasesEveryInstance) {
    Manuscript* m = Open({SceneEntry()});
    ASSERT_NE(SceneAt(*m, 0), nullptr);
    // All four are counted although the document names three: the extra is brought in by the scene
    // itself.
    EXPECT_EQ(catalogue->ContentInstances.Size(), 4u) << "the yard, two actors and the extra";
    m->Unload(&loadState);
    stepper.Step(2);
    EXPECT_EQ(catalogue->ContentInstances.Size(), 0u);
    for (const char* id : {"scene.yard", "actor.kim", "actor.lee", "extra.one"}) {
        EXPECT_FALSE(catalogue->ContentInstances.Contains(id)) << id;
    }
    // The grid's visualizer is not among the catalogue's instances, so the count above says
    // nothing about it and it is looked for by name.
    EXPECT_EQ(scene.Find("scene.yard_grid", true), nullptr);
}

// The first entry names one actor for both parts, the second puts two actors on one place. In both
// the second actor is dropped and the scene goes on with the first.
TEST_F(SceneStage, TheSameActorOrPlaceTwiceLoadsTheFirstActorOnlyAndAVolumeOverridesTheAmbience) {
    Json same = SceneEntry();
    same["parameters"]["actor2"]["id"] = "actor.kim";
    same["parameters"]["volume"] = 0.3;
    Json shared = SceneEntry();
    // Two entries in one document, so the second gets a GUID of its own.
    shared["parameters"]["GUID"] = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
    shared["parameters"]["location2"]["id"] = "A";
    Manuscript* m = Open({same, shared});
    for (int index : {0, 1}) {
        SceneInstruction* s = SceneAt(*m, index);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->ActorCount(), 1u) << index;
        EXPECT_EQ(s->IterateActors()[0].first, "actor.kim");
    }
    // The given 0.3 counts for the first entry alone; the second, without a volume, keeps the
    // default although both share one scene instance.
    EXPECT_FLOAT_EQ(SceneAt(*m, 0)->GetVolume(), 0.3f);
    EXPECT_FLOAT_EQ(SceneAt(*m, 1)->GetVolume(), SceneContent::AMBIENCE_VOLUME);
    EXPECT_EQ(SceneAt(*m, 0)->GetSceneInstance(), SceneAt(*m, 1)->GetSceneInstance()) << "one instance, shared";
}

// Works on a bare instruction without a manuscript, by the same calls in the same order:
// parameters set, then initialized, then the type, and only then the content.
TEST_F(SceneStage, AMissingSceneLeavesTheInstructionInvalidAndReported) {
    Json missing = SceneEntry();
    missing["parameters"]["scene"]["id"] = "scene.gone";
    const std::string id = engine::Guid::NewGuid().ToString('D');
    SceneInstruction* s = scene.CreateObject("lonely")->AddComponent<SceneInstruction>();
    s->SetParameters(std::make_shared<Json>(missing["parameters"]));
    s->InitializeParameters();
    s->InitType();
    Json found = Json::array();
    // The routine adds to the array it was given, so the array is complete only once the routine
    // has been stepped to its end.
    engine::Routine check = s->CheckMissingContent(found);
    while (check.Step()) {
    }
    EXPECT_EQ(found, Json::array({"scene.gone"}));
    s->Initialize(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    // Waits until the instruction gives up on the scene; it has to stop being busy even though
    // nothing was loaded.
    for (int i = 0; i < 10 && s->IsDoingAsynchronousWork(); ++i) stepper.Step(1);
    EXPECT_FALSE(s->IsDoingAsynchronousWork());
    EXPECT_FALSE(s->IsValid(nullptr));
    EXPECT_EQ(s->GetCameraOptions(nullptr), nullptr);
    EXPECT_EQ(catalogue->ContentInstances.Size(), 0u) << "no actor is loaded without its scene";
    // Later instructions see the scene through this interface, so a failed one has to give
    // harmless answers: false, null, an empty list or no value.
    ISceneInForce& inForce = *s;
    EXPECT_FALSE(inForce.HasSceneInstance());
    EXPECT_EQ(inForce.CameraBehaviour(), nullptr);
    EXPECT_TRUE(inForce.Locations().empty());
    EXPECT_EQ(inForce.GetAdjacentLocations("A"), std::nullopt);
    // False because nothing was shown before the call, and there is no scene to show now.
    EXPECT_FALSE(inForce.ShowSceneInstance(true));
}

TEST_F(SceneStage, CameraChoicesFollowTheGridAndTheCameraParameter) {
    // Skip and Establishing need no grid; the pans, the moves and the still shot are offered only
    // with one.
    const std::vector<CameraTypes> withoutGrid{CameraTypes::Skip, CameraTypes::Establishing};
    const std::vector<CameraTypes> withGrid{CameraTypes::Skip,        CameraTypes::Establishing, CameraTypes::PanRight,
                                            CameraTypes::PanLeft,     CameraTypes::MoveForward,  CameraTypes::MoveBack,
                                            CameraTypes::Still};
    // The expected choices for one camera parameter. Type, position and target are what is
    // selected when the options are asked for.
    struct Case {
        const char* what;
        const char* sceneId;
        Json camera;  // null: no "camera" member
        std::vector<CameraTypes> types;
        int type;
        std::string position, target;
    };
    // In the last case "type" is a plain number where an object with an id is expected: the 4 is
    // not taken and type 0 is selected. A missing camera selects 10 instead, so the two are told
    // apart.
    const Case cases[] = {
        {"no camera: Skip from the establishing spot", "scene.flat", nullptr, withoutGrid, 10, "EstablishingLocation", "A"},
        {"a still type alone", "scene.yard", {{"type", {{"id", 9}}}}, withGrid, 9, "EstablishingLocation", "A"},
        {"places given", "scene.yard", {{"type", {{"id", 9}}}, {"position", {{"id", "B"}}}, {"target", {{"id", "A"}}}},
         withGrid, 9, "B", "A"},
        {"a type that is no object", "scene.flat", {{"type", 4}}, withoutGrid, 0, "EstablishingLocation", "A"},
    };
    for (const Case& c : cases) {
        Json entry = SceneEntry();
        entry["parameters"]["scene"]["id"] = c.sceneId;
        // Erased first so that the null case really has no camera; the others get theirs only
        // after loading.
        entry["parameters"].erase("camera");
        SceneInstruction* s = scene.CreateObject("choices")->AddComponent<SceneInstruction>();
        s->SetParameters(std::make_shared<Json>(entry["parameters"]));
        s->InitializeParameters();
        s->InitType();
        s->Initialize(nullptr, nullptr, store.get(), nullptr, nullptr, nullptr);
        for (int i = 0; i < 20 && s->IsDoingAsynchronousWork(); ++i) stepper.Step(1);
        ASSERT_TRUE(s->IsValid(nullptr)) << c.what;
        // Written into the live parameters after the scene has loaded, so the options have to read
        // them when asked and not keep what was there at the start.
        if (!c.camera.is_null()) (*s->Parameters())["camera"] = c.camera;
        auto options = s->GetCameraOptions(nullptr);
        ASSERT_TRUE(options) << c.what;
        EXPECT_EQ(options->GetTypes(), c.types) << c.what;
        EXPECT_EQ(options->GetSelectedType(), c.type) << c.what;
        EXPECT_EQ(options->GetSelectedLocation(), c.position) << c.what;
        EXPECT_EQ(options->GetSelectedLookat(), c.target) << c.what;
        // The default action is Skip in each case, whatever the camera parameter says. The name is
        // taken from CameraOptions, so the check does not repeat its text.
        const Json skip = {{"type", {{"id", 10}, {"name", *CameraOptions::GetNiceNameForType(10)}}}};
        EXPECT_EQ(s->GetDefaultCameraAction(), skip) << c.what;
        // False leaves the user's files alone; the scene is released all the same, which the count
        // after the loop checks for all four cases.
        s->Destroy(false, store.get());
        stepper.Step(1);
    }
    EXPECT_EQ(catalogue->ContentInstances.Size(), 0u);
}

TEST_F(SceneStage, AvatarPlatformActorsStandOnTheirFeetAndSitByTheirHeight) {
    // Put straight into the catalogue, without a file. Ann is 0.8 of the full height with feet at
    // 0.05, Bo has the full height with feet at 0.1.
    catalogue->AddContentToDatabase("dovina.ann", std::make_shared<DovinaRecord>(scene, "dovina.ann", 0.8f, 0.05f));
    catalogue->AddContentToDatabase("dovina.bo", std::make_shared<DovinaRecord>(scene, "dovina.bo", 1.0f, 0.1f));
    struct Case {
        const char* what;
        const char* actor;
        const char* location;
        Vector3 at;
        float shadowOffset;  // 0.08 above the feet
    };
    // Ann on the bed: y is 0.2 - 0.04 = 0.16 and z is 0.2 - 0.2 * 0.25 = 0.15. Bo, standing, goes
    // down by his foot height to -0.1. The shadows lie at 0.05 + 0.08 = 0.13 and 0.1 + 0.08 =
    // 0.18; Kim, without a foot height, keeps 0.08.
    const Case cases[] = {
        // Raised by |1 - 0.8| - 0.04 and moved forward (-z at 180 degrees) by (1 - 0.8) x 0.25.
        {"an unmeasured avatar on a bed", "dovina.ann", "Bed", {2.0f, 0.16f, 0.15f}, 0.13f},
        {"a standing avatar on its feet", "dovina.bo", "A", {0.6f, -0.1f, 0.2f}, 0.18f},
        {"an own character keeps the place", "actor.kim", "Bed", {2.0f, 0.0f, 0.2f}, 0.08f},
    };
    for (const Case& c : cases) {
        Json entry = SceneEntry();
        entry["parameters"]["actor1"]["id"] = c.actor;
        entry["parameters"]["location1"]["id"] = c.location;
        // Alone on the stage, so the place and the kind of the actor decide where it stands and no
        // partner plays a part.
        entry["parameters"].erase("actor2");
        Manuscript* m = Open({entry});
        SceneInstruction* s = SceneAt(*m, 0);
        ASSERT_NE(s, nullptr) << c.what;
        ActorData* actor = s->GetActor(c.actor);
        ASSERT_NE(actor, nullptr) << c.what;
        // rfind from position 0 tests whether the id begins with "dovina", so the expected type
        // follows from the id.
        EXPECT_EQ(actor->Type(), std::string(c.actor).rfind("dovina", 0) == 0 ? QCDCharacterType::Dovina
                                                                               : QCDCharacterType::Quorvane)
            << c.what;
        // Position in the data and the object's transform are checked apart, since the correction
        // has to reach both.
        EXPECT_LT(Vector3::Distance(actor->Position, c.at), 1e-4f) << c.what;
        EXPECT_LT(Vector3::Distance(actor->ActorObject->GetTransform().Position(), c.at), 1e-4f) << c.what;
        const auto* shadow = actor->ActorObject->GetComponent<BaseContactShadow>();
        ASSERT_NE(shadow, nullptr) << c.what;
        EXPECT_NEAR(shadow->YOffset, c.shadowOffset, 1e-5f) << c.what;
        // Each case ends with nothing loaded, because the next one opens a manuscript of its own
        // in the same scene and catalogue.
        m->Unload(&loadState);
        stepper.Step(2);
    }
}

// Opens the same avatar twice, first with the characters' animator alone and then with one for
// avatars as well, and reads from the controller's name which was used.
TEST_F(SceneStage, AvatarActorsPlayTheirOwnAnimatorOrElseTheCharacters) {
    catalogue->AddContentToDatabase("dovina.bo", std::make_shared<DovinaRecord>(scene, "dovina.bo", 1.0f, 0.1f));
    // The controllers are empty but for a name, which is all the test needs to tell them apart.
    auto controller = [](const char* name) {
        auto c = std::make_shared<engine::AnimatorController>();
        c->name = name;
        EXPECT_TRUE(c->Resolve());
        return c;
    };
    AnimatorInstance characters(nullptr, controller("characters"), ResourceType::Animator);
    AnimatorInstance avatars(nullptr, controller("avatars"), ResourceType::Animator);
    charactersAnimator = &characters;
    // The cast gives both members of the list one type; a bare nullptr beside a pointer would not
    // let the list be deduced.
    for (AnimatorInstance* own : {static_cast<AnimatorInstance*>(nullptr), &avatars}) {
        avatarAnimator = own;
        Json entry = SceneEntry();
        entry["parameters"]["actor1"]["id"] = "dovina.bo";
        entry["parameters"]["location1"]["id"] = "A";
        entry["parameters"].erase("actor2");
        Manuscript* m = Open({entry});
        SceneInstruction* s = SceneAt(*m, 0);
        ASSERT_NE(s, nullptr);
        ActorData* actor = s->GetActor("dovina.bo");
        ASSERT_NE(actor, nullptr);
        const auto* animator = actor->ActorObject->GetComponent<engine::Animator>();
        ASSERT_NE(animator, nullptr);
        ASSERT_NE(animator->Controller(), nullptr) << "an avatar actor is never left without a controller";
        EXPECT_EQ(animator->Controller()->name, own ? "avatars" : "characters");
        m->Unload(&loadState);
        stepper.Step(2);
    }
    // The instances are locals of this test while the pointers belong to the fixture, so they are
    // cleared before the instances go.
    charactersAnimator = avatarAnimator = nullptr;
}

// Two scene entries follow each other. With the same id they share one instance and the sound goes
// on; with another id the first scene is hidden and its ambience fades.
TEST_F(SceneStage, TheAmbienceFadesAtTheHandOverOnlyToAnotherScene) {
    struct Case {
        const char* what;
        const char* nextScene;
        bool fades;
    };
    for (const Case& c : {Case{"the same scene goes on", "scene.yard", false}, Case{"another scene", "scene.court", true}}) {
        Json next = SceneEntry();
        next["parameters"]["GUID"] = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
        next["parameters"]["scene"]["id"] = c.nextScene;
        Manuscript* m = Open({SceneEntry(), next});
        SceneInstruction* first = SceneAt(*m, 0);
        SceneInstruction* second = SceneAt(*m, 1);
        ASSERT_TRUE(first && second) << c.what;
        m->StartPlayback(false, nullptr, nullptr);
        bool handedOver = false;
        // Stops at the first frame in which the second scene plays, so that the fade is looked at
        // just as it begins and not after it has ended.
        for (int i = 0; i < 200 && !handedOver; ++i) {
            stepper.Step(1);
            handedOver = second->IsPlaying();
        }
        ASSERT_TRUE(handedOver) << c.what;
        EXPECT_EQ(first->IsFadingAmbience(), c.fades) << c.what;
        // Checked only for the change of scene: with the same id both entries hold one instance,
        // which has to stay shown.
        EXPECT_FALSE(first->GetSceneInstance()->IsActive() && c.fades) << c.what << ": the first scene is hidden";
        EXPECT_TRUE(second->GetSceneInstance()->IsActive()) << c.what;
        // Stopped and unloaded before the next case, which has to begin with no instance in the
        // catalogue.
        m->StopPlayback();
        for (int i = 0; i < 200 && m->IsPlaybackRunning; ++i) stepper.Step(1);
        m->Unload(&loadState);
        stepper.Step(2);
        EXPECT_EQ(catalogue->ContentInstances.Size(), 0u) << c.what;
    }
}

// Whether a surface is shown depends on the file and not on the parameter alone: the entry says
// "true" in all three cases, and without a file the surface still stays hidden.
TEST_F(SceneStage, TheUserPictureIsShownOnThePictureSurfaces) {
    struct Case {
        const char* what;
        const char* extension;
        bool shown;
    };
    for (const Case& c : {Case{"a PNG", ".png", true}, Case{"a JPEG under .jpg", ".jpg", true}, Case{"none", "", false}}) {
        Json entry = SceneEntry();
        entry["parameters"]["hasUserTexture"] = "true";
        // The picture goes in the manuscript's folder, which is named by its id: written once the
        // id is known, before activation loads it.
        const std::string id = engine::Guid::NewGuid().ToString('D');
        // The folder is made in each case, so the last one has a folder without a picture in it.
        fs::create_directories(root / id);
        if (*c.extension) {
            const engine::Image image(4, 2, engine::Color32{200, 40, 40, 255});
            const std::string name = kGuid + c.extension;
            if (std::string(c.extension) == ".png") {
                ASSERT_TRUE(engine::PngCodec::Save(image, root / id / name));
            } else {
                ASSERT_TRUE(engine::PngCodec::Save(image, root / id / (kGuid + ".png.tmp")));
                fs::rename(root / id / (kGuid + ".png.tmp"), root / id / name);  // PNG bytes under .jpg: the loader reads bytes
            }
        }
        // Opened under the id that names the folder; with a new id the picture would not be found.
        Manuscript* m = Open({entry}, id);
        SceneInstruction* s = SceneAt(*m, 0);
        ASSERT_NE(s, nullptr) << c.what;
        SceneInstance* yard = s->GetSceneInstance();
        // The one surface is the Poster object with its UserTexture script.
        ASSERT_EQ(yard->userTextures.size(), 1u) << c.what;
        EXPECT_EQ(yard->userTextureEnabled, c.shown) << c.what;
        EXPECT_EQ(yard->userTextures[0]->GetObject().ActiveSelf(), c.shown) << c.what;
        m->Unload(&loadState);
        stepper.Step(2);
    }
}

// ---- the user picture's files ----

TEST_F(SceneStage, DeletingASceneDeletesItsPicturesByTheirExactNamesOnly) {
    // Here left is the full set of names expected in the folder afterwards, so one file too many
    // deleted fails as surely as one too few.
    struct Case {
        const char* what;
        std::string guid;
        bool destroyData;
        std::set<std::string> left;
    };
    const std::string g = kGuid;
    // The last three are near misses: a longer ending, a letter after the GUID and a different
    // name. Deleting by prefix or by pattern would take some of them.
    const std::vector<std::string> all = {g + ".png", g + ".jpeg", g + ".jpg", g + ".heic", g + ".png.bak",
                                          g + "x.png", "other.png"};
    const Case cases[] = {
        {"deleted: every picture kind, .heic too", g, true, {g + ".png.bak", g + "x.png", "other.png"}},
        {"replaced by an edit: kept", g, false, {all.begin(), all.end()}},
        {"a pattern is no GUID", "*", true, {all.begin(), all.end()}},
        {"nor is a path", "../" + g, true, {all.begin(), all.end()}},
        {"nor a GUID in braces", "{" + g + "}", true, {all.begin(), all.end()}},
    };
    for (const Case& c : cases) {
        const fs::path folder = root / "film";
        // Cleared for each case, since the one before may have deleted some of the files.
        fs::remove_all(folder);
        fs::create_directories(folder);
        for (const auto& name : all) std::ofstream(folder / name) << "x";
        SceneInstruction* s = scene.CreateObject("pictures")->AddComponent<SceneInstruction>();
        // The test keeps its own hold on the parameters, so it can see what Destroy wrote into
        // them.
        auto parameters = std::make_shared<Json>(Json{{"GUID", c.guid}, {"hasUserTexture", "True"}});
        s->SetParameters(parameters);
        s->InitializeParameters();
        // The id names the folder below the store's root in which the pictures are looked for. The
        // instruction is not loaded; parameters, id and type are enough to delete.
        s->SetManuscriptID("film");
        s->InitType();
        s->Destroy(c.destroyData, store.get());
        std::set<std::string> left;
        for (const auto& entry : fs::directory_iterator(folder)) left.insert(entry.path().filename().string());
        EXPECT_EQ(left, c.left) << c.what;
        if (c.destroyData) {
            // The text "True" becomes the boolean false, even when the GUID was refused and no
            // file was touched.
            EXPECT_EQ((*parameters)["hasUserTexture"], false) << c.what;
        }
    }
}

// ---- the first frame ----

constexpr int PICTURE_W = 320, PICTURE_H = 180;
// QV_TEST_FIXTURES has to be a string literal, since it is joined with the file name by the
// compiler. The same path is written by the disabled test and read by the other.
const char* kFirstFrame = QV_TEST_FIXTURES "/scene_first_frame.png";

// Adds real rendering to the stage: a preview camera and its shaders, with the loop drawing on
// each step once render is set.
class SceneFrame : public SceneStage {
protected:
    engine::Image RenderFirstFrame() {
        // Kept until the end of the function, because the preview is used after the film has
        // opened and the captured frame is read from it.
        rendertest::StageCameras cameras;
        cameras.AddPreviewCamera(scene, library);
        render = true;
        stepper.Step(1);
        cameras.preview->Initialize(PICTURE_W, PICTURE_H);
        cameras.preview->TogglePreview(true);
        Manuscript* m = Open({SceneEntry()});
        EXPECT_NE(SceneAt(*m, 0), nullptr);
        stepper.Step(2);
        // Exactly one frame is stepped between start and stop, so there is a single picture to
        // take.
        cameras.preview->StartCapturing();
        stepper.Step(1);
        cameras.preview->StopCapturing();
        // Encoded and decoded again, so the picture has gone through PNG just as the stored
        // reference has.
        const std::vector<std::uint8_t> png = cameras.preview->CapturedFrame()->EncodeToPNG();
        auto image = engine::PngCodec::Decode(png);
        // A picture that cannot be decoded comes back empty, and the size checks in the test then
        // stop before any pixel is read.
        return image ? *image : engine::Image();
    }
    // A member and not a local, so the shaders are still there when TearDown destroys the objects
    // that may use them.
    ShaderLibrary library;
};

// Regenerates the stored picture after an intended change; look at it before keeping it. Run:
//   staging_tests --gtest_also_run_disabled_tests --gtest_filter='SceneFrame.DISABLED_WriteReference'
TEST_F(SceneFrame, DISABLED_WriteReference) {
    QV_REQUIRE_GL();
    ASSERT_TRUE(engine::PngCodec::Save(RenderFirstFrame(), kFirstFrame));
}

TEST_F(SceneFrame, TheFirstFrameMatchesTheReferencePicture) {
    QV_REQUIRE_GL();
    const engine::Image picture = RenderFirstFrame();
    ASSERT_EQ(picture.Width(), PICTURE_W);
    ASSERT_EQ(picture.Height(), PICTURE_H);
    const auto reference = engine::PngCodec::Load(kFirstFrame);
    ASSERT_TRUE(reference.has_value()) << "missing " << kFirstFrame;
    int far = 0;
    for (int y = 0; y < PICTURE_H; ++y) {
        for (int x = 0; x < PICTURE_W; ++x) {
            // A difference of up to 6 in a channel is let pass, since graphics drivers round
            // colours in slightly different ways.
            if (rendertest::MaxChannelDifference(picture.GetPixel(x, y), reference->GetPixel(x, y)) > 6) ++far;
        }
    }
    // 320 * 180 / 200 = 288 pixels may differ, half a percent of the picture; edges may fall a
    // little differently from one driver to another.
    EXPECT_LE(far, PICTURE_W * PICTURE_H / 200) << far << " pixels differ from the reference by more than 6";
}

// The catalogue owns the scene instance and may destroy it between frames (a leak sweep, an unload
// from elsewhere); the instruction, mid-fade and asked for its sound, finds it gone and touches
// nothing of it.
TEST_F(SceneStage, ASceneInstanceDestroyedBetweenFramesReadsAsGone) {
    // Destroys the scene in two stages under an active manuscript: first the object tree, then the
    // whole instance while its sound fades. After each stage the calls that could meet what is
    // gone are made.
    Manuscript* m = Open({SceneEntry()});
    SceneInstruction* s = SceneAt(*m, 0);
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->HasSceneInstance());
    // A plain pointer, valid until the instance is unloaded further down; after that the test asks
    // the instruction alone.
    SceneInstance* live = s->GetSceneInstance();
    ASSERT_TRUE(live->MetaData);
    // The scene's own tree goes first: the meta component reads as gone while the instance lives.
    engine::Object* tree = live->Instance.Get();
    ASSERT_NE(tree, nullptr);
    // The sound's holder is not part of the tree destroyed next. This reference does not keep it
    // alive and shows at the end whether it went too.
    const engine::Ref<engine::Object> ambienceHolder = live->audioSourceObject;
    ASSERT_TRUE(ambienceHolder);
    scene.Destroy(tree);
    stepper.Step(1);
    EXPECT_FALSE(live->MetaData);
    // Nothing is compared for these two calls; they have to return although the objects they would
    // act on are gone.
    live->PlayAllEffects(0);
    live->SetActive(true);

    ASSERT_NE(live->GetAudioSource(), nullptr);
    // Starting from silence gives the fade its whole way to go, so it is still running after two
    // frames when the instance is destroyed.
    live->GetAudioSource()->SetVolume(0.0f);
    s->FadeInAmbience();
    stepper.Step(2);
    ASSERT_TRUE(s->IsFadingAmbience());
    // Then the whole instance, in the middle of the fade.
    for (int i = 0; i < 5 && catalogue->ContentInstances.Contains("scene.yard"); ++i) catalogue->ContentInstances.Unload("scene.yard");
    // One Unload call may not be enough to remove an instance that is still in use, so the loop
    // above repeats it up to five times until the entry is gone.
    EXPECT_FALSE(catalogue->ContentInstances.Contains("scene.yard"));
    for (int i = 0; i < 10 && s->IsFadingAmbience(); ++i) stepper.Step(1);
    EXPECT_FALSE(s->IsFadingAmbience()) << "the fade ends with its scene";
    EXPECT_FALSE(s->HasSceneInstance());
    EXPECT_EQ(s->GetSceneInstance(), nullptr);
    EXPECT_FALSE(s->IsValid(nullptr));
    EXPECT_TRUE(s->GetAudioCurves(nullptr).empty());
    // The same calls a running film would make, now without a scene: they have to do nothing and
    // start no new fade or sound.
    s->PlayAtTime(nullptr, 500, 0);
    s->FadeOutAmbience();
    s->ResetSceneEffects(0);
    stepper.Step(3);
    EXPECT_FALSE(ambienceHolder) << "the ambience's holder went with the instance";
    // The ordinary way out has to work as well, although the instance it would release has already
    // gone.
    m->Unload(&loadState);
    stepper.Step(2);
}

// The mix-down reads the ambience after the frame that asked for its curve; by then the scene may
// be gone, and the curve then gives no samples instead of reading freed memory.
TEST_F(SceneStage, AnAmbienceCurveOutlivingItsSceneGivesNoSamples) {
    Manuscript* m = Open({SceneEntry()});
    SceneInstruction* s = SceneAt(*m, 0);
    ASSERT_NE(s, nullptr);
    // Two sets of curves from one scene: the first is read while the scene lives, the second is
    // left untouched until it has gone.
    std::vector<std::shared_ptr<AudioCurve>> early = s->GetAudioCurves(m->MainTrack());
    std::vector<std::shared_ptr<AudioCurve>> late = s->GetAudioCurves(m->MainTrack());
    ASSERT_FALSE(early.empty());
    ASSERT_FALSE(late.empty());
    EXPECT_TRUE(early.front()->IsReadyToPlay(early.front()->StartTime()));
    EXPECT_TRUE(early.front()->HasBuffer()) << "read while the scene lives";
    m->Unload(&loadState);
    stepper.Step(2);
    // Still ready without its scene, so a mix-down that waits for its curves does not wait for
    // ever; it gets silence instead.
    EXPECT_TRUE(late.front()->IsReadyToPlay(late.front()->StartTime()));
    // Takes 50 samples over the first 4800, which is 0.6 s at the clip's rate and lies within the
    // part where the tone would sound.
    for (int at = 0; at < 4800; at += 97) {
        EXPECT_EQ(late.front()->Evaluate(late.front()->StartTime() + at), std::make_pair(0.0f, 0.0f)) << at;
    }
}

} // namespace
} // namespace qv
