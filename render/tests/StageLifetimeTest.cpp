// One stage that plays a manuscript, moves an actor, shows a content tree and renders through the
// preview and capture cameras; each thing a later frame still touches is destroyed in turn while
// the frames go on.
#include "RenderStage.h"

#include "manuscript/tests/TimelineTestKit.h"

#include "contentfile/EngineObjectNode.h"
#include "engine/Animator.h"
#include "engine/Ref.h"
#include "staging/ActorInfo.h"
#include "staging/AnimationManager.h"

#include <memory>
#include <string>

namespace qv {
namespace {

// An object node standing for one the loader made.
class StagedObjectNode : public EngineObjectNode {
public:
    // The base constructor takes a name and an id only, so the scene object is put straight into
    // the inherited field.
    StagedObjectNode(std::string name, std::uint32_t id, engine::Object* object) : EngineObjectNode(std::move(name), id) {
        sceneObject_ = object;
    }
};

// Joins the manuscript world, with its stepper, loop and journal, to the preview and capture
// cameras. SetUp leaves playback, preview, capture and the animation manager running, so whatever
// is destroyed next is in use at that moment.
class StageLifetimes : public test::TimelineWorld, protected rendertest::StageCameras {
protected:
    void SetUp() override {
        TimelineWorld::SetUp();
        loop.SetRenderCallback([this] {
            // The render time moves on before the cameras draw, so what they trigger sees the time
            // of this frame and not of the last.
            RenderTime::UpdateCurrentTimeMS(stepper.Delta());
            engine::Camera::RenderAll();
        });
        AddPreviewCamera(scene, library);
        AddCaptureCamera(scene);

        manager = scene.CreateObject("AnimationManager")->AddComponent<AnimationManager>();
        actor = scene.CreateObject("Ann");
        actor->AddComponent<engine::Animator>();
        manager->AssignActor(actor, "ann", "StandingNormal", false, 0.0f);

        // The node tree mirrors Content and Part but knows nothing of Holder above them.
        // Destroying Holder therefore takes the objects away beneath the nodes without telling the
        // tree.
        holder = scene.CreateObject("Holder");
        engine::Object* content = scene.CreateObject("Content", &holder->GetTransform());
        engine::Object* part = scene.CreateObject("Part", &content->GetTransform());
        tree = std::make_unique<StagedObjectNode>("Content", 1, content);
        tree->AddChildNode(std::make_unique<StagedObjectNode>("Part", 2, part));

        // The middle entry is thirty times as long as its neighbours, which leaves room for frames
        // while it plays.
        m = Open({test::Entry("scene", "S1", 100, "g-s1"), test::Entry("scene", "S2", 3000, "g-s2"),
                  test::Entry("scene", "S3", 100, "g-s3")});
        preview->Initialize(64, 36);
        preview->TogglePreview(true);
        capture->Initialize(64, 36);
        stepper.Step(3);
        capture->TogglePreview(true);
        capture->StartCapturing();
        m->StartPlayback(false, nullptr, nullptr);
        manager->StartPlaying();
        // Step until S2 has started, 30 frames at most, so that a manuscript that never gets there
        // fails and does not hang. A fatal failure in SetUp keeps the test body from running.
        for (int i = 0; i < 30 && journal.With("start:S2").empty(); ++i) stepper.Step(1);
        ASSERT_FALSE(journal.With("start:S2").empty());
    }

    // A frame of the stage: the tree shown or hidden, the actor's commands and the cameras drawn.
    void Frame(int n) {
        // Even frames show the tree and odd ones hide it, so both paths touch the scene objects
        // after they may be gone.
        tree->SetActive(n % 2 == 0);
        (void)tree->IsActive();
        // The manager and the camera are reached through their Refs, which are tested before use.
        // The plain pointers of the fixture keep their old value after a destroy and cannot tell.
        if (AnimationManager* live = managerRef.Get()) live->PrepareCharsForOrientation();
        if (engine::Camera* c = cameraRef.Get()) (void)c->TargetTexture();
        stepper.Step(1);
    }

    ShaderLibrary library;
    AnimationManager* manager = nullptr;
    engine::Object* actor = nullptr;
    engine::Object* holder = nullptr;
    std::unique_ptr<EngineNodeBase> tree;
    Manuscript* m = nullptr;
    // Filled by the test just before the destroy, while the plain pointers still hold.
    engine::Ref<engine::Camera> cameraRef;
    engine::Ref<AnimationManager> managerRef;
};

class StageLifetime : public StageLifetimes, public ::testing::WithParamInterface<std::string> {
protected:
    void DestroyTarget(const std::string& what) {
        if (what == "actor") scene.Destroy(actor);
        // The program's own edit of the instruction that plays.
        if (what == "instruction") {
            // The removal goes through the manuscript's own queue and not through the scene. Index
            // 1 is S2, the entry that SetUp waited for.
            m->AddPacketToQueue(std::make_shared<UpdatePacket>(nullptr, 1, false, UpdatePacketType::Remove, std::nullopt, nullptr));
        }
        // Here the component goes while the manuscript still lists its container at index 1.
        if (what == "instructionComponent") scene.Destroy(m->GetPlayableContainerAtIndex(1)->instruction.Get());
        if (what == "contentTreeParent") scene.Destroy(holder);
        if (what == "previewCamera") scene.Destroy(camera);
        if (what == "captureCamera") scene.Destroy(captureCamera);
        if (what == "previewRenderer") scene.Destroy(preview);
        if (what == "captureRenderer") scene.Destroy(capture);
        // This takes the whole object with everything on it, where "previewCamera" above takes the
        // camera component and leaves the object.
        if (what == "previewCameraObject") scene.Destroy(previewObject);
        if (what == "animationManager") scene.Destroy(&manager->GetObject());
    }
};

TEST_P(StageLifetime, FramesGoOnAfterItIsDestroyed) {
    cameraRef = camera;
    managerRef = manager;
    DestroyTarget(GetParam());
    // Past the frame the memory goes, with playback, the manager, the tree and the cameras busy.
    for (int n = 0; n < 8; ++n) Frame(n);
    m->StopPlayback();
    // Stopping may need several frames, so keep drawing until playback and updating have both
    // ended, 60 frames at most.
    for (int i = 0; i < 60 && (m->IsPlaybackRunning || m->IsUpdating); ++i) Frame(i);
    EXPECT_FALSE(m->IsPlaybackRunning);
    // For "contentTreeParent" the scene objects went long ago, so the tree has to cope with
    // destroying nodes whose objects no longer exist.
    tree->Destroy(false);
    stepper.Step(2);
    EXPECT_EQ(tree->GetSceneObject(), nullptr);
    if (GetParam() == "actor") {
        // The manager keeps its entry for "ann" although the actor is gone, and the entry's
        // reference reads as empty. Ask this for "actor" alone: in the "animationManager" case the
        // pointer to the manager is dead.
        EXPECT_FALSE(manager->GetActor("ann")->Actor);
    }
}

// The strings must match those in DestroyTarget, since one that matches no branch would destroy
// nothing and still pass. They also become test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(EachKind, StageLifetime,
                         ::testing::Values("actor", "instruction", "instructionComponent", "contentTreeParent",
                                           "previewCamera", "captureCamera", "previewRenderer", "captureRenderer",
                                           "previewCameraObject", "animationManager"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

} // namespace
} // namespace qv
