/*
 * Runs the default, front-facing and front-locked camera computations over tables of cases and
 * compares the single camera point they return with an expected position, view direction and field
 * of view. A row picks the behaviour, the shot, the placement of the actors and the picture's
 * aspect; the test body builds the actors in the fixture's scene, provides the aspect through a
 * FixedAspect that has to live until the calculation is done, and calls the matching method. One
 * table holds shots that find a camera place of their own, the other holds shots that keep the
 * scene camera. Two further tests cover the aspect interpolation and the ray that stops a camera
 * at a wall.
 */
#include "StageFakes.h"

#include "staging/DefaultCameraBehaviour.h"
#include "staging/FrontFacingBehaviour.h"
#include "staging/FrontLockedBehaviour.h"

#include "engine/Collider.h"
#include "engine/Physics.h"
#include "host/helpers/MathHelp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

using engine::Vector3;

namespace qv::test {
namespace {

// FOV_CLOSE and FOV_FRONT are expected at 16:9; FOV_WIDE, FOV_WIDEST_ACTION and FOV_FRONT_MAX are
// the 9:16 ends that a widening shot reaches. A square picture lies between two such ends, at
// AT_SQUARE.
constexpr float FOV_CLOSE = 20.186f;
constexpr float FOV_WIDE = 33.398f;
constexpr float FOV_WIDEST_ACTION = 43.603f;
constexpr float FOV_FRONT = 25.361f;
constexpr float FOV_FRONT_MAX = 55.0f;
constexpr float SCENE_FOV = 30.0f;
// InverseLerp(16/9, 9/16, 1) = 0.64.
constexpr float AT_SQUARE = 0.64f;

enum class Kind { Default, FrontFacing, FrontLocked };
// This names the method that is called, not the shot that comes out: an Action row with an avatar
// speaker expects the two-character point, and a front-facing TwoCharacter row with an avatar
// listener expects the action point.
enum class Shot { Single, TwoCharacter, Action, ActionDynamic };
// Who stands where: one actor at the origin facing +z (or -z), or a pair facing each other on
// the x axis, 2 or 8 units apart, the speaker on the left.
enum class Setup { SingleFacingZ, SingleFacingMinusZ, Pair, FarPair };

// Rows fill this struct by position, so a new field has to go in the same place in each row. The
// three bools stand side by side, and swapping them still compiles.
struct ShotCase {
    std::string name;
    Kind kind;
    Shot shot;
    Setup setup;
    bool speakerAvatar;   // the speaker is an avatar-platform character
    bool listenerAvatar;  // the listener is
    bool cameraBehind;    // the scene camera stands at -z instead of +z
    float aspect;
    Vector3 position;
    // May have any length except zero, because the test normalizes it before comparing. Rows can
    // therefore write it as look point minus camera position.
    Vector3 lookDirection;
    float fov;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ShotCase. Without it a failing row would be printed as raw bytes.
void PrintTo(const ShotCase& c, std::ostream* os) { *os << c.name; }

// The scene owns the actors' objects, while the ActorData made here only points at them. As a
// fixture member the scene outlives the locals of a test body, which keeps those pointers valid.
class ShotFixture : public ::testing::Test {
protected:
    // An actor object; an avatar-platform actor gets two eye joints at eyeHeight on its skeleton.
    std::unique_ptr<ActorData> MakeActor(const char* id, Vector3 position, float yaw, bool avatar, float eyeHeight,
                                         float eyeForward = 0.0f) {
        engine::Object* object = scene.CreateObject(id);
        object->GetTransform().SetPosition(position);
        object->GetTransform().SetEulerAngles({0.0f, yaw, 0.0f});
        // Without the avatar flag no eye joints exist and eyeHeight has no effect: the single rows
        // pass 1.6 for either kind, yet own characters are expected to be framed around 1.5.
        if (avatar) {
            auto* head = scene.CreateObject("Head", &object->GetTransform());
            auto* left = scene.CreateObject("L_Eyeball_Jnt_00", &head->GetTransform());
            auto* right = scene.CreateObject("R_Eyeball_Jnt_00", &head->GetTransform());
            // The eyes lie 0.03 to either side, so their midpoint stays on the actor's own axis
            // and adds no sideways shift to the expected numbers.
            left->GetTransform().SetLocalPosition({-0.03f, eyeHeight, eyeForward});
            right->GetTransform().SetLocalPosition({0.03f, eyeHeight, eyeForward});
        }
        auto actor = std::make_unique<ActorData>(engine::Json{{"id", id}}, engine::Json{{"id", std::string(id) + "Spot"}},
                                                 nullptr, object,
                                                 avatar ? QCDCharacterType::Dovina : QCDCharacterType::Quorvane);
        // The placement is written to the data as well as to the object's transform. The two have
        // to agree, or the result would depend on which of them a computation reads.
        actor->Position = position;
        actor->Rotation = {0.0f, yaw, 0.0f};
        actor->Stance = "StandingNormal";
        return actor;
    }

