/*
 * Checks how camera shots are made from stored JSON, linked in time, and shown on a preview
 * camera. The timing and cut tests run on a Chain, which gives its actions an index, a span and
 * two neighbours, so the lookups can walk backwards without a stage. The placing tests play,
 * select or update actions on a fake camera and read back its pose and field of view. The factory
 * tests go from a type id to an action class and also look at what the call leaves in the entry.
 * The static field of view factor outlives a test, so the placing fixture puts it back.
 */
#include "StageFakes.h"

#include "staging/CameraActionFactory.h"
#include "staging/CameraExtension.h"
#include "staging/CameraOptions.h"
#include "staging/DefaultCameraAction.h"
#include "staging/MovingCameraAction.h"
#include "staging/SkipCameraAction.h"
#include "staging/StillCameraAction.h"
#include "staging/WideShotCameraAction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

using engine::Vector3;

namespace qv::test {
namespace {

// Wraps the points in the shared list that Initialize adopts. A null list, the default in
// Chain::Add, means that an action gets no points at all.
CameraDataList Points(std::vector<CameraData> points) {
    return std::make_shared<std::vector<CameraData>>(std::move(points));
}

// Rotation is in degrees about each axis: a y of 90 turns the forward direction to +x. The default
// field of view of 40 matters where a test blends two points, see MovingShotGoesFromStartToEnd.
CameraData Point(Vector3 position, Vector3 rotation = {}, float fov = 40.0f) {
    CameraData point;
    point.Position = position;
    point.Rotation = rotation;
    point.FOV = fov;
    return point;
}

// A chain of actions linked as the manuscript links them, each with a start and a duration.
class Chain {
public:
    // Appends an action and returns a pointer that the chain still owns. The pointer stays good
    // while more actions are added, because a growing vector moves only the unique_ptrs and not
    // the actions they hold.
    DefaultCameraAction* Add(std::int32_t startMS, std::int32_t durationMS, bool isOverride = false, bool valid = true,
                             CameraDataList points = nullptr) {
        auto action = std::make_unique<DefaultCameraAction>(isOverride);
        // The index is the position in the chain. It is set before the push, when the size still
        // equals the new action's place.
        action->SetIndex(static_cast<std::int32_t>(actions.size()));
        action->SetStartTime(startMS);
        action->SetDuration(durationMS);
        action->SetIsValid(valid);
        // There is no stage here, so the points passed in are the only source of camera data. The
        // result is ignored because many chains need times and links only.
        action->Initialize(nullptr, action->Index(), std::move(points));
        // Links both ways before the push: back() is still the previous action here, and after the
        // push it would be the new action itself.
        if (!actions.empty()) {
            action->SetPrevious(actions.back().get());
            actions.back()->SetNext(action.get());
        }
        actions.push_back(std::move(action));
        return static_cast<DefaultCameraAction*>(actions.back().get());
    }
    CameraActionBase* operator[](std::size_t i) const { return actions[i].get(); }

