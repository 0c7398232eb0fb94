// A scene tree written by the container writer, loaded into engine objects under each load-flag mask.
#include <gtest/gtest.h>

#include "contentfile/EngineRootNode.h"
#include "contentfile/ProtocolBufferSerializer.h"
#include "contentfile/QCFFileLoader.h"
#include "contentfile/tests/NodeTestTypes.h"
#include "contentfile/tests/QcfTestUtil.h"
#include "engine/Log.h"
#include "tools/qcf/QcfContentBuilder.h"

namespace qv {
namespace {

using test::FixtureScript;
using tools::QcfContentBuilder;
using engine::Vector3;

const auto kGrid18 = test::Hex("08 01 10 02 1A 0C 10 01 52 08 08 01 10 03 1A 02 08 00");

WeightTable Table(const char* bone, float w) {
    WeightTable t;
    t.BoneName0 = bone;
    t.Weight0 = w;
    return t;
}

struct Fixture {
    std::vector<std::uint8_t> bytes;
    std::uint32_t childObjectId = 0;
    std::uint32_t grandchildTransformId = 0;
};

// Stage (transform, script with every kind of field) > Child > Grandchild; a mesh with an object below it;
// a second top object. The pointer collection comes before the nodes it points at.
Fixture MakeFixture() {
    QcfContentBuilder b;
    const auto stage = b.AddObject(b.Root(), "Stage");
    b.AddTransform(stage, {1, 2, 3}, {0, 90, 0}, {2, 2, 2});
    const auto script = b.AddScript(stage, "FixtureScript");
    b.AddPrimitive(script, "title", std::string("Hello"));
    b.AddPrimitive(script, "count", std::int32_t{-7});
    b.AddPrimitive(script, "flags", std::uint32_t{0xFFFFFFF0u});
    b.AddPrimitive(script, "speed", 1.5f);
    b.AddPrimitive(script, "precise", 0.1);
    b.AddPrimitive(script, "enabled", true);
    b.AddPrimitive(script, "blob", tools::Bytes{1, 2, 3});
    const auto tint = b.AddClass(script, "TestTint", "qv", "tint");
    b.AddPrimitive(tint, "strength", 0.5f);
    b.AddPrimitive(tint, "label", std::string("warm"));
    const auto preset = b.AddClass(script, "TestPreset", "qv", "preset");
    b.AddPrimitive(preset, "level", std::int32_t{3});
    const auto names = b.AddCollection(script, "String", "core", "names", 3);
    b.AddPrimitive(names, "", std::string("a"), true);
    b.AddPrimitive(names, "", std::string("b"), true);
    const auto tints = b.AddCollection(script, "TestTint", "qv", "tints", 2);
    for (float s : {1.0f, 2.0f}) {
        const auto t = b.AddClass(tints, "TestTint", "qv", "", true);
        b.AddPrimitive(t, "strength", s);
    }
    // Ids are handed out in order: the targets get theirs below; reserve the pointer collection now.
    const auto pointers = b.AddPointerCollection(script, "Transform", "engine", "targets", 2, {});
    const auto gradient = b.AddGradient(script, "gradient");
    b.AddColorKeys(gradient, {{{1, 0, 0, 1}, 0.0f}, {{0, 0, 1, 1}, 1.0f}});
    b.AddAlphaKeys(gradient, {{0.25f, 0.0f}, {0.75f, 1.0f}});
    b.AddWeights(script, "weights", {Table("hip", 1.0f), Table("knee", 0.5f), Table("toe", 0.25f)});
    b.AddGridCluster(script, "grid", kGrid18);

    const auto child = b.AddObject(stage, "Child");
    b.AddTransform(child, {0, 1, 0}, {0, 0, 0});
    const auto grandchild = b.AddObject(child, "Grandchild");
    const auto grandchildTransform = b.AddTransform(grandchild, {0, 0, 5}, {90, 0, 0}, {1, 1, 1});
    const auto loader = b.AddNode(stage, QCFResourceType::ANIMATIONLOADER, "", tools::QcfResourceRecord{});
    b.AddObject(loader, "UnderMesh");
    b.AddObject(b.Root(), "Second");

    Fixture f;
    f.childObjectId = b.IdOf(child);
    f.grandchildTransformId = b.IdOf(grandchildTransform);
    b.AddTransformPointer(pointers, f.childObjectId);
    b.AddTransformPointer(pointers, f.grandchildTransformId);
    *b.RecordOf(pointers) = [&] {
        tools::QcfResourceRecord r = *b.RecordOf(pointers);
        const std::vector<std::uint32_t> ids{f.childObjectId, f.grandchildTransformId};
        r.metaData = ProtocolBufferSerializer::SerializeCollectionData("Transform", "targets", 2, &ids, "engine");
        return r;
    }();
    f.bytes = b.Build();
    return f;
}

struct MaskCase {
    const char* name;
    QCFResourceType flags;
    bool scripts;     // SCRIPT and the data kinds it needs
    bool transforms;  // TRANSFORM
    bool pointers;    // TRANSFORMPOINTER
    bool extras;      // GRADIENT, WEIGHTS, GRIDCLUSTER
};

const MaskCase kMasks[] = {
    {"ALL", QCFResourceType::ALL, true, true, true, true},
    {"READMETADATA", QCFResourceType::READMETADATA, true, false, false, false},
    {"READTEXTURES", QCFResourceType::READTEXTURES, false, true, false, false},
    {"ALL_BUT_TRANSFORM", QCFResourceType::ALL & ~QCFResourceType::TRANSFORM, true, false, true, true},
};

void PrintTo(const MaskCase& m, std::ostream* os) { *os << m.name; }

enum class Source { Path, PackedPath, Bytes };

class ContentTreeLoad : public ::testing::TestWithParam<std::tuple<MaskCase, Source>> {
protected:
    void SetUp() override { test::RegisterTestTypes(); }

