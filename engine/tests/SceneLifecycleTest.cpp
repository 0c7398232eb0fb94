/*
 * Checks when components receive Awake, OnEnable, Start, Update, LateUpdate, OnDisable and
 * OnDestroy, and how a scene finds objects and components. The callback scenarios sit in one table
 * run by a parameterized test: each gets a fresh World, drives its scene and stepper, and hands
 * expected lines to a check that drains the shared journal. Draining means a check covers just
 * what happened since the previous one, so an empty list asserts silence. The plain tests after
 * the table build a Scene directly and cover search order, refusal on destroyed objects and
 * teardown.
 */
#include "Recorder.h"

#include "engine/FrameStepper.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "engine/Time.h"

#include <gtest/gtest.h>

using namespace engine;
using namespace enginetest;

namespace {

// Construction follows declaration order, so the loop needs the scene before it and the stepper
// needs the loop. Destruction runs in reverse, which leaves the journal alive until last.
struct World {
    Journal journal; // first: the scene's teardown still writes to it
    Scene scene;
    Loop loop{scene};
    FrameStepper stepper{loop};
    World() { Time::SetFixedDeltaTime(100.f); } // no fixed steps in these tests
};

// A scenario receives the world and a check callback, and passes its expected lines to that
// callback as often as it needs.
struct LifecycleCase {
    const char* name;
    // Runs the scenario; returns the journal lines it expects, checked after each call to check().
    std::function<void(World&, const std::function<void(const Lines&)>& check)> run;
};

class Lifecycle : public ::testing::TestWithParam<LifecycleCase> {};

TEST_P(Lifecycle, DeliversCallbacksInOrder) {
    World w;
    // Zero-based and printed on a mismatch, so "at check 2" points to the third check() of the
    // scenario. EXPECT lets the remaining checks run, so one wrong step can make later ones fail
    // too.
    int step = 0;
    GetParam().run(w, [&](const Lines& expected) {
        EXPECT_EQ(w.journal.Take(), expected) << "at check " << step;
        ++step;
    });
}

// The array has to be defined above INSTANTIATE_TEST_SUITE_P, because ValuesIn reads it during
// static initialization, which runs in order within a file.
const LifecycleCase kCases[] = {
    {"AddToActiveObject",
     [](World& w, auto check) {
         Object* o = w.scene.CreateObject("o");
         o->AddComponent<Recorder>(w.journal, "a");
         // Both lines are there before any step, so Awake and OnEnable run inside AddComponent,
         // while Start waits for the next frame and comes ahead of the first Update.
         check({"a:Awake", "a:OnEnable"});
         w.stepper.Step();
         check({"a:Start", "a:Update", "a:LateUpdate"});
         w.stepper.Step();
         check({"a:Update", "a:LateUpdate"});
     }},
    {"AddWhileInactiveAwakesOnActivation",
     [](World& w, auto check) {
         Object* o = w.scene.CreateObject("o");
         o->SetActive(false);
         auto* r = o->AddComponent<Recorder>(w.journal, "a");
         EXPECT_FALSE(r->IsActiveAndEnabled());
         w.stepper.Step();
         check({});
         o->SetActive(true);
         // Awake was held back by the inactive object and now runs inside SetActive(true), not at
         // the next step.
         check({"a:Awake", "a:OnEnable"});
         w.stepper.Step();
         check({"a:Start", "a:Update", "a:LateUpdate"});
     }},
    {"AddUnderInactiveParent",
     [](World& w, auto check) {
         Object* parent = w.scene.CreateObject("p");
         parent->SetActive(false);
         Object* child = w.scene.CreateObject("c", &parent->GetTransform());
         // ActiveSelf is the object's own flag and stays true; ActiveInHierarchy also takes the
         // ancestors into account, and it is what holds Awake back here.
         EXPECT_TRUE(child->ActiveSelf());
         EXPECT_FALSE(child->ActiveInHierarchy());
         child->AddComponent<Recorder>(w.journal, "c");
         check({});
         parent->SetActive(true);
         check({"c:Awake", "c:OnEnable"});
     }},
    {"DeactivateAndReactivate",
     [](World& w, auto check) {
         Object* o = w.scene.CreateObject("o");
         o->AddComponent<Recorder>(w.journal, "a");
         w.stepper.Step();
         // Discards the lines of the setup so that the next check sees only the effect of the
         // deactivation.
         w.journal.Take();
         o->SetActive(false);
         check({"a:OnDisable"});
         w.stepper.Step();
         check({});
         o->SetActive(true);
         check({"a:OnEnable"});
         w.stepper.Step();
         // Awake and Start happen once per component: reactivating brings OnEnable and then plain
         // updates.
         check({"a:Update", "a:LateUpdate"});
     }},
    {"DeactivatingParentDisablesSubtree",
     [](World& w, auto check) {
         Object* p = w.scene.CreateObject("p");
         Object* c = w.scene.CreateObject("c", &p->GetTransform());
         Object* g = w.scene.CreateObject("g", &c->GetTransform());
         p->AddComponent<Recorder>(w.journal, "p");
         g->AddComponent<Recorder>(w.journal, "g");
         w.journal.Take();
         c->SetActive(false);
         // c has no recorder of its own; the line comes from its child g, which shows the change
         // reaching down the tree.
         check({"g:OnDisable"});
         p->SetActive(false);
         // g was already disabled through c, so switching off p must not give it a second
         // OnDisable.
         check({"p:OnDisable"});
         c->SetActive(true); // still under an inactive parent
         check({});
         p->SetActive(true);
         // c's own flag was set back to true while p was off, so g returns together with p, parent
         // before descendant.
         check({"p:OnEnable", "g:OnEnable"});
     }},
    {"DisabledComponentStartsWhenEnabled",
     [](World& w, auto check) {
         Object* o = w.scene.CreateObject("o");
         auto* r = o->AddComponent<Recorder>(w.journal, "a");
         r->SetEnabled(false);
         // The component was enabled on arrival, so disabling it at once still produces the full
         // Awake, OnEnable, OnDisable sequence. Start is still owed and is delivered in the first
         // frame that finds it enabled.
         check({"a:Awake", "a:OnEnable", "a:OnDisable"});
         w.stepper.Step();
         check({});
         r->SetEnabled(true);
         check({"a:OnEnable"});
         w.stepper.Step();
         check({"a:Start", "a:Update", "a:LateUpdate"});
     }},
    {"DestroyIsDeferredToEndOfFrame",
     [](World& w, auto check) {
         Object* o = w.scene.CreateObject("o");
         auto* r = o->AddComponent<Recorder>(w.journal, "a");
         w.stepper.Step();
         w.journal.Take();
         r->onUpdate = [&w](Recorder& self) { w.scene.Destroy(&self.GetObject()); };
         w.stepper.Step();
         // The object asks for its own destruction in the middle of Update, yet its LateUpdate
         // still runs; OnDisable and OnDestroy follow once the frame's callbacks are done.
         check({"a:Update", "a:LateUpdate", "a:OnDisable", "a:OnDestroy"});
         // Both pointers are read after destruction, so the scene has to keep the destroyed
         // objects' memory readable at least this long.
         EXPECT_TRUE(o->IsDestroyed());
         EXPECT_TRUE(r->IsDestroyed());
         EXPECT_EQ(w.scene.Find("o"), nullptr);
         w.stepper.Step(2);
         check({});
     }},
    {"DestroyImmediate",
     [](World& w, auto check) {
         Object* o = w.scene.CreateObject("o");
         auto* r = o->AddComponent<Recorder>(w.journal, "a");
         w.stepper.Step();
         w.journal.Take();
         w.scene.DestroyImmediate(o);
         // No step in between: the callbacks run before DestroyImmediate returns.
         check({"a:OnDisable", "a:OnDestroy"});
         EXPECT_TRUE(o->IsDestroyed());
         EXPECT_TRUE(r->IsDestroyed());
         EXPECT_EQ(w.scene.ObjectCount(), 0u);
         w.scene.DestroyImmediate(o); // twice is harmless
         w.scene.Destroy(o);
         w.stepper.Step(2);
         check({});
     }},
    {"DestroyParentDestroysChildren",
     [](World& w, auto check) {
         Object* p = w.scene.CreateObject("p");
         Object* c = w.scene.CreateObject("c", &p->GetTransform());
         Object* g = w.scene.CreateObject("g", &c->GetTransform());
         p->AddComponent<Recorder>(w.journal, "p");
         c->AddComponent<Recorder>(w.journal, "c");
         g->AddComponent<Recorder>(w.journal, "g");
         w.journal.Take();
         w.scene.DestroyImmediate(p);
         // The whole subtree is disabled before the first OnDestroy, and both passes go from
         // parent to child. A component's OnDestroy can therefore count on its relatives being
         // disabled already.
         check({"p:OnDisable", "c:OnDisable", "g:OnDisable", "p:OnDestroy", "c:OnDestroy", "g:OnDestroy"});
         EXPECT_TRUE(c->IsDestroyed());
         EXPECT_TRUE(g->IsDestroyed());
         EXPECT_EQ(w.scene.Find("g", true), nullptr);
         EXPECT_EQ(w.scene.ObjectCount(), 0u);
     }},
    {"DestroyChildDeferredKeepsParent",
     [](World& w, auto check) {
         Object* p = w.scene.CreateObject("p");
         Object* c = w.scene.CreateObject("c", &p->GetTransform());
         c->AddComponent<Recorder>(w.journal, "c");
         w.journal.Take();
         w.scene.Destroy(c);
         EXPECT_FALSE(c->IsDestroyed());
         w.stepper.Step();
         // c had not been through a frame when it was marked, so it still gets its Start and one
         // full round of updates before it goes.
         check({"c:Start", "c:Update", "c:LateUpdate", "c:OnDisable", "c:OnDestroy"});
         EXPECT_EQ(p->GetTransform().ChildCount(), 0u);
         EXPECT_FALSE(p->IsDestroyed());
     }},
    {"NeverAwokenComponentGetsNoOnDestroy",
     [](World& w, auto check) {
         Object* o = w.scene.CreateObject("o");
         o->SetActive(false);
         o->AddComponent<Recorder>(w.journal, "a");
         w.scene.DestroyImmediate(o);
         // OnDestroy is paired with Awake: a component that did not wake is removed silently.
         check({});
     }},
    {"DestroyComponentOnly",
     [](World& w, auto check) {
         Object* o = w.scene.CreateObject("o");
         auto* a = o->AddComponent<Recorder>(w.journal, "a");
         o->AddComponent<Recorder>(w.journal, "b");
         w.stepper.Step();
         w.journal.Take();
         w.scene.Destroy(a);
         w.stepper.Step();
         // Callbacks go phase by phase across components, both Updates before both LateUpdates,
         // and a keeps its place until the frame ends.
         check({"a:Update", "b:Update", "a:LateUpdate", "b:LateUpdate", "a:OnDisable", "a:OnDestroy"});
         EXPECT_EQ(o->ComponentCount(), 1u);
         EXPECT_EQ(o->GetComponent<Recorder>()->Tag(), "b");
         w.stepper.Step();
         check({"b:Update", "b:LateUpdate"});
     }},
    {"ComponentAddedDuringUpdateStartsNextFrame",
     [](World& w, auto check) {
         Object* o = w.scene.CreateObject("o");
         auto* a = o->AddComponent<Recorder>(w.journal, "a");
         w.journal.Take();
         a->onUpdate = [&w](Recorder& self) {
             self.onUpdate = nullptr;
             self.GetObject().AddComponent<Recorder>(w.journal, "b");
             w.scene.CreateObject("late")->AddComponent<Recorder>(w.journal, "c");
         };
         w.stepper.Step();
         // b and c wake inside the running Update, but get neither Update nor LateUpdate in this
         // frame because their Start has not run.
         check({"a:Start", "a:Update", "b:Awake", "b:OnEnable", "c:Awake", "c:OnEnable", "a:LateUpdate"});
         w.stepper.Step();
         // In the next frame both pending Starts come before the first Update, even that of the
         // older component a.
         check({"b:Start", "c:Start", "a:Update", "b:Update", "c:Update", "a:LateUpdate", "b:LateUpdate",
                "c:LateUpdate"});
     }},
    {"ComponentDestroyedImmediatelyDuringUpdateIsSkipped",
     [](World& w, auto check) {
         Object* o = w.scene.CreateObject("o");
         auto* a = o->AddComponent<Recorder>(w.journal, "a");
         auto* b = o->AddComponent<Recorder>(w.journal, "b");
         w.stepper.Step();
         w.journal.Take();
         a->onUpdate = [&w, b](Recorder&) { w.scene.DestroyImmediate(b); };
         w.stepper.Step();
         // b was due right after a in the same Update pass. The pass has to notice the removal and
         // call neither Update nor LateUpdate on it.
         check({"a:Update", "b:OnDisable", "b:OnDestroy", "a:LateUpdate"});
     }},
    {"ReparentingUnderInactiveParentDisables",
     [](World& w, auto check) {
         Object* off = w.scene.CreateObject("off");
         off->SetActive(false);
         Object* o = w.scene.CreateObject("o");
         o->AddComponent<Recorder>(w.journal, "a");
         w.journal.Take();
         o->GetTransform().SetParent(&off->GetTransform());
         // Nobody called SetActive on o; moving it under an inactive parent is enough to disable
         // its components, and moving it back to the root enables them.
         check({"a:OnDisable"});
         o->GetTransform().SetParent(nullptr);
         check({"a:OnEnable"});
     }},
};

// The generator turns the case name into the test name, so names must be unique and use only
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Scene, Lifecycle, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

TEST(Scene, FindByNameDepthFirstOverRootsInOrder) {
    Scene scene;
    Object* a = scene.CreateObject("A");
    Object* a1 = scene.CreateObject("Target", &a->GetTransform());
    Object* deep = scene.CreateObject("Deep", &a1->GetTransform());
    scene.CreateObject("Target"); // a later root with the same name
    Object* hidden = scene.CreateObject("Hidden", &a->GetTransform());
    hidden->SetActive(false);

    // The walk visits A, its child Target, Deep, Hidden and only then the second root, so the
    // nested Target wins over the root of that name.
    EXPECT_EQ(scene.Find("Target"), a1);
    EXPECT_EQ(scene.Find("Deep"), deep);
    EXPECT_EQ(scene.Find("deep"), nullptr);
    EXPECT_EQ(scene.FindIgnoreCase("dEEp"), deep);
    EXPECT_EQ(scene.FindIgnoreCase("targeT"), a1);
    // Inactive objects are skipped unless the second argument is true.
    EXPECT_EQ(scene.Find("Hidden"), nullptr);
    EXPECT_EQ(scene.Find("Hidden", true), hidden);
    EXPECT_EQ(scene.Find("Nobody"), nullptr);
}

class Marker : public Component {
public:
    explicit Marker(int id) : id(id) {}
    int id;
};
// Lets the test show that a search for Marker also returns derived types, while a search for
// SpecialMarker passes over plain ones.
class SpecialMarker : public Marker {
public:
    using Marker::Marker;
};

TEST(Scene, FindByComponentTypeDepthFirst) {
    Scene scene;
    Object* root1 = scene.CreateObject("r1");
    Object* child = scene.CreateObject("c", &root1->GetTransform());
    Object* root2 = scene.CreateObject("r2");
    Object* off = scene.CreateObject("off", &root1->GetTransform());
    off->SetActive(false);
    child->AddComponent<Marker>(1);
    root2->AddComponent<SpecialMarker>(2);
    off->AddComponent<Marker>(3);
    // Added last but expected first: results follow the position in the tree, not the order in
    // which components were added.
    root1->AddComponent<Marker>(0);

    ASSERT_NE(scene.FindObjectOfType<Marker>(), nullptr);
    EXPECT_EQ(scene.FindObjectOfType<Marker>()->id, 0);
    EXPECT_EQ(scene.FindObjectOfType<SpecialMarker>()->id, 2);
    std::vector<int> ids;
    for (Marker* m : scene.FindObjectsOfType<Marker>()) ids.push_back(m->id);
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2}));
    ids.clear();
    for (Marker* m : scene.FindObjectsOfType<Marker>(true)) ids.push_back(m->id);
    // Including inactive objects puts 3 before 2, because off is a child of r1 and the whole r1
    // subtree is walked before r2.
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 3, 2}));
    EXPECT_EQ(root1->GetComponentInChildren<Marker>()->id, 0);
    // The upward search begins at the object itself, so child yields its own marker 1 rather than
    // the 0 of its parent.
    EXPECT_EQ(child->GetComponentInParent<Marker>()->id, 1);
    EXPECT_EQ(off->GetComponentInChildren<Marker>(), nullptr);
    EXPECT_EQ(off->GetComponentInChildren<Marker>(true)->id, 3);
    // Markers 0 and 1 count; 3 sits on the inactive child and is left out.
    EXPECT_EQ(root1->GetComponentsInChildren<Marker>().size(), 2u);
}

TEST(Scene, AddComponentOnDestroyedObjectIsRefused) {
    Scene scene;
    Object* o = scene.CreateObject("o");
    scene.DestroyImmediate(o);
    EXPECT_EQ(o->AddComponent<Marker>(1), nullptr);
}

TEST(Scene, SceneTeardownDestroysEverything) {
    // Declared outside the block because the recorder writes to it while the scene is being
    // destroyed.
    Journal journal;
    {
        Scene scene;
        Object* p = scene.CreateObject("p");
        scene.CreateObject("c", &p->GetTransform())->AddComponent<Recorder>(journal, "c");
        EXPECT_EQ(Scene::Current(), &scene);
        journal.Take();
    }
    EXPECT_EQ(journal.Take(), (Lines{"c:OnDisable", "c:OnDestroy"}));
    EXPECT_EQ(Scene::Current(), nullptr);
}

} // namespace
