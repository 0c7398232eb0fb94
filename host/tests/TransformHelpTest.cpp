/*
 * Checks searches through a transform hierarchy, deferred destruction of objects, array filling
 * and the release of unused archive objects. The search tests each build the same small tree and
 * compare the transforms or components found by address. Its names and markers are chosen so that
 * letter case, visiting order and nested matches change the answer, which means an edit to the
 * tree can break several tests at once. Where a helper refuses its input, a log capture opened
 * before the call counts the errors.
 */
#include "host/helpers/ExtensionMethods.h"
#include "host/helpers/MemHelp.h"
#include "host/helpers/TransformHelp.h"
#include "host/helpers/TransformUtils.h"

#include "engine/AssetArchive.h"
#include "engine/Log.h"
#include "engine/Scene.h"

#include <gtest/gtest.h>

using engine::Object;
using engine::Scene;
using engine::Transform;
using qv::TransformHelp;
using qv::TransformUtils;

namespace {

// Both types are empty because the searches care only about a component's type. Other is attached
// to nothing, so looking for it must fail.
struct Marker : engine::Component {};
struct Other : engine::Component {};

// root
//   Body
//     head        (Marker)
//       Head
//   Arm           (Marker)
//     hand        (Marker)
//   BaseHeadGeo
//     LeftEye_L
struct Tree {
    // Members are initialised in declaration order, so the scene has to come first and each parent
    // before its children. The order of siblings also fixes the expected visiting order.
    Scene scene;
    Object* root = scene.CreateObject("root");
    Object* body = scene.CreateObject("Body", &root->GetTransform());
    Object* head = scene.CreateObject("head", &body->GetTransform());
    Object* head2 = scene.CreateObject("Head", &head->GetTransform());
    Object* arm = scene.CreateObject("Arm", &root->GetTransform());
    Object* hand = scene.CreateObject("hand", &arm->GetTransform());
    Object* geo = scene.CreateObject("BaseHeadGeo", &root->GetTransform());
    Object* eye = scene.CreateObject("LeftEye_L", &geo->GetTransform());
    Tree() {
        head->AddComponent<Marker>();
        arm->AddComponent<Marker>();
        // hand lies below arm, which also has a Marker, so a search that stops at a carrier never
        // gets to it.
        hand->AddComponent<Marker>();
    }
    Transform* T(Object* o) { return &o->GetTransform(); }
};

} // namespace

TEST(TransformHelp, FindChildRecursiveIgnoresCaseAndTriesTheStartFirst) {
    Tree t;
    EXPECT_EQ(TransformHelp::FindChildRecursive(t.T(t.root), "HEAD"), t.T(t.head)); // pre-order: head before Head
    EXPECT_EQ(TransformHelp::FindChildRecursive(t.T(t.head), "head"), t.T(t.head));
    EXPECT_EQ(TransformHelp::FindChildRecursive(t.T(t.root), "hAnD"), t.T(t.hand));
    EXPECT_EQ(TransformHelp::FindChildRecursive(t.T(t.root), "nobody"), nullptr);
    EXPECT_EQ(TransformHelp::FindChildRecursive(t.T(t.arm), "Body"), nullptr); // only below the start
    engine::LogCapture cap;
    // A null start gives null and logs exactly one error; it does not crash.
    EXPECT_EQ(TransformHelp::FindChildRecursive(nullptr, "x"), nullptr);
    EXPECT_EQ(cap.Texts(engine::LogLevel::Error).size(), 1u);
}

TEST(TransformHelp, FindChildrenRecursiveKeepsFirstMatchesAndExistingEntries) {
    Tree t;
    std::vector<std::string> names = {"HEAD", "hand", "missing", "Root"};
    // "hand" is mapped to the wrong transform on purpose, so that an overwrite would show.
    std::unordered_map<std::string, Transform*> found = {{"hand", t.T(t.eye)}};
    TransformHelp::FindChildrenRecursive(t.T(t.root), names, found);
    // The three entries are the existing "hand" plus "HEAD" and "Root". Keys keep the spelling of
    // the request, not that of the object. The size is checked before the lookups because
    // operator[] would insert a key that is absent.
    EXPECT_EQ(found.size(), 3u);
    EXPECT_EQ(found["HEAD"], t.T(t.head));
    EXPECT_EQ(found["hand"], t.T(t.eye)); // already there
    EXPECT_EQ(found["Root"], t.T(t.root));
    EXPECT_FALSE(found.contains("missing"));
}