    // Owns the actions. The previous and next links between them are raw pointers, so they hold
    // only as long as the chain does.
    std::vector<std::unique_ptr<CameraActionBase>> actions;
};

// The override runs from 1000 to 1000 + 5000 = 6000 ms. The lines at 2000 and 3500 start inside
// that span although they have later indexes and shots of their own.
TEST(CameraOverrideTest, OverrideSpansTheLaterIndexesUntilItsTimeEnds) {
    Chain chain;
    chain.Add(0, 1000);
    CameraActionBase* still = chain.Add(1000, 5000, true);  // runs over the next lines
    chain.Add(2000, 1500);
    chain.Add(3500, 2000);
    chain.Add(6000, 1000);  // starts after the override's span

    // Index 1 is the override itself: the search begins with the action it is given, not with the
    // one before.
    for (std::size_t i : {1u, 2u, 3u}) {
        EXPECT_EQ(CameraActionBase::FindActiveCameraOverride(chain[i], chain[i]->GetStartTimeMS()), still) << i;
    }
    // The playhead's offset into the override for index 3.
    EXPECT_EQ(chain[3]->GetStartTimeMS() - still->GetStartTimeMS(), 2500);
    // Index 4 starts at 6000, exactly where the override ends, and the end does not belong to the
    // span.
    EXPECT_EQ(CameraActionBase::FindActiveCameraOverride(chain[4], chain[4]->GetStartTimeMS()), nullptr);
    // Index 0 is no override and has nothing before it, so the search ends with null.
    EXPECT_EQ(CameraActionBase::FindActiveCameraOverride(chain[0], 0), nullptr);
}

// The search from index 3 stops at the first valid override it meets, index 1. That one ended at
// 1000 + 500 = 1500, so the answer at 2000 is null, although the older override covers 0 to 10000.
// Going on to the older one would bring back a shot that a later override had already replaced.
TEST(CameraOverrideTest, NearestValidOverrideDecidesEvenWhenItsSpanEnded) {
    Chain chain;
    CameraActionBase* old = chain.Add(0, 10000, true);
    chain.Add(1000, 500, true);                       // ended at 1500
    chain.Add(1500, 500, true, /*valid=*/false);      // not valid: looked through
    chain.Add(2000, 1000);
    EXPECT_EQ(CameraActionBase::FindActiveCameraOverride(chain[3], 2000), nullptr);
    // Asked from index 0, the later overrides play no part, and 5000 lies within 0 to 10000.
    EXPECT_EQ(CameraActionBase::FindActiveCameraOverride(chain[0], 5000), old);
}

// The start belongs to the span and the end does not: 1000 + 500 gives 1000 to 1499. Two actions
// in a row therefore never both claim the millisecond where they meet.
TEST(CameraOverrideTest, TimeSpanIsHalfOpen) {
    Chain chain;
    CameraActionBase* action = chain.Add(1000, 500);
    EXPECT_FALSE(action->TimeIntersect(999));
    EXPECT_TRUE(action->TimeIntersect(1000));
    EXPECT_TRUE(action->TimeIntersect(1499));
    EXPECT_FALSE(action->TimeIntersect(1500));
}

// The deltas are added to the first point of the second action. The flag cut tells whether that
// difference must count as a camera move.
struct MoveCase {
    std::string name;
    Vector3 deltaPosition;
    Vector3 deltaRotation;
    bool cut;
};

class DidCameraMoveTest : public ::testing::TestWithParam<MoveCase> {};

// The first action looks from (1, 2, 3) with rotation (10, 20, 0), and the second differs by the
// row's deltas. A difference of 0.009 is still the same shot and 0.011 is a cut, for position and
// rotation alike. The row with -5 shows that the size of the difference counts and not its sign.
TEST_P(DidCameraMoveTest, ComparesFirstPoints) {
    const MoveCase& c = GetParam();
    Chain chain;
    chain.Add(0, 1000, false, true, Points({Point({1, 2, 3}, {10, 20, 0})}));
    chain.Add(1000, 1000, false, true, Points({Point(Vector3{1, 2, 3} + c.deltaPosition, Vector3{10, 20, 0} + c.deltaRotation)}));
    EXPECT_EQ(chain[1]->DidCameraMove(chain[0], 1), c.cut);
}

// The row names become parts of the test names, so they must be unique and hold only letters,
// digits and underscores. The prefix makes this suite "Points/DidCameraMoveTest", which keeps it
// apart from the plain tests below that use the same suite name without the fixture.
INSTANTIATE_TEST_SUITE_P(Points, DidCameraMoveTest,
                         ::testing::Values(MoveCase{"Same", {}, {}, false},
                                           MoveCase{"TinyMove", {0.009f, 0, 0}, {}, false},
                                           MoveCase{"TinyTurn", {}, {0, 0.009f, 0}, false},
                                           MoveCase{"Moved", {0.011f, 0, 0}, {}, true},
                                           MoveCase{"Turned", {}, {0, 0, 0.011f}, true},
                                           MoveCase{"FarMoved", {0, -5, 0}, {}, true}),
                         [](const ::testing::TestParamInfo<MoveCase>& row) { return row.param.name; });

TEST(DidCameraMoveTest, NoPreviousActionIsACut) {
    Chain chain;
    chain.Add(0, 1000, false, true, Points({Point({0, 0, 0})}));
    EXPECT_TRUE(chain[0]->DidCameraMove(nullptr, 1));
}

// The point at (9, 9, 9) belongs to an action that lasts 0 ms, so it was never on screen. The
// comparison goes on to index 0, whose point equals that of index 2, and finds no move. Comparing
// with the direct neighbour would report a cut.
TEST(DidCameraMoveTest, ZeroLengthPreviousIsLookedThrough) {
    Chain chain;
    chain.Add(0, 1000, false, true, Points({Point({0, 0, 0})}));
    chain.Add(1000, 0, false, true, Points({Point({9, 9, 9})}));  // a skipped establishing shot
    chain.Add(1000, 800, false, true, Points({Point({0, 0, 0})}));
    EXPECT_FALSE(chain[2]->DidCameraMove(chain[1], 1));
}

// All three points are equal, so the cut cannot come from comparing them. It comes from the
// zero-length action, which here is a valid override marked as parent and so is not looked through
// as in the test above.
TEST(DidCameraMoveTest, ZeroLengthValidSceneStartReachedIsACut) {
    Chain chain;
    chain.Add(0, 1000, false, true, Points({Point({0, 0, 0})}));
    chain.Add(1000, 0, true, true, Points({Point({0, 0, 0})}))->SetParent(true);
    chain.Add(1000, 800, false, true, Points({Point({0, 0, 0})}));
    EXPECT_TRUE(chain[2]->DidCameraMove(chain[1], 1));
}

// The walk back passes the zero-length action and runs out of actions. That counts like having no
// previous action, even though the points are equal.
TEST(DidCameraMoveTest, NothingLongEnoughBeforeIsACut) {
    Chain chain;
    chain.Add(0, 0, false, true, Points({Point({0, 0, 0})}));
    chain.Add(0, 800, false, true, Points({Point({0, 0, 0})}));
    EXPECT_TRUE(chain[1]->DidCameraMove(chain[0], 1));
}

// Being its own previous is decided before points are looked at, so a missing point does no harm.
// Between two different actions a missing point means that nothing can be compared, and that is a
// cut.
TEST(DidCameraMoveTest, ItselfAsPreviousIsNoCutEvenWithoutPoints) {
    Chain chain;
    chain.Add(0, 1000);
    EXPECT_FALSE(chain[0]->DidCameraMove(chain[0], 1));
    chain.Add(1000, 1000, false, true, Points({Point({0, 0, 0})}));
    EXPECT_TRUE(chain[1]->DidCameraMove(chain[0], 1));  // the other has no point
}

// Each action receives the same span and compares it with its own index. Both ends are included:
// of the indexes 0 to 6, only 3, 4 and 5 lose their points and their initialized state.
TEST(CameraActionBaseTest, ResetClearsOnlyTheSpan) {
    Chain chain;
    for (int i = 0; i < 7; ++i) chain.Add(i * 1000, 1000, false, true, Points({Point({0, 0, 0})}));
    for (auto& action : chain.actions) action->Reset(3, 5);
    for (std::size_t i = 0; i < chain.actions.size(); ++i) {
        const bool cleared = i >= 3 && i <= 5;
        EXPECT_EQ(chain[i]->GetCameraDataPoint(0) == nullptr, cleared) << i;
        EXPECT_EQ(chain[i]->IsInitialized(), !cleared) << i;
    }
}

// From index 2 the search passes the invalid index 1 and returns index 0. For the first action it
// returns null and not the action itself, so callers must expect null.
TEST(CameraActionBaseTest, PreviousValidSkipsInvalidAndNeverItself) {
    Chain chain;
    CameraActionBase* first = chain.Add(0, 1000);
    chain.Add(1000, 0, false, false);
    chain.Add(1000, 1000);
    EXPECT_EQ(chain[2]->GetPreviousValid(), first);
    EXPECT_EQ(first->GetPreviousValid(), nullptr);
}

// The scene is declared before the preview because members are built in that order and the preview
// is created in the scene.
class CameraPlacingTest : public ::testing::Test {
protected:
    // The factor is static, so without this reset one test's value would change the field of view
    // in the tests that run after it.
    void TearDown() override { CameraExtension::FOVFactor = 1.0f; }
    engine::Scene scene;
    FakePreviewCamera preview{scene};
};

// The field of view is the point's own value times the static factor times the factor given to
// Play: 40 x 1.5 x 0.5 = 30.
TEST_F(CameraPlacingTest, ApplyingAPointMultipliesBothFactors) {
    CameraExtension::FOVFactor = 1.5f;
    Chain chain;
    chain.Add(0, 1000, false, true, Points({Point({1, 2, 3}, {0, 90, 0}, 40.0f)}));
    chain[0]->Play(&preview, 0, 0.5f);
    EXPECT_FLOAT_EQ(preview.camera->FieldOfView(), 30.0f);
    EXPECT_FLOAT_EQ(preview.camera->NearClipPlane(), 0.15f);
    ExpectNear(preview.object->GetTransform().Position(), {1, 2, 3});
    ExpectNear(preview.object->GetTransform().Forward(), {1, 0, 0});
}

// Index 2 has no points. Play leaves the camera where it is, while Select falls back to the
// nearest valid action before it. That is index 0 at x = 5: index 1 has a point at x = 7 but is
// not valid.
TEST_F(CameraPlacingTest, DefaultSelectWithoutPointsShowsThePreviousValidAction) {
    Chain chain;
    chain.Add(0, 1000, false, true, Points({Point({5, 0, 0})}));
    chain.Add(1000, 0, false, false, Points({Point({7, 0, 0})}));
    chain.Add(1000, 1000);
    // A position that no point in the chain has, so a camera left alone can be told from one that
    // was placed.
    preview.object->GetTransform().SetPosition({-1, -1, -1});
    chain[2]->Play(&preview, 0, 1.0f);
    ExpectNear(preview.object->GetTransform().Position(), {-1, -1, -1});  // play does not look back
    chain[2]->Select(&preview, 0, 1.0f);
    ExpectNear(preview.object->GetTransform().Position(), {5, 0, 0});
}

// Select puts the camera straight at the place for the given time: 2000 of 4000 ms is half of the
// way from x = 0 to x = 2, so x = 1. Only the position is blended. Rotation and field of view stay
// those of the first point, as halfway values would be 22.5 degrees and 35.
TEST_F(CameraPlacingTest, MovingShotGoesFromStartToEnd) {
    MovingCameraAction moving("spotA", "spotB", CameraTypes::PanRight);
    moving.SetDuration(4000);
    ASSERT_TRUE(moving.Initialize(nullptr, 0, Points({Point({0, 1, 0}, {0, 45, 0}, 30.0f), Point({2, 1, 0})})));
    moving.Select(&preview, 2000, 1.0f);  // halfway through a 4 s shot
    ExpectNear(preview.object->GetTransform().Position(), {1, 1, 0});
    EXPECT_FLOAT_EQ(preview.camera->FieldOfView(), 30.0f);
    ExpectNear(preview.object->GetTransform().Forward(), Vector3{1, 0, 1}.Normalized());

    // Play begins at the start point, and Update then closes half of the gap to the place for its
    // time. At 4000 ms that place is x = 2, so the camera goes from 0 to 1.
    moving.Play(&preview, 0, 1.0f);
    ExpectNear(preview.object->GetTransform().Position(), {0, 1, 0});
    moving.Update(&preview, 4000);  // half of the remaining way each frame
    ExpectNear(preview.object->GetTransform().Position(), {1, 1, 0});
    // Past the end the target stays at the end point: from 1 the camera goes half of the way to 2,
    // which is 1.5. Without that limit 6000 of 4000 ms would aim at x = 3 and give 2.
    moving.Update(&preview, 6000);
    ExpectNear(preview.object->GetTransform().Position(), {1.5f, 1, 0});
}

// With a single point the end of the move is the same as its start. The duration of 0 must not be
// divided by, or the position would stop being a number.
TEST_F(CameraPlacingTest, MovingShotWithOneAdoptedPointOrNoDurationStandsStill) {
    MovingCameraAction moving("spotA", "spotB", CameraTypes::MoveBack);
    ASSERT_TRUE(moving.Initialize(nullptr, 0, Points({Point({3, 1, 0})})));
    moving.SetDuration(0);
    moving.Play(&preview, 500, 1.0f);
    ExpectNear(preview.object->GetTransform().Position(), {3, 1, 0});
    moving.Update(&preview, 900);
    ExpectNear(preview.object->GetTransform().Position(), {3, 1, 0});
}

// These shots need either a stage or ready points. With neither, Initialize returns false, which
// is the caller's sign to use another shot. A failed try is not final: the same action succeeds as
// soon as it gets points.
TEST(GridShotTest, WithoutDataTheyFailSoTheTimelineFallsBack) {
    StillCameraAction still("a", "b");
    MovingCameraAction moving("a", "b", CameraTypes::PanLeft);
    WideShotCameraAction wide;
    // The vector type is written out because the three pointers have different types, and a bare
    // list in the loop could not deduce a common one.
    for (CameraActionBase* action : std::vector<CameraActionBase*>{&still, &moving, &wide}) {
        EXPECT_TRUE(action->IsOverride());
        EXPECT_FALSE(action->IsDefault());
        EXPECT_FALSE(action->Initialize(nullptr, 0, nullptr));
        EXPECT_TRUE(action->Initialize(nullptr, 0, Points({Point({1, 0, 0})})));
        EXPECT_NE(action->GetCameraDataPoint(0), nullptr);
    }
}

// A clone must be of the same class and carry what the constructor was given, but none of the data
// worked out later.
TEST(CameraCloneTest, ClonesKeepKindAndConstructorArguments) {
    DefaultCameraAction overriding(true);
    EXPECT_TRUE(overriding.Clone()->IsOverride());
    EXPECT_FALSE(DefaultCameraAction(false).Clone()->IsOverride());

    StillCameraAction still("door", "window");
    // The clone is kept in a variable because the cast below yields a plain pointer into it. A
    // temporary would be destroyed at the end of its statement and leave that pointer dangling.
    auto stillClone = still.Clone();
    auto* s = dynamic_cast<StillCameraAction*>(stillClone.get());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->LocationID(), "door");
    EXPECT_EQ(s->LookatID(), "window");

