// Live character instances over the baked character and avatar-platform actor interfaces.
#include "content/CCInstance.h"
#include "content/DovinaCCInstance.h"
#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Object.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// Checks CCInstance and DovinaCCInstance against fakes that count how often they are destroyed.
// Both instances have to point at the right scene object, switch it on and off, and pass
// destruction on to the character behind them once. The tests build a scene, a loop and a frame
// stepper, because destruction is checked after one more frame has run.
struct FakeBaked : IBakedCharacter {
    int destroyed = 0;
    void DestroyCharacter() override { ++destroyed; }
};

// host and avatar are plain pointers to objects owned by the scene. The heights differ from the
// 1.0 and 0.0 expected of a baked character, so a default cannot pass for the actor's own value.
struct FakeActor : IDovinaActor {
    engine::Object* host = nullptr;
    engine::Object* avatar = nullptr;
    int destroyed = 0;
    engine::Object* HostObject() const override { return host; }
    engine::Object* AvatarObject() const override { return avatar; }
    float HeightScalar() const override { return 1.25f; }
    float FootHeight() const override { return 0.05f; }
    void Destroy() override { ++destroyed; }
};

TEST(CharacterInstances, BakedCharacterShowsHidesAndGoesWithItsObject) {
    engine::Scene scene;
    engine::Loop loop(scene);
    engine::FrameStepper frames(loop);
    auto baked = std::make_shared<FakeBaked>();
    engine::Object* object = scene.CreateObject("character");
    CCInstance instance(baked, object, ResourceType::Actor);
    EXPECT_EQ(instance.Instance, object);
    instance.SetActive(false);
    EXPECT_FALSE(instance.IsActive());
    instance.SetActive(true);
    EXPECT_TRUE(instance.IsActive());
    EXPECT_FLOAT_EQ(instance.GetHeightValue(), 1.0f);
    EXPECT_FLOAT_EQ(instance.GetFeetHeight(), 0.0f);
    instance.Destroy();
    frames.Step(1);
    EXPECT_TRUE(object->IsDestroyed());
    EXPECT_EQ(baked->destroyed, 1);
    EXPECT_FALSE(instance.IsActive()) << "the weak handle lets go of the destroyed object";
    // No check follows: the call just has to return without touching the destroyed object.
    instance.SetActive(true);
}

TEST(CharacterInstances, AvatarPlatformCharacterReportsTheActorsHeights) {
    engine::Scene scene;
    engine::Loop loop(scene);
    engine::FrameStepper frames(loop);
    auto actor = std::make_shared<FakeActor>();
    actor->host = scene.CreateObject("host");
    // The avatar is a child of the host, so the check on Instance shows that the avatar was chosen
    // and not its parent.
    actor->avatar = scene.CreateObject("Dovina Context", &actor->host->GetTransform());
    DovinaCCInstance instance(actor, ResourceType::Actor);
    EXPECT_EQ(instance.Instance, actor->avatar);
    EXPECT_FLOAT_EQ(instance.GetHeightValue(), 1.25f);
    EXPECT_FLOAT_EQ(instance.GetFeetHeight(), 0.05f);
    instance.SetActive(false);
    EXPECT_FALSE(instance.IsActive());
    instance.Destroy();
    frames.Step(1);
    EXPECT_TRUE(actor->avatar->IsDestroyed());
    EXPECT_EQ(actor->destroyed, 1);
}

} // namespace
} // namespace qv
