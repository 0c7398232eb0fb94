// The kit's scene-object, transform and material helpers: children by name, meshes, layers down a
// hierarchy, destroyed handles, asset dependencies, placing relative to a target, a widget's pivot
// and bounds, keywords switched by a float and the lighting switches of a skinned renderer.
#include "avatarclient/requests/DovinaAssetDependency.h"
#include "avatarclient/requests/DovinaRoutineRunner.h"
#include "avatarclient/helpers/MaterialExtensions.h"
#include "avatarclient/helpers/MeshExtensions.h"
#include "avatarclient/helpers/SceneObjectExtensions.h"
#include "avatarclient/helpers/TransformExtensions.h"
#include "avatarclient/tests/KitPump.h"
#include "engine/FrameStepper.h"
#include "engine/LayerMask.h"
#include "engine/Loop.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Quaternion.h"
#include "engine/Renderer.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "engine/Time.h"
#include "engine/Transform.h"
#include "engine/Widget.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace qv {
namespace {

using engine::Vector3;

// Gives each test its own scene with a frame stepper. The scene is declared first because the loop
// refers to it and the stepper to the loop.
class SceneObjectHelpers : public ::testing::Test {
protected:
    engine::Object* Child(engine::Object& parent, const std::string& name) {
        engine::Object* child = scene.CreateObject(name);
        child->GetTransform().SetParent(&parent.GetTransform(), false);
        return child;
    }
    // Keeps the order of the search result, so the tests can check the order of traversal as well
    // as the matches.
    static std::vector<std::string> Names(const std::vector<engine::Transform*>& found) {
        std::vector<std::string> names;
        for (auto* t : found) names.push_back(t->Name());
        return names;
    }
    engine::Scene scene;
    engine::Loop loop{scene};
    engine::FrameStepper stepper{loop};
};

// The single lookups return a reference and the plural ones a list, which decides how each reports
// that nothing was found.
TEST_F(SceneObjectHelpers, ChildrenAreFoundByNameIgnoringCaseAndInactiveOnesAreNot) {
    engine::Object* root = scene.CreateObject("Root");
    engine::Object* hips = Child(*root, "Hips");
    Child(*hips, "Spine_physics");
    Child(*hips, "hair_L");
    engine::Object* arm = Child(*root, "Arm_L");
    Child(*arm, "Hand_L");
    // Switching off the arm hides its whole branch from the search: Arm_L itself, though it ends
    // in "_l", and Hand_L below it, which was never switched off.
    arm->SetActive(false);
    Child(*root, "glasses_L");

    EXPECT_EQ(SceneObjectExtensions::GetComponentInChildren(*root, "hIPS").Name(), "Hips");
    EXPECT_EQ(SceneObjectExtensions::GetComponentInChildren(*root, "root").Name(), "Root") << "the start is searched";
    const struct {
        // The searches run while this table is built, before the loop compares them. Depth first
        // means that hair_L, a grandchild under Hips, comes before glasses_L, a direct child of
        // the root.
        const char* label;
        std::vector<std::string> found;
        std::vector<std::string> expected;
    } cases[] = {
        {"ends with, depth first", Names(SceneObjectExtensions::GetComponentInChildrensEndsWith(*root, "_l")), {"hair_L", "glasses_L"}},
        {"starts with", Names(SceneObjectExtensions::GetComponentInChildrensStartsWith(*root, "SPINE")), {"Spine_physics"}},
        {"nothing matches", Names(SceneObjectExtensions::GetComponentInChildrensStartsWith(*root, "tail")), {}},
        {"below an inactive object", Names(SceneObjectExtensions::GetComponentInChildrensStartsWith(*root, "hand")), {}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.found, c.expected) << c.label;
    EXPECT_EQ(SceneObjectExtensions::GetComponentInChildrenEndsWith(*root, "_PHYSICS").Name(), "Spine_physics");
    // A lookup for one object throws logic_error when there is no match, since it has no null to
    // return; the list versions give an empty list. Hand_L exists, but lies under the inactive
    // arm.
    EXPECT_THROW(SceneObjectExtensions::GetComponentInChildren(*root, "Hand_L"), std::logic_error);
    EXPECT_THROW(SceneObjectExtensions::GetComponentInChildrenEndsWith(*root, "_x"), std::logic_error);
}

// Reading and writing reach differently: GetMesh searches the children as well, SetMesh changes
// the object it is given.
TEST_F(SceneObjectHelpers, MeshesArePlainBeforeSkinnedAndSetOnTheObjectItself) {
    engine::Mesh plain("plain"), skinned("skinned"), other("other");
    engine::Object* root = scene.CreateObject("root");
    root->AddComponent<engine::SkinnedMeshRenderer>()->SetSharedMesh(&skinned);
    Child(*root, "filter")->AddComponent<engine::MeshFilter>()->SetSharedMesh(&plain);
    EXPECT_EQ(SceneObjectExtensions::GetMesh(*root), &plain) << "a plain mesh below wins over the object's skinned one";
    // The new mesh goes to the root's own skinned renderer and the child's filter keeps its mesh.
    // GetMesh therefore still returns the plain one, not the mesh just set.
    SceneObjectExtensions::SetMesh(*root, &other);
    EXPECT_EQ(root->GetComponent<engine::SkinnedMeshRenderer>()->SharedMesh(), &other);
    EXPECT_EQ(SceneObjectExtensions::GetMesh(*root), &plain);
    engine::Object* bare = scene.CreateObject("bare");
    EXPECT_EQ(SceneObjectExtensions::GetMesh(*bare), nullptr);
    // Setting a mesh on an object with no mesh component is accepted and must not throw.
    SceneObjectExtensions::SetMesh(*bare, &other);
}

TEST_F(SceneObjectHelpers, LayersChangeDownTheWholeTreeOrOnlyWhereTheyAreDefault) {
    const int named = 9;
    // Layer names are set through a static call and are not part of the scene, so the name is
    // taken away again at the end lest other tests find it.
    engine::LayerMask::SetLayerName(named, "Avatar Capture");
    // The root starts on layer 5 and its descendants on the default layer 0. With onlyDefault the
    // root keeps 5, yet the walk continues below it and both descendants become 7. An unknown name
    // resolves to layer 0, which moves the root from 5 to 0.
    const struct {
        const char* label;
        bool onlyDefault;
        const char* byName;
        int layer;
        int root, child, grandchild;
    } cases[] = {
        {"every object", false, nullptr, 7, 7, 7, 7},
        {"only those on the default layer, below the others too", true, nullptr, 7, 5, 7, 7},
        {"by name", false, "Avatar Capture", 0, named, named, named},
        {"by a name no layer has", false, "no such layer", 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        engine::Object* root = scene.CreateObject("root");
        root->SetLayer(5);
        engine::Object* child = Child(*root, "child");
        engine::Object* grandchild = Child(*child, "grandchild");
        grandchild->SetActive(false);
        // A name and a number go to different overloads. The null check has to come first because
        // a string_view must not be built from a null pointer.
        if (c.byName) SceneObjectExtensions::ChangeLayersRecursively(root->GetTransform(), std::string_view(c.byName), c.onlyDefault);
        else SceneObjectExtensions::ChangeLayersRecursively(root->GetTransform(), c.layer, c.onlyDefault);
        EXPECT_EQ(root->Layer(), c.root) << c.label;
        EXPECT_EQ(child->Layer(), c.child) << c.label;
        EXPECT_EQ(grandchild->Layer(), c.grandchild) << c.label << ": inactive objects are included";
    }
    engine::LayerMask::SetLayerName(named, "");
}

// Tells three states of a handle apart: pointing to a living object, pointing to one that has been
// destroyed, and never having pointed to anything. Only the second counts as destroyed.
TEST_F(SceneObjectHelpers, AHandleIsDestroyedOnlyWhenItsObjectWentAway) {
    engine::Object* object = scene.CreateObject("gone");
    const engine::Ref<engine::Object> live(scene.CreateObject("live"));
    // The handle must be taken while the object still exists; DestroyImmediate then removes the
    // object without waiting for a frame to end.
    const engine::Ref<engine::Object> gone(object);
    scene.DestroyImmediate(object);
    EXPECT_TRUE(SceneObjectExtensions::IsDestroyed(gone));
    EXPECT_FALSE(SceneObjectExtensions::IsDestroyed(live));
    EXPECT_FALSE(SceneObjectExtensions::IsDestroyed(engine::Ref<engine::Object>()));
}

// Follows dependencies from being attached to being removed, with and without a delay. Each is a
// component on the object that holds a counted reference to a request result.
TEST_F(SceneObjectHelpers, DependenciesReleaseTheirResultOnceWhenTheyGo) {
    engine::Object* object = scene.CreateObject("holder");
    // An empty result or a null texture adds no component and returns null, so a caller has to
    // check the pointer before using it.
    EXPECT_EQ(SceneObjectExtensions::AddAssetDependency(*object, DovinaAssetRequest::Result()), nullptr);
    EXPECT_EQ(SceneObjectExtensions::AddAssetDependency(*object, std::unique_ptr<engine::Texture>()), nullptr);
    EXPECT_TRUE(object->GetComponents<DovinaAssetDependency>().empty());

    int released = 0;
    auto result = std::make_shared<DovinaRequestResult>();
    // Functions in Destroy run when the result is released; counting the calls shows that this
    // happens exactly once.
    result->Destroy.push_back([&] { ++released; });
    auto* dependency = SceneObjectExtensions::AddAssetDependency(*object, result);
    ASSERT_NE(dependency, nullptr);
    EXPECT_EQ(dependency->Asset, result);
    // This overload takes over the texture and wraps it in a result of its own, on which the new
    // dependency holds the single reference.
    auto* made = SceneObjectExtensions::AddAssetDependency(*object, std::make_unique<engine::Texture2D>(2, 2));
    ASSERT_NE(made, nullptr);
    // The handle does not keep the texture alive. It turns false once the texture is destroyed,
    // which makes the release visible further down.
    const engine::Ref<engine::Texture> texture(made->Asset->GetTexture());
    ASSERT_TRUE(texture);
    EXPECT_EQ(made->Asset->referenceCount, 1);
    // A dependency on a child is the child's.
    engine::Object* child = Child(*object, "child");
    auto kept = std::make_shared<DovinaRequestResult>();
    SceneObjectExtensions::AddAssetDependency(*child, kept);

    // With a delay the call only schedules the removal: both components are still attached and
    // nothing has been released when it returns.
    SceneObjectExtensions::RemoveAllAssetDependency(*object, 0.2f);
    EXPECT_EQ(object->GetComponents<DovinaAssetDependency>().size(), 2u) << "not before the delay";
    EXPECT_EQ(released, 0);
    const double started = engine::Time::RealtimeSinceStartup();
    // Frames as the program runs them: the kit's routines, then the end of the frame.
    ASSERT_TRUE(test::PumpUntil([&] {
        // Each pass runs one engine frame, checks for the components, and only then lets PumpUntil
        // tick the kit's routines and sleep for a millisecond. Both are driven here because the
        // delay runs in the routines and the frame's end in the engine.
        stepper.Step();
        return object->GetComponents<DovinaAssetDependency>().empty();
    }));
    EXPECT_GE(engine::Time::RealtimeSinceStartup() - started, 0.2) << "the frames' own clock";
    // The test still holds its own shared pointer to the result, so the release follows from the
    // dependency's removal and not from the last pointer going away.
    EXPECT_EQ(released, 1);
    EXPECT_FALSE(texture) << "the texture went with its dependency";
    // Removal does not descend into children: the child's dependency and its reference count of 1
    // are untouched.
    EXPECT_EQ(child->GetComponents<DovinaAssetDependency>().size(), 1u);
    EXPECT_EQ(kept->referenceCount, 1);

    SceneObjectExtensions::AddAssetDependency(*object, std::make_unique<engine::Texture2D>(2, 2));
    // A delay of zero removes the component within the call, so no frame has to be pumped before
    // the check.
    SceneObjectExtensions::RemoveAllAssetDependency(*object, 0.0f);
    EXPECT_TRUE(object->GetComponents<DovinaAssetDependency>().empty()) << "at once without a delay";
}

void ExpectNear(const Vector3& a, const Vector3& b, const char* label) {
    EXPECT_NEAR(a.x, b.x, 1e-4f) << label;
    EXPECT_NEAR(a.y, b.y, 1e-4f) << label;
    EXPECT_NEAR(a.z, b.z, 1e-4f) << label;
}

TEST_F(SceneObjectHelpers, APoseRelativeToATargetIsReachedByPartsAndClamped) {
    engine::Object* target = scene.CreateObject("target");
    target->GetTransform().SetPosition({1, 2, 3});
    target->GetTransform().SetRotation(engine::Quaternion::Euler(0, 90, 0));
    // Two metres ahead of the target, turned by its own 90 degrees: x grows by 2.
    const Vector3 destination{3, 2, 3};
    // The target's rotation stands on the left, so the extra 180 degrees are applied in the
    // target's own frame. Together they make a turn of 270 degrees about y.
    const engine::Quaternion turned = engine::Quaternion::Euler(0, 90, 0) * engine::Quaternion::Euler(0, 180, 0);
    // The start is the origin, so half of the way to (3, 2, 3) is (1.5, 1, 1.5). A factor of 2 has
    // to end at the destination and not at (6, 4, 6).
    const struct {
        const char* label;
        float t;
        Vector3 position;
        bool turnedFully;
    } cases[] = {
        {"none of the way", 0.0f, {0, 0, 0}, false},
        {"half of the way", 0.5f, {1.5f, 1, 1.5f}, false},
        {"the whole way", 1.0f, destination, true},
        {"beyond is clamped", 2.0f, destination, true},
    };
    for (const auto& c : cases) {
        // A new object per case starts at the origin without rotation; reusing one would start
        // each blend where the last one ended.
        engine::Object* moved = scene.CreateObject("moved");
        TransformExtensions::TransformAroundLerp(moved->GetTransform(), &target->GetTransform(), {0, 0, 2}, {0, 0, 0}, {0, 180, 0}, c.t);
        ExpectNear(moved->GetTransform().Position(), c.position, c.label);
        // A quaternion and its negative describe the same rotation, so the absolute value of the
        // dot product is compared: 1 means equal whichever sign came out.
        const float dot = std::abs(engine::Quaternion::Dot(moved->GetTransform().Rotation(), turned));
        if (c.turnedFully) {
            EXPECT_NEAR(dot, 1.0f, 1e-4f) << c.label;
        }
        if (c.t == 0.0f) {
            EXPECT_NEAR(std::abs(engine::Quaternion::Dot(moved->GetTransform().Rotation(), engine::Quaternion::Identity())), 1.0f, 1e-5f);
        }
    }
    engine::Object* around = scene.CreateObject("around");
    TransformExtensions::TransformAround(around->GetTransform(), &target->GetTransform(), {0, 0, 2}, {0, 0, 0}, {0, 0, 0});
    ExpectNear(around->GetTransform().Position(), destination, "around");
    // A null target is allowed and leaves the object where the previous call put it, rather than
    // moving it to (5, 5, 5).
    TransformExtensions::TransformAround(around->GetTransform(), nullptr, {5, 5, 5}, {0, 0, 0}, {0, 0, 0});
    ExpectNear(around->GetTransform().Position(), destination, "no target: nothing moves");
}

TEST_F(SceneObjectHelpers, APivotMovesWithoutMovingTheRectangle) {
    engine::Object* object = scene.CreateObject("panel");
    auto* widget = object->AddComponent<engine::Widget>();
    widget->SetSize({100, 50});
    object->GetTransform().SetLocalPosition({10, 20, 0});
    // The position marks the pivot, which starts in the middle of the widget. The corner is
    // therefore 10 - 50 = -40 and 20 - 25 = -5.
    const engine::Rect before = TransformExtensions::GetBounds(*widget);
    EXPECT_FLOAT_EQ(before.x, -40);
    EXPECT_FLOAT_EQ(before.y, -5);
    EXPECT_FLOAT_EQ(before.width, 100);
    EXPECT_FLOAT_EQ(before.height, 50);
    // Moving the pivot from the middle to the corner shifts the position by -0.5 * 100 and -0.5 *
    // 50, from (10, 20) to (-40, -5). Without that shift the rectangle itself would jump.
    TransformExtensions::SetPivot(*widget, {0, 0});
    ExpectNear(object->GetTransform().LocalPosition(), {-40, -5, 0}, "moved by (-50, -25)");
    const engine::Rect after = TransformExtensions::GetBounds(*widget);
    EXPECT_FLOAT_EQ(after.x, before.x);
    EXPECT_FLOAT_EQ(after.y, before.y);
    EXPECT_FLOAT_EQ(after.width, before.width);
    EXPECT_FLOAT_EQ(after.height, before.height);
}

TEST(MaterialExtensions, AKeywordIsOnFromOneOfItsProperty) {
    // The threshold is exactly 1 with no rounding: 0.999 is off, 2 is on, and negative values are
    // off.
    const struct {
        float value;
        bool on;
    } cases[] = {{0.0f, false}, {0.5f, false}, {0.999f, false}, {1.0f, true}, {2.0f, true}, {-1.0f, false}};
    for (const auto& c : cases) {
        // The cast selects the constructor that takes a shader, since a bare nullptr could match
        // several pointer types.
        engine::Material material(static_cast<engine::Shader*>(nullptr));
        // The keyword is switched on beforehand, so the cases that expect it off show that
        // ApplyKeyword also disables a keyword and does not merely leave it unset.
        material.EnableKeyword("USE_LENS");
        material.SetFloat("_UseLens", c.value);
        MaterialExtensions::ApplyKeyword(material, "_UseLens", "USE_LENS");
        EXPECT_EQ(material.IsKeywordEnabled("USE_LENS"), c.on) << c.value;
    }
}

TEST(MeshExtensions, LightingPropertiesAreSwitchedOff) {
    engine::Scene scene;
    auto* skmr = scene.CreateObject("skinned")->AddComponent<engine::SkinnedMeshRenderer>();
    // One call must clear five separate settings: motion vectors, light probes, reflection probes,
    // and the casting and receiving of shadows.
    MeshExtensions::DisableLightingProperties(*skmr);
    EXPECT_FALSE(skmr->SkinnedMotionVectors());
    EXPECT_EQ(skmr->LightProbes(), engine::LightProbeUsage::Off);
    EXPECT_EQ(skmr->ReflectionProbes(), engine::ReflectionProbeUsage::Off);
    EXPECT_EQ(skmr->ShadowCasting(), engine::ShadowCastingMode::Off);
    EXPECT_FALSE(skmr->ReceiveShadows());
}

} // namespace
} // namespace qv