    MovingCameraAction moving("door", "window", CameraTypes::MoveForward);
    // The original gets points first; otherwise the null point of the clone would prove nothing.
    moving.Initialize(nullptr, 0, Points({Point({1, 0, 0}), Point({2, 0, 0})}));
    auto movingClone = moving.Clone();
    auto* m = dynamic_cast<MovingCameraAction*>(movingClone.get());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->CameraType(), CameraTypes::MoveForward);
    EXPECT_EQ(m->GetCameraDataPoint(0), nullptr);  // points are computed again

    SkipCameraAction skip;
    EXPECT_TRUE(skip.OverridesTime());
    EXPECT_EQ(skip.GetOverrideTimeMS(), 0);
    // Success here does not mean initialized: the call returns true, yet the flag stays false, so
    // a later pass initializes the action again.
    EXPECT_TRUE(skip.Initialize(nullptr, 0, Points({Point({1, 0, 0})})));
    EXPECT_FALSE(skip.IsInitialized());  // adopts fresh default data every pass
    EXPECT_NE(dynamic_cast<SkipCameraAction*>(skip.Clone().get()), nullptr);
}

// One row of the factory table: the stored camera that goes in, and the class, override flag and
// leftover keys that must come out.
struct FactoryCase {
    std::string name;
    std::string instructionType;
    engine::Json camera;  // null: no "camera" parameter
    // A pointer because type_info cannot be copied. The object it points to lives as long as the
    // program.
    const std::type_info* kind;
    bool isOverride;
    bool keepsLocations;  // "position" and "target" stay in the stored camera
};