    static std::unique_ptr<DefaultCameraBehaviour> MakeBehaviour(Kind kind) {
        switch (kind) {
        case Kind::FrontFacing: return std::make_unique<FrontFacingBehaviour>();
        case Kind::FrontLocked: return std::make_unique<FrontLockedBehaviour>();
        default: return std::make_unique<DefaultCameraBehaviour>();
        }
    }

    // Behind or not, the camera is turned toward the actors: at z 5 a yaw of 180 looks along -z,
    // and at z -5 a yaw of 0 looks along +z.
    CameraData SceneCamera(bool behind) const {
        CameraData camera;
        camera.Position = {0.0f, 1.6f, behind ? -5.0f : 5.0f};
        camera.Rotation = {5.0f, behind ? 0.0f : 180.0f, 0.0f};
        camera.FOV = SCENE_FOV;
        return camera;
    }

    engine::Scene scene;
};

class ShotComputationTest : public ShotFixture, public ::testing::WithParamInterface<ShotCase> {};

TEST_P(ShotComputationTest, GivesThePointOfTheShot) {
    const ShotCase& c = GetParam();
    FixedAspect aspect(c.aspect);
    // The listener stays null in the single setups. A row with any shot other than Single
    // therefore needs Pair or FarPair, since those calls dereference it.
    std::unique_ptr<ActorData> speaker, listener;
    switch (c.setup) {
    case Setup::SingleFacingZ: speaker = MakeActor("A", {0, 0, 0}, 0.0f, c.speakerAvatar, 1.6f, 0.1f); break;
    case Setup::SingleFacingMinusZ: speaker = MakeActor("A", {0, 0, 0}, 180.0f, c.speakerAvatar, 1.6f, -0.1f); break;
    case Setup::Pair:
        // Yaw 90 turns the speaker from +z to +x and yaw 270 turns the listener to -x, so the two
        // face each other.
        speaker = MakeActor("A", {-1, 0, 0}, 90.0f, c.speakerAvatar, 1.5f);
        listener = MakeActor("B", {1, 0, 0}, 270.0f, c.listenerAvatar, 1.5f);
        break;
    case Setup::FarPair:
        speaker = MakeActor("A", {-4, 0, 0}, 90.0f, c.speakerAvatar, 1.5f);
        listener = MakeActor("B", {4, 0, 0}, 270.0f, c.listenerAvatar, 1.5f);
        break;
    }
    auto behaviour = MakeBehaviour(c.kind);
    const CameraData sceneCamera = SceneCamera(c.cameraBehind);
    CameraDataList result;
    switch (c.shot) {
    case Shot::Single: result = behaviour->CalculateSingleDialogueCamera(sceneCamera, *speaker); break;
    case Shot::TwoCharacter:
        result = behaviour->CalculateTwoCharacterDialogueCamera(sceneCamera, *speaker, *listener);
        break;
    case Shot::Action: result = behaviour->CalculateActionCamera(sceneCamera, *speaker, *listener); break;
    case Shot::ActionDynamic: result = behaviour->CalculateActionCameraDynamic(sceneCamera, *speaker, *listener); break;
    }
    // These two have to be ASSERTs: they leave the test before front() is called on a missing or
    // empty list.
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 1u);
    const CameraData& point = result->front();
    ExpectNear(point.Position, c.position);
    // Directions are compared instead of angles because different Euler triples can describe the
    // same view, for instance a yaw of 180 and one of -180.
    ExpectNear(ViewDirection(point), c.lookDirection.Normalized());
    EXPECT_NEAR(point.FOV, c.fov, 2e-3f);
    // The view is never rolled: its right axis stays level.
    EXPECT_NEAR((engine::Quaternion::Euler(point.Rotation) * Vector3::Right()).y, 0.0f, 1e-4f);
}

// Expected numbers worked out by hand from the actors' placement (eyes 1.5 above own characters).
const Vector3 PAIR_Q{2.076923f, 1.5f, 1.0f};
// The point looked at from PAIR_Q when both are own characters. With an avatar listener the rows
// lower it by 0.1, to 1.4, which is 0.1 under eyes set at 1.5.
const Vector3 PAIR_R{-0.692308f, 1.5f, -0.292308f};
const Vector3 ACTION_Q{0.707107f, 1.5f, 2.007107f};
// Lies in the same horizontal direction from the pair's centre as ACTION_Q but at a distance of
// 2.3: 0.764251² + 2.169314² = 5.29. It is also 0.2 lower, at 1.3 instead of 1.5.
const Vector3 ACTION_DYN_Q{0.764251f, 1.3f, 2.169314f};
// Exactly 3 units from the pair's centre on the ground plane: 2.496151² + 1.664101² = 9. The look
// point (0, 1.4, 0) has the same height, so this view is level.
const Vector3 FRONT_ACTION_Q{2.496151f, 1.4f, 1.664101f};

std::vector<ShotCase> Cases() {
    // The same interpolation for the three ranges: 20.186 + 0.64 * 13.212 = 28.642 here, then
    // 35.173 for the action and 44.330 for the front-facing shots.
    const float squareClose = FOV_CLOSE + AT_SQUARE * (FOV_WIDE - FOV_CLOSE);
    const float squareAction = FOV_CLOSE + AT_SQUARE * (FOV_WIDEST_ACTION - FOV_CLOSE);
    const float squareFront = FOV_FRONT + AT_SQUARE * (FOV_FRONT_MAX - FOV_FRONT);
    // For an actor at the origin facing +z. With the scene camera behind, the expected point stays
    // in front at z 1.5 and only the sideways offsets change sign, from -0.3 to 0.3.
    const Vector3 singleQ{-0.3f, 1.5f, 1.5f};
    // Rows with own characters keep the 16:9 field of view in narrower pictures, except for
    // ActionDynamic, which widens for them too. In the default rows that widen, the look point
    // moves inward at 9:16, for instance from x 0.1 to 0.01, but at 1:1 it is still the 16:9 point
    // although the field of view is already interpolated. The turned front-facing row keeps the
    // camera at x -0.1 while its look point swings from 0.1 to -0.1.
    std::vector<ShotCase> cases = {
        // One actor, default computation.
        {"SingleOwnFront169", Kind::Default, Shot::Single, Setup::SingleFacingZ, false, false, false, ASPECT_16_9,
         singleQ, Vector3{0.1f, 1.5f, 0.0f} - singleQ, FOV_CLOSE},
        {"SingleOwnFront916", Kind::Default, Shot::Single, Setup::SingleFacingZ, false, false, false, ASPECT_9_16,
         singleQ, Vector3{0.1f, 1.5f, 0.0f} - singleQ, FOV_CLOSE},
        {"SingleOwnCameraBehind", Kind::Default, Shot::Single, Setup::SingleFacingZ, false, false, true, ASPECT_16_9,
         {0.3f, 1.5f, 1.5f}, Vector3{-0.1f, 1.5f, 0.0f} - Vector3{0.3f, 1.5f, 1.5f}, FOV_CLOSE},
        {"SingleAvatar169", Kind::Default, Shot::Single, Setup::SingleFacingZ, true, false, false, ASPECT_16_9, singleQ,
         Vector3{0.1f, 1.5f, 0.1f} - singleQ, FOV_CLOSE},
        {"SingleAvatar916", Kind::Default, Shot::Single, Setup::SingleFacingZ, true, false, false, ASPECT_9_16, singleQ,
         Vector3{0.01f, 1.5f, 0.1f} - singleQ, FOV_WIDE},
        {"SingleAvatar11", Kind::Default, Shot::Single, Setup::SingleFacingZ, true, false, false, ASPECT_1_1, singleQ,
         Vector3{0.1f, 1.5f, 0.1f} - singleQ, squareClose},
        // Two actors, default computation.
        {"TwoOwn169", Kind::Default, Shot::TwoCharacter, Setup::Pair, false, false, false, ASPECT_16_9, PAIR_Q,
         PAIR_R - PAIR_Q, FOV_CLOSE},
        {"TwoOwn916", Kind::Default, Shot::TwoCharacter, Setup::Pair, false, false, false, ASPECT_9_16, PAIR_Q,
         PAIR_R - PAIR_Q, FOV_CLOSE},
        {"TwoOwnFarApart", Kind::Default, Shot::TwoCharacter, Setup::FarPair, false, false, false, ASPECT_16_9,
         {6.0f, 1.5f, 1.0f}, Vector3{0.0f, 1.5f, -0.5f} - Vector3{6.0f, 1.5f, 1.0f}, FOV_CLOSE},
        {"TwoAvatarListener169", Kind::Default, Shot::TwoCharacter, Setup::Pair, false, true, false, ASPECT_16_9, PAIR_Q,
         PAIR_R - Vector3{0, 0.1f, 0} - PAIR_Q, FOV_CLOSE},
        {"TwoAvatarListener916", Kind::Default, Shot::TwoCharacter, Setup::Pair, false, true, false, ASPECT_9_16, PAIR_Q,
         Vector3{-0.9f, 1.4f, -0.05f} - PAIR_Q, FOV_WIDE},
        {"TwoAvatarListener11", Kind::Default, Shot::TwoCharacter, Setup::Pair, false, true, false, ASPECT_1_1, PAIR_Q,
         PAIR_R - Vector3{0, 0.1f, 0} - PAIR_Q, squareClose},
        // An action, default computation.
        {"ActionOwn169", Kind::Default, Shot::Action, Setup::Pair, false, false, false, ASPECT_16_9, ACTION_Q,
         Vector3{0.2f, 1.5f, 0.0f} - ACTION_Q, FOV_CLOSE},
        {"ActionOwn916", Kind::Default, Shot::Action, Setup::Pair, false, false, false, ASPECT_9_16, ACTION_Q,
         Vector3{0.2f, 1.5f, 0.0f} - ACTION_Q, FOV_CLOSE},
        {"ActionAvatarSpeakerIsTwoShot", Kind::Default, Shot::Action, Setup::Pair, true, false, false, ASPECT_9_16,
         PAIR_Q, Vector3{-0.9f, 1.4f, -0.05f} - PAIR_Q, FOV_WIDE},
        {"ActionDynamic169", Kind::Default, Shot::ActionDynamic, Setup::Pair, false, false, false, ASPECT_16_9,
         ACTION_DYN_Q, Vector3{0.2f, 1.4f, 0.0f} - ACTION_DYN_Q, FOV_CLOSE},
        {"ActionDynamic916", Kind::Default, Shot::ActionDynamic, Setup::Pair, false, false, false, ASPECT_9_16,
         ACTION_DYN_Q, Vector3{0.1f, 1.4f, 0.0f} - ACTION_DYN_Q, FOV_WIDEST_ACTION},
        {"ActionDynamic11", Kind::Default, Shot::ActionDynamic, Setup::Pair, false, false, false, ASPECT_1_1,
         ACTION_DYN_Q, Vector3{0.2f, 1.4f, 0.0f} - ACTION_DYN_Q, squareAction},
        // Front-facing computation.
        {"FrontSingleOwn", Kind::FrontFacing, Shot::Single, Setup::SingleFacingZ, false, false, false, ASPECT_9_16,
         {-0.1f, 1.7f, 3.0f}, Vector3{0.1f, 1.3f, 0.0f} - Vector3{-0.1f, 1.7f, 3.0f}, FOV_FRONT},
        {"FrontSingleOwnTurnedKeepsWorldLeft", Kind::FrontFacing, Shot::Single, Setup::SingleFacingMinusZ, false, false,
         false, ASPECT_16_9, {-0.1f, 1.7f, -3.0f}, Vector3{-0.1f, 1.3f, 0.0f} - Vector3{-0.1f, 1.7f, -3.0f}, FOV_FRONT},
        {"FrontSingleAvatar169", Kind::FrontFacing, Shot::Single, Setup::SingleFacingZ, true, false, false, ASPECT_16_9,
         {-0.1f, 1.8f, 3.0f}, Vector3{0.1f, 1.4f, 0.0f} - Vector3{-0.1f, 1.8f, 3.0f}, FOV_FRONT},
        {"FrontSingleAvatar916", Kind::FrontFacing, Shot::Single, Setup::SingleFacingZ, true, false, false, ASPECT_9_16,
         {-0.1f, 1.8f, 3.0f}, Vector3{0.1f, 1.4f, 0.0f} - Vector3{-0.1f, 1.8f, 3.0f}, FOV_FRONT_MAX},
        {"FrontSingleAvatar11", Kind::FrontFacing, Shot::Single, Setup::SingleFacingZ, true, false, false, ASPECT_1_1,
         {-0.1f, 1.8f, 3.0f}, Vector3{0.1f, 1.4f, 0.0f} - Vector3{-0.1f, 1.8f, 3.0f}, squareFront},
        {"FrontTwoOwn", Kind::FrontFacing, Shot::TwoCharacter, Setup::Pair, false, false, false, ASPECT_16_9,
         {-0.5f, 1.8f, 4.0f}, Vector3{0.0f, 1.3f, 0.0f} - Vector3{-0.5f, 1.8f, 4.0f}, FOV_FRONT},
        {"FrontTwoAvatarIsActionDynamic169", Kind::FrontFacing, Shot::TwoCharacter, Setup::Pair, false, true, false,
         ASPECT_16_9, FRONT_ACTION_Q, {-2.496151f, 0.0f, -1.664101f}, FOV_FRONT},
        {"FrontTwoAvatarIsActionDynamic916", Kind::FrontFacing, Shot::TwoCharacter, Setup::Pair, false, true, false,
         ASPECT_9_16, FRONT_ACTION_Q, {-2.496151f, 0.0f, -1.664101f}, FOV_FRONT_MAX},
        {"FrontTwoAvatarIsActionDynamic11", Kind::FrontFacing, Shot::TwoCharacter, Setup::Pair, false, true, false,
         ASPECT_1_1, FRONT_ACTION_Q, {-2.496151f, 0.0f, -1.664101f}, squareFront},
        {"FrontActionOwn", Kind::FrontFacing, Shot::Action, Setup::Pair, false, false, false, ASPECT_1_1, FRONT_ACTION_Q,
         Vector3{0.0f, 1.4f, 0.0f} - FRONT_ACTION_Q, FOV_FRONT},
    };
    return cases;
}

// The name becomes part of the test's name, so row names have to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Shots, ShotComputationTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<ShotCase>& row) { return row.param.name; });

// The scene shot and every shot of the locked computation: the scene camera itself, with the
// field of view opened for narrow pictures except in the default scene shot.
struct SceneShotCase {
    std::string name;
    Kind kind;
    Shot shot;
    // Applies to the speaker and the listener together.
    bool avatars;
    float aspect;
    float fov;
    // When set, CalculateSceneCamera is called and the shot field is not looked at.
    bool sceneShot;
};

void PrintTo(const SceneShotCase& c, std::ostream* os) { *os << c.name; }

class SceneCameraShotTest : public ShotFixture, public ::testing::WithParamInterface<SceneShotCase> {};

std::vector<SceneShotCase> SceneCases() {
    // 30 + 0.64 * 25 = 46, because these shots widen from the scene camera's own 30 and not from a
    // fixed close value.
    const float square = SCENE_FOV + AT_SQUARE * (FOV_FRONT_MAX - SCENE_FOV);
    return {
        {"DefaultScene169", Kind::Default, Shot::Single, false, ASPECT_16_9, SCENE_FOV, true},
        {"DefaultScene916KeepsFov", Kind::Default, Shot::Single, false, ASPECT_9_16, SCENE_FOV, true},
        {"FrontScene169", Kind::FrontFacing, Shot::Single, false, ASPECT_16_9, SCENE_FOV, true},
        {"FrontScene916", Kind::FrontFacing, Shot::Single, false, ASPECT_9_16, FOV_FRONT_MAX, true},
        {"FrontScene11", Kind::FrontFacing, Shot::Single, false, ASPECT_1_1, square, true},
        {"LockedScene11", Kind::FrontLocked, Shot::Single, false, ASPECT_1_1, square, true},
        {"LockedSingle169", Kind::FrontLocked, Shot::Single, false, ASPECT_16_9, SCENE_FOV, false},
        {"LockedSingleAvatar916", Kind::FrontLocked, Shot::Single, true, ASPECT_9_16, FOV_FRONT_MAX, false},
        {"LockedTwo11", Kind::FrontLocked, Shot::TwoCharacter, false, ASPECT_1_1, square, false},
        {"LockedTwoAvatars916", Kind::FrontLocked, Shot::TwoCharacter, true, ASPECT_9_16, FOV_FRONT_MAX, false},
        {"LockedAction169", Kind::FrontLocked, Shot::Action, true, ASPECT_16_9, SCENE_FOV, false},
    };
}

TEST_P(SceneCameraShotTest, KeepsTheSceneCamera) {
    const SceneShotCase& c = GetParam();
    FixedAspect aspect(c.aspect);
    // Both actors are built for each row, also where the shot takes one or none, so the branches
    // below can dereference them freely.
    auto speaker = MakeActor("A", {-1, 0, 0}, 90.0f, c.avatars, 1.5f);
    auto listener = MakeActor("B", {1, 0, 0}, 270.0f, c.avatars, 1.5f);
    auto behaviour = MakeBehaviour(c.kind);
    const CameraData sceneCamera = SceneCamera(false);
    CameraDataList result;
    if (c.sceneShot) {
        result = behaviour->CalculateSceneCamera(sceneCamera);
    } else if (c.shot == Shot::Single) {
        result = behaviour->CalculateSingleDialogueCamera(sceneCamera, *speaker);
    } else if (c.shot == Shot::TwoCharacter) {
        result = behaviour->CalculateTwoCharacterDialogueCamera(sceneCamera, *speaker, *listener);
    } else {
        result = behaviour->CalculateActionCamera(sceneCamera, *speaker, *listener);
    }
    ASSERT_TRUE(result);
    ASSERT_EQ(result->size(), 1u);
    ExpectNear(result->front().Position, sceneCamera.Position, 1e-6f);
    // Raw angles can be compared here, and tightly, because the scene camera's rotation is
    // expected back unchanged rather than computed from a direction.
    ExpectNear(result->front().Rotation, sceneCamera.Rotation, 1e-6f);
    EXPECT_NEAR(result->front().FOV, c.fov, 2e-3f);
}

INSTANTIATE_TEST_SUITE_P(SceneShots, SceneCameraShotTest, ::testing::ValuesIn(SceneCases()),
                         [](const ::testing::TestParamInfo<SceneShotCase>& row) { return row.param.name; });

TEST(FieldOfViewByAspectTest, EndsAndMiddle) {
    struct Row {
        float aspect;
        float expected;
    };
    // 2.4 is wider than 16:9 and 0.4 narrower than 9:16; they expect the end values, so the
    // interpolation has to clamp. The square gives 20 + 0.64 * 20 = 32.8.
    for (const Row& row : {Row{ASPECT_16_9, 20.0f}, Row{2.4f, 20.0f}, Row{ASPECT_9_16, 40.0f}, Row{0.4f, 40.0f},
                           Row{ASPECT_1_1, 32.8f}}) {
        EXPECT_NEAR(DefaultCameraBehaviour::GetFOVByAspect(20.0f, 40.0f, row.aspect), row.expected, 1e-3f) << row.aspect;
    }
}

TEST(ShotRayTestTest, WallBetweenLookPointAndCameraStopsTheCamera) {
    engine::Scene scene;
    FixedAspect aspect(ASPECT_16_9);
    // Connects the shot computation to the physics of the engine. A miss has to come back as
    // nullopt, since a point would be taken for a wall.
    MathHelp::SetRaycast([](const engine::Ray& ray, float distance) -> std::optional<Vector3> {
        engine::RaycastHit hit;
        if (engine::Physics::Raycast(ray, hit, distance)) return hit.point;
        return std::nullopt;
    });
    engine::Object* wall = scene.CreateObject("Wall");
    wall->GetTransform().SetPosition({0.0f, 1.5f, 1.0f});
    // 0.2 deep around z 1, the box has its near face at z 0.9. Its 4 by 4 front reaches well past
    // the ray at x -0.14 and height 1.5.
    wall->AddComponent<engine::BoxCollider>()->SetSize({4.0f, 4.0f, 0.2f});

    engine::Object* object = scene.CreateObject("A");
    ActorData actor(engine::Json{{"id", "A"}}, engine::Json::object(), nullptr, object, QCDCharacterType::Quorvane);
    actor.Stance = "StandingNormal";
    CameraData sceneCamera;
    sceneCamera.Position = {0.0f, 1.6f, 5.0f};

    DefaultCameraBehaviour behaviour;
    CameraDataList result = behaviour.CalculateSingleDialogueCamera(sceneCamera, actor);
    // From the look point (0.1, 1.5, 0) toward (-0.3, 1.5, 1.5) the wall's face at z 0.9 is met
    // at six tenths of the way.
    ExpectNear(result->front().Position, {-0.14f, 1.5f, 0.9f});
    // The camera slides along its own line of sight, so the direction is the same as without the
    // wall: from (-0.3, 1.5) to (0.1, 0) in x and z.
    ExpectNear(ViewDirection(result->front()), Vector3{0.4f, 0.0f, -1.5f}.Normalized());

    // The front-facing computation tests no walls.
    FrontFacingBehaviour front;
    // At z 3 this camera stands beyond the wall, and the point equals the one in the
    // FrontSingleOwn row, where there is no wall.
    ExpectNear(front.CalculateSingleDialogueCamera(sceneCamera, actor)->front().Position, {-0.1f, 1.7f, 3.0f});
    // The ray function is set through a static call and does not end with this scene, so it is
    // taken back before other tests run.
    MathHelp::SetRaycast(nullptr);
}

} // namespace
} // namespace qv::test
