/*
 * Checks that a handle to an object, component, transform, interface or texture gives the live
 * pointer while its target exists and null afterwards. The scene tests create targets in a Scene
 * of their own, wrap them in Ref, destroy them at once or deferred to EndFrame, and read the
 * handles again. Raw pointers kept beside the handles are compared only while their targets live.
 */
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/Texture.h"

#include <memory>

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
    // Built from the derived handle rather than the raw pointer, so it must follow the same target
    // and go null together with probeRef.
    engine::Ref<engine::Component> asBase(probeRef);
    EXPECT_EQ(childRef.Get(), child);
    EXPECT_EQ(asBase.Get(), probe);

    scene.Destroy(parent); // deferred: still there this frame
    EXPECT_TRUE(childRef);
    scene.EndFrame();
    // The call named only the parent; the child and its component must go with it, because the
    // child's transform hangs below the parent's.
    EXPECT_FALSE(parentRef);
    EXPECT_FALSE(childRef);
    EXPECT_FALSE(probeRef);
    EXPECT_FALSE(asBase);
    scene.EndFrame(); // memory goes; handles still read as null
    scene.EndFrame();
    EXPECT_EQ(probeRef.Get(), nullptr);
    // WasSet stays true after the target is gone, although Get gives null by now.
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
    // Sixteen new objects give the freed slot a good chance of being taken again; the old handle
    // must not resolve to its new occupant.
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
    // DestroyImmediate takes effect without an EndFrame, so the handle is read straight away.
    scene.DestroyImmediate(probe.Get());
    EXPECT_FALSE(probe);
    EXPECT_TRUE(object);
}

} // namespace

namespace {

struct Speaker {
    virtual ~Speaker() = default;
    virtual int Volume() const = 0;
};
// Speaker is the second base, so a Speaker pointer may hold another address than the Component
// pointer of the same object. The handle must give back the interface pointer.
struct Loudspeaker : engine::Component, Speaker {
    int Volume() const override { return 11; }
};
struct Unattached : Speaker {
    int Volume() const override { return 1; }
};

TEST(RefTest, ATransformReadsAsItsObject) {
    engine::Scene scene;
    engine::Object* o = scene.CreateObject("bone");
    engine::Ref<engine::Transform> bone(&o->GetTransform());
    EXPECT_EQ(bone.Get(), &o->GetTransform());
    scene.DestroyImmediate(o);
    EXPECT_EQ(bone.Get(), nullptr);
}

TEST(RefTest, AnInterfaceReadsAsTheComponentBehindIt) {
    engine::Scene scene;
    engine::Object* o = scene.CreateObject("o");
    Speaker* speaker = o->AddComponent<Loudspeaker>();
    engine::Ref<Speaker> ref(speaker);
    ASSERT_EQ(ref.Get(), speaker);
    EXPECT_EQ(ref->Volume(), 11);
    scene.Destroy(o);
    scene.EndFrame();
    EXPECT_EQ(ref.Get(), nullptr);

    Unattached loose; // not a component: nothing to follow
    EXPECT_EQ(engine::Ref<Speaker>(&loose).Get(), nullptr);
}

TEST(RefTest, ATextureReadsAsNullOnceDeleted) {
    auto texture = std::make_unique<engine::RenderTexture>(4, 4, 0);
    engine::Ref<engine::RenderTexture> ref(texture.get());
    engine::Ref<engine::Texture> base(ref);
    EXPECT_EQ(ref.Get(), texture.get());
    EXPECT_EQ(base.Get(), texture.get());
    // No scene is involved here: deleting the texture itself has to turn both handles null.
    texture.reset();
    EXPECT_EQ(ref.Get(), nullptr);
    EXPECT_EQ(base.Get(), nullptr);
}

} // namespace