class CameraActionFactoryTest : public ::testing::TestWithParam<FactoryCase> {};

// The id is taken as JSON so that rows can pass integers, fractions and 64-bit values unchanged.
// Both locations are filled in, which makes it visible whether the factory drops them.
engine::Json CameraOfType(engine::Json id) {
    return engine::Json{{"type", {{"id", id}}}, {"position", {{"id", "door"}}}, {"target", {{"id", "window"}}}};
}

// The factory may change the entry it is given, so the test reads the stored camera after the call
// and compares it with the untouched one in the row.
TEST_P(CameraActionFactoryTest, MakesTheActionOfTheTypeId) {
    const FactoryCase& c = GetParam();
    engine::Json entry = {{"type", c.instructionType}, {"parameters", engine::Json::object()}};
    // A null camera leaves the key out altogether, which is a different case from a camera without
    // a usable type.
    if (!c.camera.is_null()) entry["parameters"]["camera"] = c.camera;
    std::unique_ptr<CameraActionBase> action = CameraActionFactory::CreateCameraAction(c.instructionType, entry);
    ASSERT_NE(action, nullptr);
    // Compares the exact class. A dynamic_cast would also accept a class derived from the expected
    // one.
    EXPECT_EQ(typeid(*action), *c.kind);
    EXPECT_EQ(action->IsOverride(), c.isOverride);
    if (c.camera.is_object() && c.camera.contains("position")) {
        const engine::Json& stored = entry["parameters"]["camera"];
        EXPECT_EQ(stored.contains("position"), c.keepsLocations);
        EXPECT_EQ(stored.contains("target"), c.keepsLocations);
        // The stored type stays as it was, even when it was read differently: 9.7 makes a still
        // shot but remains 9.7 in the entry.
        EXPECT_EQ(stored["type"], c.camera["type"]);
    }
}

