#include "engine/Ref.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

namespace {

struct Probe : engine::Component {};

TEST(RefTest, ReadsAsNullOnceTheTargetIsDestroyed) {
    engine::Scene scene;
    engine::Object* parent = scene.CreateObject("parent");
    engine::Object* child = scene.CreateObject("child", &parent->GetTransform());
    Probe* probe = child->AddComponent<Probe>();
    engine::Ref<engine::Object> parentRef(parent), childRef(child);
    engine::Ref<Probe> probeRef(probe);
    engine::Ref<engine::Component> asBase(probeRef);
    EXPECT_EQ(childRef.Get(), child);
    EXPECT_EQ(asBase.Get(), probe);

    scene.Destroy(parent); // deferred: still there this frame
    EXPECT_TRUE(childRef);
    scene.EndFrame();
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probeRef);
    EXPECT_FALSE(asBase);
    scene.EndFrame(); // memory goes; handles still read as null
    scene.EndFrame();
    EXPECT_EQ(probeRef.Get(), nullptr);
    EXPECT_TRUE(probeRef.WasSet());
}

TEST(RefTest, ASlotReusedByANewObjectDoesNotReviveAnOldHandle) {
    engine::Scene scene;
    engine::Object* first = scene.CreateObject("first");
    engine::Ref<engine::Object> old(first);
    scene.DestroyImmediate(first);
    scene.EndFrame();
    scene.EndFrame();
    std::vector<engine::Ref<engine::Object>> fresh;
    for (int i = 0; i < 16; ++i) fresh.emplace_back(scene.CreateObject("n"));
    EXPECT_EQ(old.Get(), nullptr);
    for (auto& r : fresh) EXPECT_NE(r.Get(), nullptr);
    EXPECT_EQ(engine::Ref<engine::Object>().Get(), nullptr);
}

TEST(RefTest, DestroyingOnlyAComponentLeavesItsObject) {
    engine::Scene scene;
    engine::Object* o = scene.CreateObject("o");
    engine::Ref<Probe> probe(o->AddComponent<Probe>());
    engine::Ref<engine::Object> object(o);
    scene.DestroyImmediate(probe.Get());
    EXPECT_FALSE(probe);
    EXPECT_TRUE(object);
}

} // namespace