    NodePtr LoadFixture(const Fixture& f, QCFResourceType flags, Source source) {
        if (source == Source::Bytes) {
            return QCFFileLoader::LoadBytes(std::make_shared<const std::vector<std::uint8_t>>(f.bytes), flags, false,
                                            true);
        }
        const auto path = test::TempFile("tree.qcf");
        test::WriteFile(path, f.bytes);
        return QCFFileLoader::LoadFile(path, flags, false, true, source == Source::PackedPath);
    }

    engine::Scene scene;
};

void ExpectNear(const Vector3& a, const Vector3& b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_P(ContentTreeLoad, EveryFieldOfTheTree) {
    const auto& [mask, source] = GetParam();
    const Fixture f = MakeFixture();
    engine::LogCapture log;
    NodePtr root = LoadFixture(f, mask.flags, source);
    ASSERT_TRUE(root);
    ASSERT_NE(dynamic_cast<EngineRootNode*>(root.get()), nullptr);

    engine::Object* stage = root->GetSceneObject();
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->Name(), "Stage");
    EXPECT_FALSE(stage->ActiveSelf()) << "loaded objects stay inactive";
    engine::Object* child = scene.Find("Child", true);
    engine::Object* grandchild = scene.Find("Grandchild", true);
    ASSERT_TRUE(child && grandchild);
    EXPECT_EQ(scene.Find("UnderMesh", true), nullptr) << "the subtree of a skipped node is left out";
    EXPECT_NE(scene.Find("Second", true), nullptr);

    if (mask.transforms) {
        EXPECT_EQ(child->GetTransform().Parent(), &stage->GetTransform());
        EXPECT_EQ(grandchild->GetTransform().Parent(), &child->GetTransform());
        EXPECT_EQ(stage->GetTransform().Parent(), nullptr);
        ExpectNear(stage->GetTransform().LocalPosition(), {1, 2, 3});
        ExpectNear(stage->GetTransform().LocalScale(), {2, 2, 2});
        ExpectNear(stage->GetTransform().LocalRotation() * Vector3::Forward(), Vector3::Right());
        ExpectNear(grandchild->GetTransform().LocalPosition(), {0, 0, 5});
        ExpectNear(grandchild->GetTransform().LocalRotation() * Vector3::Forward(), Vector3::Down());
        // Local values stay as stored; world values follow the parents.
        ExpectNear(grandchild->GetTransform().Position(), stage->GetTransform().TransformPoint({0, 1, 5}));
    } else {
        EXPECT_EQ(child->GetTransform().Parent(), nullptr);
        ExpectNear(stage->GetTransform().LocalPosition(), {0, 0, 0});
    }

    auto* script = stage->GetComponent<FixtureScript>();
    if (!mask.scripts) {
        EXPECT_EQ(script, nullptr);
        root->Destroy(true);
        return;
    }
    ASSERT_TRUE(script);
    EXPECT_EQ(script->title, "Hello");
    EXPECT_EQ(script->count, -7);
    EXPECT_EQ(script->flags, 0xFFFFFFF0u);
    EXPECT_FLOAT_EQ(script->speed, 1.5f);
    EXPECT_DOUBLE_EQ(script->precise, 0.1);
    EXPECT_TRUE(script->enabled);
    EXPECT_EQ(script->blob, (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FLOAT_EQ(script->tint.strength, 0.5f);
    EXPECT_EQ(script->tint.label, "warm");
    ASSERT_TRUE(script->preset);
    EXPECT_EQ(script->preset->level, 3);
    EXPECT_EQ(script->names, (std::vector<std::string>{"a", "b", ""})) << "the third slot stays empty";
    ASSERT_EQ(script->tints.size(), 2u);
    EXPECT_FLOAT_EQ(script->tints[0].strength, 1.0f);
    EXPECT_FLOAT_EQ(script->tints[1].strength, 2.0f);

    ASSERT_EQ(script->targets.size(), 2u);
    if (mask.pointers && mask.transforms) {
        EXPECT_EQ(script->targets[0], &child->GetTransform());
        EXPECT_EQ(script->targets[1], &grandchild->GetTransform());
    } else if (mask.pointers) {
        // Without transform nodes no node stands for a transform: the slots stay empty.
        EXPECT_EQ(script->targets, (std::vector<engine::Transform*>{nullptr, nullptr}));
    } else {
        EXPECT_EQ(script->targets, (std::vector<engine::Transform*>{nullptr, nullptr}));
    }

    if (mask.extras) {
        ASSERT_EQ(script->gradient.colorKeys.size(), 2u);
        EXPECT_EQ(script->gradient.colorKeys[0].color, engine::Color(1, 0, 0, 1));
        EXPECT_EQ(script->gradient.colorKeys[1].color, engine::Color(0, 0, 1, 1));
        EXPECT_FLOAT_EQ(script->gradient.colorKeys[1].time, 1.0f);
        ASSERT_EQ(script->gradient.alphaKeys.size(), 2u);
        EXPECT_FLOAT_EQ(script->gradient.alphaKeys[0].alpha, 0.25f);
        EXPECT_FLOAT_EQ(script->gradient.alphaKeys[1].alpha, 0.75f);
        EXPECT_EQ(script->weights, (std::vector<WeightTable>{Table("hip", 1.0f), Table("knee", 0.5f),
                                                              Table("toe", 0.25f)}));
        ASSERT_TRUE(script->grid);
        ASSERT_TRUE(script->grid->Gethead());
        EXPECT_EQ(script->grid->Gethead()->Y, 2);
        EXPECT_EQ((*(*script->grid->Gethead()->adjacentTiles)[0]->adjacentTiles)[0], script->grid->Gethead().get());
    } else {
        EXPECT_EQ(script->gradient, engine::Gradient{});
        EXPECT_TRUE(script->weights.empty());
        EXPECT_EQ(script->grid, nullptr);
    }
    EXPECT_FALSE(script->awoken) << "components on the inactive loaded objects do not awake";

    root->SetActive(true);
    EXPECT_TRUE(root->IsActive());
    EXPECT_TRUE(script->awoken);
    root->Destroy(true);
    EXPECT_EQ(scene.Find("Stage", true), nullptr);
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<MaskCase, Source>>& info) {
    static const char* kSources[] = {"Path", "Packed", "Bytes"};
    return std::string(std::get<0>(info.param).name) + "_" + kSources[int(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Masks, ContentTreeLoad,
                         ::testing::Combine(::testing::ValuesIn(kMasks),
                                            ::testing::Values(Source::Path, Source::PackedPath, Source::Bytes)),
                         CaseName);

TEST(ContentTreeInstantiate, CloneIsActiveWithFieldsAndReferencesInsideTheClone) {
    test::RegisterTestTypes();
    engine::Scene scene;
    const Fixture f = MakeFixture();
    NodePtr root = QCFFileLoader::LoadBytes(std::make_shared<const std::vector<std::uint8_t>>(f.bytes),
                                            QCFResourceType::ALL, false, true);
    ASSERT_TRUE(root);
    engine::Object* clone = root->InstantiateContent();
    ASSERT_TRUE(clone);
    EXPECT_NE(clone, root->GetSceneObject());
    EXPECT_TRUE(clone->ActiveInHierarchy());
    EXPECT_FALSE(root->GetSceneObject()->ActiveSelf()) << "the loaded tree stays inactive";
    auto* script = clone->GetComponent<FixtureScript>();
    ASSERT_TRUE(script);
    EXPECT_TRUE(script->awoken);
    EXPECT_EQ(script->title, "Hello");
    EXPECT_EQ(script->weights.size(), 3u);
    engine::Transform* cloneChild = clone->GetTransform().Find("Child");
    ASSERT_TRUE(cloneChild);
    EXPECT_TRUE(cloneChild->GetObject().ActiveInHierarchy());
    EXPECT_EQ(script->targets[0], cloneChild);
    EXPECT_EQ(script->targets[1], cloneChild->Find("Grandchild"));
    ExpectNear(cloneChild->Find("Grandchild")->LocalPosition(), {0, 0, 5});
    root->Destroy(true);
}

} // namespace
} // namespace qv