// Ids 0 to 10 choose the class, and 1 to 9 make overrides. Only the moving shots 4 to 7 and the
// still shot 9 use the locations, so the other known ids drop them, while an unknown id leaves the
// entry alone. The instruction type decides when there is no camera: a scene is skipped, a line
// gets the default. For the large ids, a plain cast of 0x100000009 to 32 bits would keep the low
// part, 9, and wrongly give a still shot.
std::vector<FactoryCase> FactoryCases() {
    const auto& def = typeid(DefaultCameraAction);
    const auto& moving = typeid(MovingCameraAction);
    return {
        {"Type0Default", "dialogue", CameraOfType(0), &def, false, false},
        {"Type1Establishing", "dialogue", CameraOfType(1), &def, true, false},
        {"Type2Dialogue", "dialogue", CameraOfType(2), &def, true, false},
        {"Type3Interaction", "action", CameraOfType(3), &def, true, false},
        {"Type4PanRight", "dialogue", CameraOfType(4), &moving, true, true},
        {"Type5PanLeft", "dialogue", CameraOfType(5), &moving, true, true},
        {"Type6Forward", "dialogue", CameraOfType(6), &moving, true, true},
        {"Type7Back", "dialogue", CameraOfType(7), &moving, true, true},
        {"Type8Wide", "dialogue", CameraOfType(8), &typeid(WideShotCameraAction), true, false},
        {"Type9Still", "dialogue", CameraOfType(9), &typeid(StillCameraAction), true, true},
        {"Type10Skip", "scene", CameraOfType(10), &typeid(SkipCameraAction), false, false},
        {"TypeAboveTableIsDefault", "dialogue", CameraOfType(11), &def, false, true},
        {"NegativeTypeIsDefault", "dialogue", CameraOfType(-1), &def, false, true},
        {"NoCameraOnSceneIsSkip", "scene", nullptr, &typeid(SkipCameraAction), false, false},
        {"NoCameraOnLineIsDefault", "dialogue", nullptr, &def, false, false},
        {"TypeNotAnObjectIsDefault", "dialogue", engine::Json{{"type", 4}}, &def, false, false},
        {"FractionalTypeIsTruncated", "dialogue", CameraOfType(9.7), &typeid(StillCameraAction), true, true},
        // Ids that fit no int are no type: never a conversion, never an alias of a real type.
        {"HugeTypeIsDefault", "dialogue", CameraOfType(1e300), &def, false, true},
        {"HugeNegativeTypeIsDefault", "dialogue", CameraOfType(-1e300), &def, false, true},
        {"TypeWrappingToNineIsDefault", "dialogue", CameraOfType(std::int64_t{0x100000009}), &def, false, true},
        {"HugeUnsignedTypeIsDefault", "dialogue", CameraOfType(std::uint64_t{18446744073709551615u}), &def, false, true},
    };
}