TEST(TransformHelp, FindComponentRecursiveStopsAtTheFirstCarrier) {
    Tree t;
    EXPECT_EQ(TransformHelp::FindComponentRecursive<Marker>(t.T(t.root)), t.head->GetComponent<Marker>());
    // In visiting order head is the first object with a Marker, and "head" does not contain "ha".
    // The search ends there with null, although hand would match.
    EXPECT_EQ(TransformHelp::FindComponentRecursive<Marker>(t.T(t.root), "ha"), nullptr); // head stops the search
    EXPECT_EQ(TransformHelp::FindComponentRecursive<Marker>(t.T(t.arm), "Ar"), t.arm->GetComponent<Marker>());
    // The start carries one but its name does not contain the wanted text: none, though the child would match.
    EXPECT_EQ(TransformHelp::FindComponentRecursive<Marker>(t.T(t.arm), "hand"), nullptr);
    EXPECT_EQ(TransformHelp::FindComponentRecursive<Marker>(t.T(t.arm), "arm"), nullptr); // case-sensitive
    EXPECT_EQ(TransformHelp::FindComponentRecursive<Other>(t.T(t.root)), nullptr);

    std::vector<Marker*> all;
    TransformHelp::FindComponentsRecursive(t.T(t.root), all);
    // A carrier closes only its own branch: the search goes on from head to arm, but not from arm
    // down to hand.
    EXPECT_EQ(all, (std::vector<Marker*>{t.head->GetComponent<Marker>(), t.arm->GetComponent<Marker>()}));
}

TEST(TransformHelp, FindMainParent) {
    Tree t;
    EXPECT_EQ(TransformHelp::FindMainParent(t.T(t.head2)), t.T(t.root));
    // An object without a parent is its own main parent.
    EXPECT_EQ(TransformHelp::FindMainParent(t.T(t.root)), t.T(t.root));
}

TEST(TransformUtils, ExactNameSearchesAndHierarchy) {
    Tree t;
    // The exact comparison passes over "head" and returns the object below it, where the
    // case-insensitive search above returns "head" itself.
    EXPECT_EQ(TransformUtils::GetChildRecursive("Head", *t.T(t.root)), t.T(t.head2));
    EXPECT_EQ(TransformUtils::GetChildRecursive("head", *t.T(t.head)), t.T(t.head)); // the start first
    EXPECT_EQ(TransformUtils::GetChildRecursive("HEAD", *t.T(t.root)), nullptr);

    std::vector<Transform*> meshes;
    // The function returns the very vector it was given, so the address is compared and not just
    // the contents.
    EXPECT_EQ(&TransformUtils::GetMeshTransformsRecursive(*t.T(t.root), meshes), &meshes);
    // No object in the tree is given a mesh component, and these two are gathered all the same,
    // while head and Head are not.
    EXPECT_EQ(meshes, (std::vector<Transform*>{t.T(t.geo), t.T(t.eye)}));

    std::vector<Transform*> all;
    TransformUtils::GetTransformHierarchy(*t.T(t.root), all);
    // The list includes the start and puts each parent ahead of its children, finishing one branch
    // before the next sibling begins.
    EXPECT_EQ(all, (std::vector<Transform*>{t.T(t.root), t.T(t.body), t.T(t.head), t.T(t.head2), t.T(t.arm),
                                            t.T(t.hand), t.T(t.geo), t.T(t.eye)}));
}