INSTANTIATE_TEST_SUITE_P(Types, CameraActionFactoryTest, ::testing::ValuesIn(FactoryCases()),
                         [](const ::testing::TestParamInfo<FactoryCase>& row) { return row.param.name; });

// Stands apart from the table because NaN is not equal to itself, so a row with it could not pass
// the comparison of the stored type.
TEST(CameraActionFactoryTest, NaNTypeIsDefault) {
    engine::Json entry = {{"type", "dialogue"}, {"parameters", {{"camera", CameraOfType(std::nan(""))}}}};
    auto action = CameraActionFactory::CreateCameraAction("dialogue", entry);
    EXPECT_EQ(typeid(*action), typeid(DefaultCameraAction));
    EXPECT_FALSE(action->IsOverride());
}

TEST(CameraActionFactoryTest, MovingAndStillShotsTakeTheirLocations) {
    engine::Json entry = {{"type", "dialogue"}, {"parameters", {{"camera", CameraOfType(7)}}}};
    auto action = CameraActionFactory::CreateCameraAction("dialogue", entry);
    auto* moving = dynamic_cast<MovingCameraAction*>(action.get());
    ASSERT_NE(moving, nullptr);
    EXPECT_EQ(moving->LocationID(), "door");
    EXPECT_EQ(moving->LookatID(), "window");
    EXPECT_EQ(moving->CameraType(), CameraTypes::MoveBack);

    // A still shot without locations is still made. Its ids are then empty strings, so a missing
    // "position" or "target" is no error.
    engine::Json bare = {{"type", "dialogue"}, {"parameters", {{"camera", {{"type", {{"id", 9}}}}}}}};
    auto still = CameraActionFactory::CreateCameraAction("dialogue", bare);
    ASSERT_NE(dynamic_cast<StillCameraAction*>(still.get()), nullptr);
    EXPECT_EQ(dynamic_cast<StillCameraAction*>(still.get())->LocationID(), "");
}

class Location : public ILocationContent {
public:
    // In the initializers the name in brackets is the parameter and the one outside is the member,
    // although both are spelled the same.
    Location(std::string id, std::string name, LocationDescription kind) : id(std::move(id)), name(std::move(name)), kind(kind) {}
    const std::string& ID() const override { return id; }
    const std::string& Name() const override { return name; }
    LocationDescription LocationBehaviour() const override { return kind; }
    std::string id, name;
    LocationDescription kind;
};

// Holds each kind used here, with two scene locations around the others, so that both the
// filtering and the kept order show in the lists.
CameraOptions::LocationList SceneLocations() {
    return {std::make_shared<Location>("sofa", "Sofa", LocationDescription::SceneLocation),
            std::make_shared<Location>("lamp", "Lamp", LocationDescription::PointOfInterest),
            std::make_shared<Location>("crowd", "Crowd", LocationDescription::Extra),
            std::make_shared<Location>("door", "Door", LocationDescription::SceneLocation)};
}

// A camera can stand only at scene locations, but it can also look at a point of interest. An
// extra is in neither list. The dumped texts are compared, so the order within the lists counts
// too.
TEST(CameraOptionsTest, SerializesTheChoicesForThePage) {
    CameraOptions options({CameraTypes::Default, CameraTypes::Still, CameraTypes::Skip}, SceneLocations(), 9, "sofa", "lamp");
    const engine::Json expected = engine::Json::parse(R"({
      "cameraTypes": [{"id": 0, "name": "default"}, {"id": 9, "name": "still"},
                      {"id": 10, "name": "skipping establishing shot"}],
      "locations": [{"id": "sofa", "name": "Sofa", "useLocations": true},
                    {"id": "door", "name": "Door", "useLocations": true}],
      "lookat": [{"id": "sofa", "name": "Sofa", "useLocations": true},
                 {"id": "lamp", "name": "Lamp", "useLocations": true},
                 {"id": "door", "name": "Door", "useLocations": true}],
      "selectedType": 9, "selectedLocation": "sofa", "selectedLookat": "lamp"})");
    EXPECT_EQ(options.SerializeToJObject().dump(), expected.dump());
}

// The flag is repeated on each location but depends on the selected type alone: true for 4 to 7
// and for 9. These are the same ids for which the factory keeps the locations.
TEST(CameraOptionsTest, OnlyMovingAndStillShotsUseLocations) {
    for (int type = 0; type <= 10; ++type) {
        CameraOptions options({}, SceneLocations(), type, "", "");
        const engine::Json json = options.SerializeToJObject();
        const bool uses = (type >= 4 && type <= 7) || type == 9;
        for (const auto& entry : json["locations"]) EXPECT_EQ(entry["useLocations"], uses) << type;
        for (const auto& entry : json["lookat"]) EXPECT_EQ(entry["useLocations"], uses) << type;
    }
}

// The position in this list is the type id, so the order must follow the ids. An id outside 0 to
// 10 gives an empty result and no placeholder name.
TEST(CameraOptionsTest, NiceNamesCoverTheTableOnly) {
    const std::vector<std::string> names = {"default", "establishing shot", "in dialogue mode", "in interaction mode",
                                            "moving right", "moving left", "moving forward", "moving backward",
                                            "wide shot", "still", "skipping establishing shot"};
    for (int type = 0; type <= 10; ++type) EXPECT_EQ(CameraOptions::GetNiceNameForType(type), names[type]);
    EXPECT_FALSE(CameraOptions::GetNiceNameForType(11).has_value());
    EXPECT_FALSE(CameraOptions::GetNiceNameForType(-1).has_value());
}

} // namespace
} // namespace qv::test