TEST(ExtensionMethods, DestroyGivesNullAndSkipsDestroyedObjects) {
    Scene scene;
    Object* o = scene.CreateObject("o");
    Object* ref = o;
    // Assigning the returned null clears the caller's reference in the same statement. o is left
    // alone and keeps the old address for the second call.
    ref = qv::ExtensionMethods::Destroy(ref);
    EXPECT_EQ(ref, nullptr);
    EXPECT_EQ(qv::ExtensionMethods::Destroy(o), nullptr); // a second destroy is harmless
    EXPECT_EQ(qv::ExtensionMethods::Destroy(nullptr), nullptr);
    // The lookup by name is made only after the frame has ended.
    scene.EndFrame();
    EXPECT_EQ(scene.Find("o"), nullptr);
}

TEST(MemHelp, ArrayFillWithValueAndPattern) {
    std::vector<int> a(7, 0);
    qv::MemHelp::ArrayFill(std::span<int>(a), 4);
    EXPECT_EQ(a, std::vector<int>(7, 4));

    // The last copy of the pattern is cut to fit: 7 elements with {1, 2} end on a lone 1. A
    // pattern as long as the array is refused just like a longer one, and a refused array keeps
    // its zeros.
    struct Case {
        size_t size;
        std::vector<int> pattern;
        std::vector<int> result;
    } cases[] = {
        {7, {1, 2}, {1, 2, 1, 2, 1, 2, 1}},
        {8, {1, 2}, {1, 2, 1, 2, 1, 2, 1, 2}},
        {5, {1, 2, 3}, {1, 2, 3, 1, 2}},
        {4, {9}, {9, 9, 9, 9}},
        {3, {1, 2, 3}, {0, 0, 0}},       // not shorter than the array: refused
        {2, {1, 2, 3}, {0, 0}},
        {3, {}, {0, 0, 0}},              // empty: refused rather than looping forever
    };
    for (auto& c : cases) {
        std::vector<int> array(c.size, 0);
        engine::LogCapture cap;
        // The span of const int selects the overload that repeats a pattern; the call at the top
        // passes a plain int and selects the one that fills with a value.
        qv::MemHelp::ArrayFill(std::span<int>(array), std::span<const int>(c.pattern));
        EXPECT_EQ(array, c.result) << c.size;
        bool refused = c.pattern.size() >= c.size || c.pattern.empty();
        EXPECT_EQ(cap.Texts(engine::LogLevel::Error).size(), refused ? 1u : 0u) << c.size;
        // An empty pattern must log one error too, but its wording is not checked, since this
        // message speaks only of a pattern that is too long.
        if (refused && c.pattern.size() >= c.size) {
            EXPECT_TRUE(cap.Contains("[MemHelp] fillValue array length must be smaller than length of arrayToFill"));
        }
    }
}

TEST(MemHelp, CollectAndUnloadReleasesUnreferencedArchiveObjects) {
    // An empty archive: signature, version 2, no flags, the maker and revision texts, its size
    // (45, big-endian), no assets, an empty table.
    const std::vector<std::uint8_t> empty = {'Q', 'V', 'A', 's', 's', 'e', 't', 0, 2, 0, 0, 0, 'q', 'u', 'o', 'r', 'v', 'a', 'n', 'e', 0,
                                             '2', '.', '0', 0, 0, 0, 0, 0, 0, 0, 0, 45, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    auto archive = engine::AssetArchive::LoadFromMemory(empty, "memhelp");
    int unloaded = 0;
    // This second shared_ptr keeps the object in use outside the archive. The "unused" object has
    // no owner but the archive, so it is the one to be released.
    auto held = std::make_shared<int>(1);
    archive->RegisterObject("held", held);
    archive->RegisterObject("unused", std::make_shared<int>(2), [&] { ++unloaded; });
    qv::MemHelp::CollectAndUnloadResources();
    // The unload callback must run exactly once, and only for the object that was released.
    EXPECT_EQ(unloaded, 1);
    EXPECT_EQ(archive->LoadedObjectCount(), 1u);
    EXPECT_EQ(archive->GetLoadedObject<int>("held"), held);
    archive->Unload(true);
}
