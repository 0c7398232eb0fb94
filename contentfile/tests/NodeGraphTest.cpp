// The node factory, tree searches, activation, contexts and the data node kinds' edge cases.
#include <gtest/gtest.h>

#include <fstream>

#include "contentfile/EngineObjectNode.h"
#include "contentfile/FieldDeserializer.h"
#include "contentfile/TypeRegistry.h"
#include "contentfile/EngineRootNode.h"
#include "contentfile/EngineScriptNode.h"
#include "contentfile/EngineTransformNode.h"
#include "contentfile/NodeFactory.h"
#include "contentfile/QCFFileFormat.h"
#include "contentfile/QCFFileLoader.h"
#include "contentfile/QuorvaneAOTSerializer.h"
#include "contentfile/tests/NodeTestTypes.h"
#include "contentfile/tests/QcfTestUtil.h"
#include "engine/Log.h"
#include "tools/qcf/QcfContentBuilder.h"

namespace qv {
namespace {

using test::FixtureScript;
using tools::QcfContentBuilder;
using tools::QcfResourceRecord;

// Moves the buffer in, so a freshly built file is not copied. Callers that also need the data
// blocks pass the same shared buffer to the format and to the node tree.
std::shared_ptr<const tools::Bytes> Shared(tools::Bytes b) { return std::make_shared<const tools::Bytes>(std::move(b)); }

// An empty typeName is left unset in the metadata rather than written as an empty string. The
// streamed flag is not touched.
QcfResourceRecord FieldRecord(std::int32_t type, const std::string& fieldName, tools::Bytes data,
                              std::int32_t assembly = 3, const std::string& typeName = "") {
    SerializedFieldData d;
    d.type = type;
    if (!typeName.empty()) d.typeName = typeName;
    d.assemblyType = assembly;
    d.fieldName = fieldName;
    QcfResourceRecord r;
    r.metaData = QuorvaneAOTSerializer::Serialize(d);
    r.resourceData = std::move(data);
    return r;
}

// Holds what a loaded script needs to stay usable: the scene and the node trees. Types are
// registered before each test, because scripts and classes are looked up by name during the load.
class NodeGraph : public ::testing::Test {
protected:
    void SetUp() override { test::RegisterTestTypes(); }

    // A stage object with one FixtureScript; `fill` adds nodes below the script.
    FixtureScript* LoadScript(const std::function<void(QcfContentBuilder&, QcfContentBuilder::Handle)>& fill) {
        QcfContentBuilder b;
        const auto script = b.AddScript(b.AddObject(b.Root(), "Stage"), "FixtureScript");
        fill(b, script);
        // The tree is kept in roots_ so that it outlives this call; the caller gets a plain
        // pointer to a component and owns nothing.
        roots_.push_back(QCFFileLoader::LoadBytes(Shared(b.Build()), QCFResourceType::ALL, false, true));
        // The root reports its first object child as its scene object, here "Stage", which carries
        // the script.
        return roots_.back()->GetSceneObject()->GetComponent<FixtureScript>();
    }

    // Declared before roots_, so it is destroyed after it: the node trees go while the scene still
    // exists.
    engine::Scene scene;
    std::vector<NodePtr> roots_;
};

TEST_F(NodeGraph, PrimitiveValuesByKind) {
    auto* s = LoadScript([](QcfContentBuilder& b, auto script) {
        // The bytes are the little-endian float 0x3F800000, which is 1.0.
        b.AddNode(script, QCFResourceType::PRIMITIVE, "", FieldRecord(4, "speed", test::Hex("00 00 80 3F")));
        // Any nonzero byte counts as true, so 02 is used instead of 01.
        b.AddNode(script, QCFResourceType::PRIMITIVE, "", FieldRecord(6, "enabled", test::Hex("02")));
        b.AddNode(script, QCFResourceType::PRIMITIVE, "", FieldRecord(1, "title", {}));  // no data: nothing stored
        // Four FF bytes make -1, and the fifth byte is ignored. Too few bytes are an error
        // instead, as the INT case of 2 bytes in MalformedNodesTest shows.
        b.AddNode(script, QCFResourceType::PRIMITIVE, "", FieldRecord(2, "count", test::Hex("FF FF FF FF 99")));
    });
    ASSERT_TRUE(s);
    EXPECT_FLOAT_EQ(s->speed, 1.0f);
    EXPECT_TRUE(s->enabled);
    EXPECT_EQ(s->title, "unset");
    EXPECT_EQ(s->count, -1);
}

TEST_F(NodeGraph, UnknownKindStoresNoneAndMismatchKeepsTheField) {
    engine::LogCapture log;
    auto* s = LoadScript([](QcfContentBuilder& b, auto script) {
        // Kind 0 yields an empty value whatever the data holds: the byte 41 is dropped and title
        // is cleared. That differs from a text record without data, which leaves the field alone.
        b.AddNode(script, QCFResourceType::PRIMITIVE, "", FieldRecord(0, "title", test::Hex("41")));
        // The text "12" is not parsed into a number. The mismatch is logged, count keeps its value
        // and the load goes on.
        b.AddNode(script, QCFResourceType::PRIMITIVE, "", FieldRecord(1, "count", test::Text("12")));
        // A name that the script does not have is passed over without ending the load.
        b.AddNode(script, QCFResourceType::PRIMITIVE, "", FieldRecord(1, "nosuchfield", test::Text("x")));
    });
    ASSERT_TRUE(s);
    EXPECT_EQ(s->title, "") << "none resets the field";
    EXPECT_EQ(s->count, 0) << "a text does not go into a number";
    EXPECT_TRUE(log.Contains("does not fit field count"));
}

TEST_F(NodeGraph, ClassNeedsAQualifiedRegisteredName) {
    struct Case {
        const char* typeName;
        const char* module;
        bool made;
    };
    // Only the first row pairs a registered name with its own module. An empty module is no
    // wildcard, and a wrong one does not fall back to the bare name.
    const Case cases[] = {{"TestTint", "qv", true}, {"TestTint", "", false}, {"TestTint", "engine", false},
                          {"NoSuchType", "qv", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.typeName) + " in '" + c.module + "'");
        // Each pass loads a further stage into the same scene, and s points at the script of the
        // newest one.
        auto* s = LoadScript([&](QcfContentBuilder& b, auto script) {
            const auto tint = b.AddClass(script, c.typeName, c.module, "tint");
            b.AddPrimitive(tint, "strength", 4.0f);
        });
        ASSERT_TRUE(s);
        // When the class cannot be made, its child primitive has no target, so strength stays at 0
        // and the load still succeeds.
        EXPECT_EQ(s->tint.strength, c.made ? 4.0f : 0.0f);
    }
}

TEST_F(NodeGraph, CollectionsAndGradients) {
    auto* s = LoadScript([](QcfContentBuilder& b, auto script) {
        // A bare element name is looked up too; more slots than children leave the rest empty.
        const auto names = b.AddCollection(script, "String", "", "names", 4);
        b.AddPrimitive(names, "", std::string("x"), true);
        b.AddNode(names, QCFResourceType::PRIMITIVE, "", FieldRecord(1, "", {}));  // stores nothing, slot advances
        // Lands in slot 2, because the child without data used up slot 1. With four slots the
        // result is "x", "", "z", "".
        b.AddPrimitive(names, "", std::string("z"), true);
        // An element type that cannot be found leaves the field empty; it does not end the load.
        b.AddCollection(script, "NoSuchElement", "qv", "tints", 1);
        const auto gradient = b.AddGradient(script, "gradient");
        // Only colour keys are given. The gradient starts with its default alpha keys and replaces
        // just the part that has a node.
        b.AddColorKeys(gradient, {{{0, 1, 0, 1}, 0.5f}});
    });
    ASSERT_TRUE(s);
    EXPECT_EQ(s->names, (std::vector<std::string>{"x", "", "z", ""}));
    EXPECT_TRUE(s->tints.empty());
    ASSERT_EQ(s->gradient.colorKeys.size(), 1u);
    EXPECT_EQ(s->gradient.colorKeys[0].color, engine::Color(0, 1, 0, 1));
    EXPECT_EQ(s->gradient.alphaKeys, engine::Gradient{}.alphaKeys) << "alpha keys as the gradient was made";
}

TEST_F(NodeGraph, WeightsStopAtTheirCountAndNeedAStreamedRecord) {
    std::vector<WeightTable> tables(3);
    // The weights are 1, 2 and 3, so a value also tells which table a slot was filled from.
    for (int i = 0; i < 3; ++i) tables[i].Weight0 = float(i + 1);
    // A count of 2 over three tables: the third is present in the data but not taken.
    auto* two = LoadScript([&](QcfContentBuilder& b, auto script) { b.AddWeights(script, "weights", tables, 2); });
    ASSERT_TRUE(two);
    ASSERT_EQ(two->weights.size(), 2u);
    EXPECT_EQ(two->weights[1].Weight0, 2.0f);
    // A count of 5 over three tables: slots 0 to 2 are filled, and slots 3 and 4 keep a default
    // WeightTable.
    auto* more = LoadScript([&](QcfContentBuilder& b, auto script) { b.AddWeights(script, "weights", tables, 5); });
    ASSERT_EQ(more->weights.size(), 5u) << "slots beyond the tables stay empty";
    EXPECT_EQ(more->weights[2].Weight0, 3.0f);
    EXPECT_EQ(more->weights[3], WeightTable{});
    auto* inline_ = LoadScript([&](QcfContentBuilder& b, auto script) {
        const auto w = b.AddWeights(script, "weights", tables);
        // Changes the finished record before Build, leaving the tables in place. With the flag
        // cleared they are not read, and the field stays empty without an error.
        b.RecordOf(w)->streamed = 0;
    });
    EXPECT_TRUE(inline_->weights.empty());
}

// Large values (weight tables) reach their field moved, not copied.
struct CopyCounted {
    // Shared by every instance, so a test has to reset it before the step it measures.
    static inline int copies = 0;
    CopyCounted() = default;
    CopyCounted(const CopyCounted&) { ++copies; }
    // Moves are not counted. They are noexcept so that a growing std::vector moves its elements
    // instead of copying them, which would raise the count.
    CopyCounted(CopyCounted&&) noexcept = default;
    CopyCounted& operator=(const CopyCounted&) {
        ++copies;
        return *this;
    }
    CopyCounted& operator=(CopyCounted&&) noexcept = default;
};
struct CopyCountedHolder {
    std::vector<CopyCounted> tables;
};

TEST(FieldValues, ATakenValueIsMovedIntoItsField) {
    // The description is local to the test and does not enter the shared registry.
    RegisteredType type;
    TypeBuilder<CopyCountedHolder>(type).Field("tables", &CopyCountedHolder::tables);
    CopyCountedHolder holder;
    // Bound to the field table and to the holder by address, so both have to outlive it.
    FieldDeserializer fields(type.fields, &holder);
    CopyCounted::copies = 0;
    std::any value = std::vector<CopyCounted>(1000);
    // Handing over the vector passes its buffer along without touching the 1000 elements, so a
    // single counted copy would mean the whole vector was duplicated on the way.
    fields.SetField("tables", std::move(value));
    EXPECT_EQ(holder.tables.size(), 1000u);
    EXPECT_EQ(CopyCounted::copies, 0);
    fields.SetField("tables", std::any(std::vector<CopyCounted>(3)));  // a temporary is taken as well
    EXPECT_EQ(holder.tables.size(), 3u);
    EXPECT_EQ(CopyCounted::copies, 0);
    const std::any kept = std::vector<CopyCounted>(2);
    fields.SetField("tables", kept);  // a value the caller keeps is copied
    // Exactly one copy per element: two elements, two copies. A higher number would mean that the
    // value was duplicated more than once.
    EXPECT_EQ(CopyCounted::copies, 2);
}

TEST_F(NodeGraph, CustomCreatorsBindTheObjectAndMaskTheScripts) {
    // Runs the same tree twice; the only difference is whether the script's name is in the mask.
    for (bool listed : {true, false}) {
        SCOPED_TRACE(listed ? "listed" : "not listed");
        QcfContentBuilder b;
        const auto top = b.AddObject(b.Root(), "Top");
        const auto script = b.AddScript(top, "FixtureScript");
        b.AddPrimitive(script, "title", std::string("meta"));
        b.AddObject(top, "Nested");
        auto bytes = Shared(b.Build());
        QCFFileFormat format = QCFFileFormat::FromMemory(bytes);
        // The metadata flag is enough for this tree: the title primitive below still receives its
        // value.
        format.LoadFile(QCFResourceType::READMETADATA);

        engine::Object* temporary = scene.CreateObject("temporary");
        int objectNodes = 0;
        std::vector<std::string> mask{"BundleVersion"};
        if (listed) mask.push_back("FixtureScript");
        // Entries replace the creator for their kind only. The primitive node still comes from the
        // factory's own table, or title could not be filled.
        NodeFactory factory({
            {QCFResourceType::OBJECT,
             [&](const std::string& name, QCFResourceType, std::uint32_t id) -> NodePtr {
                 // Counts while the tree is being built, not while it is deserialized. Both "Top"
                 // and "Nested" end up bound to the same temporary object.
                 ++objectNodes;
                 return std::make_unique<CachedObjectNode>(name, id, temporary);
             }},
            {QCFResourceType::SCRIPT,
             [&](const std::string& name, QCFResourceType kind, std::uint32_t id) -> NodePtr {
                 return std::make_unique<EngineScriptNode>(name, kind, id, mask);
             }},
        });
        NodePtr root = EngineRootNode::CreateNodeTree(format.GetDataBlocks(), bytes, factory);
        ASSERT_TRUE(root);
        // Building the tree only creates nodes; this second step fills them from the same data
        // blocks, so the format must stay alive until it is done.
        QCFFileLoader::DeserializeTree(*root, format.GetDataBlocks(), true);
        EXPECT_EQ(objectNodes, 2) << "nested object records use the creator too";
        EXPECT_EQ(root->GetSceneObject(), temporary);
        auto* s = temporary->GetComponent<FixtureScript>();
        if (listed) {
            ASSERT_TRUE(s);
            EXPECT_EQ(s->title, "meta");
        } else {
            EXPECT_EQ(s, nullptr);
        }
        root->Destroy(true);
        EXPECT_FALSE(temporary->IsDestroyed()) << "a cached object node does not destroy the object it was given";
    }
}

TEST_F(NodeGraph, FactoryTable) {
    NodeFactory factory;
    // The last entry joins two flags. A node stands for exactly one kind, so a combination gets
    // null although each half alone has a creator.
    for (auto kind : {QCFResourceType::NODE, QCFResourceType::INDEX, QCFResourceType::ANIMATIONLOADER,
                      QCFResourceType::NONE, QCFResourceType::OBJECT | QCFResourceType::SCRIPT}) {
        EXPECT_EQ(factory.CreateNodeImplementation("n", kind, 1), nullptr) << ToString(kind);
    }
    const std::pair<QCFResourceType, const char*> made[] = {
        {QCFResourceType::OBJECT, "EngineObjectNode"},
        {QCFResourceType::ROOT, "EngineRootNode"},
        {QCFResourceType::SCRIPT, "EngineScriptNode"},
        {QCFResourceType::MESH, "EngineMeshNode"},
        {QCFResourceType::SKINNEDMESH, "EngineSkinnedMeshNode"},
        {QCFResourceType::TRANSFORM, "EngineTransformNode"},
        {QCFResourceType::ANIMATOR, "EngineAnimatorNode"},
        {QCFResourceType::AVATARREFERENCE, "EngineAvatarReferenceNode"},
        {QCFResourceType::ANIMATION, "EngineAnimationNode"},
        {QCFResourceType::MATERIAL, "EngineMaterialNode"},
        {QCFResourceType::MATERIALPOINTER, "EngineMaterialPointerNode"},
        {QCFResourceType::TRANSFORMPOINTER, "EngineTransformPointerNode"},
        {QCFResourceType::TEXTURE, "EngineTextureNode"},
        {QCFResourceType::LIGHT, "EngineLightNode"},
        {QCFResourceType::LIGHTPROBES, "EngineLightProbesNode"},
        {QCFResourceType::INTERNALBUNDLE, "EngineInternalBundleNode"},
        {QCFResourceType::CAMERA, "EngineCameraNode"},
        {QCFResourceType::COLLIDER, "EngineColliderNode"},
        {QCFResourceType::AUDIO, "EngineAudioNode"},
        {QCFResourceType::WEIGHTS, "EngineWeightNode"},
        {QCFResourceType::PRIMITIVE, "EnginePrimitiveNode"},
        {QCFResourceType::COLLECTION, "EngineCollectionNode"},
        {QCFResourceType::POINTERCOLLECTION, "EnginePointerCollectionNode"},
        {QCFResourceType::CLASS, "EngineClassNode"},
        {QCFResourceType::GRADIENT, "EngineGradientNode"},
        {QCFResourceType::ANIMATIONCLIP, "EngineAnimationClipNode"},
        {QCFResourceType::ANIMATIONCLIPREFERENCE, "EngineAnimationClipPointerNode"},
        {QCFResourceType::GRIDCLUSTER, "EngineGridClusterNode"},
    };
    for (const auto& [kind, name] : made) {
        auto node = factory.CreateNodeImplementation("n", kind, 9);
        ASSERT_TRUE(node) << ToString(kind);
        // Compares the text, since NodeClassName returns a C string and comparing the pointers
        // would prove nothing.
        EXPECT_STREQ(node->NodeClassName(), name);
        EXPECT_EQ(node->GetResourceType(), kind);
        // The id 9 given to the factory has to come back in the JSON form.
        EXPECT_EQ(node->GetJSONRepresentation()["id"], 9);
    }
}

TEST_F(NodeGraph, SearchesActivationAndMainObject) {
    QcfContentBuilder b;
    // Three objects are called "Same": this one, its child and a later sibling. A name search can
    // therefore show which one it visits first.
    const auto a = b.AddObject(b.Root(), "Same");
    const auto inner = b.AddObject(a, "Same");
    b.AddObject(inner, "Locations");
    b.AddObject(b.Root(), "Same");
    NodePtr root = QCFFileLoader::LoadBytes(Shared(b.Build()), QCFResourceType::ALL, false, true);
    ASSERT_TRUE(root);
    EngineNodeBase* first = EngineNodeBase::FindNodeWithName(root.get(), "Same");
    EXPECT_EQ(first, root->ChildNodes()[0].get()) << "pre-order: the parent before its children";
    EXPECT_EQ(root->GetSceneObject(), first->GetSceneObject()) << "the first object child is the main object";
    // Null matches no node, so a lookup with a missing object yields null and not an arbitrary
    // node.
    EXPECT_EQ(EngineNodeBase::FindNodeWithObject(root.get(), nullptr), nullptr);
    std::vector<EngineNodeBase*> objects;
    EngineNodeBase::FindNodesWithType(root.get(), objects, QCFResourceType::OBJECT);
    // The search covers the whole tree, nested objects included, and does not count the root:
    // three named "Same" and one "Locations".
    EXPECT_EQ(objects.size(), 4u);

    EngineNodeBase* locations = EngineNodeBase::FindNodeWithName(root.get(), "Locations");
    // Switched off before the root is activated, because the point is that a later SetActive(true)
    // from above does not override it.
    locations->ToggleNode(false);
    root->SetActive(true);
    EXPECT_TRUE(first->IsActive());
    EXPECT_FALSE(locations->IsActive()) << "a disabled node keeps its object inactive";
    ASSERT_EQ(root->ChildNodes().size(), 2u);
    EXPECT_TRUE(root->ChildNodes()[1]->IsActive()) << "the other nodes still get the call";
    root->Destroy(true);
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

TEST_F(NodeGraph, RootWithoutObjectsOrWithoutItsKindInTheFlags) {
    QcfContentBuilder b;
    // The script hangs directly below the root, so there is no object that could be the main one.
    b.AddScript(b.Root(), "FixtureScript");
    engine::LogCapture log;
    NodePtr root = QCFFileLoader::LoadBytes(Shared(b.Build()), QCFResourceType::ALL, false, true);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->GetSceneObject(), nullptr);
    EXPECT_EQ(root->InstantiateContent(), nullptr);
    EXPECT_TRUE(log.Contains("Unable to instantiate content, main object not found"));
    // The flags leave out the root's own kind, so there is no tree to return. The result is null
    // and not an exception, so callers have to check for it.
    EXPECT_EQ(QCFFileLoader::LoadBytes(Shared(b.Build()), QCFResourceType::OBJECT, false, true), nullptr);
    tools::QcfWriter noTree;
    EXPECT_EQ(QCFFileLoader::LoadBytes(Shared(noTree.Build()), QCFResourceType::ALL, false, true), nullptr);
}

TEST_F(NodeGraph, TransformIgnoresExtraBytesAndIsReadOnce) {
    QcfContentBuilder b;
    const auto object = b.AddObject(b.Root(), "Placed");
    const auto t = b.AddTransform(object, {1, 2, 3}, {0, 0, 0});
    // Pads the record to 40 bytes with FF. The surplus is not read, whereas a record of 35 bytes
    // ends the load, as MalformedNodesTest shows.
    b.RecordOf(t)->resourceData.resize(40, 0xFF);
    NodePtr root = QCFFileLoader::LoadBytes(Shared(b.Build()), QCFResourceType::ALL, false, true);
    engine::Transform& placed = root->GetSceneObject()->GetTransform();
    EXPECT_EQ(placed.LocalPosition(), engine::Vector3(1, 2, 3));
    // Moves the object away from its stored position, so a second read would show up as a jump
    // back to 1, 2, 3.
    placed.SetLocalPosition({9, 9, 9});
    auto bytes = Shared(b.Build());
    QCFFileFormat format = QCFFileFormat::FromMemory(bytes);
    format.LoadFile(QCFResourceType::ALL);
    PostInstallActions actions;
    // Calls the transform node directly: child 0 of the root is the object, and child 0 of that is
    // the transform. The blocks hold the same content again, yet the node must leave the object
    // alone.
    root->ChildNodes()[0]->ChildNodes()[0]->Deserialize(format.GetDataBlocks(), root->ChildNodes()[0].get(), nullptr,
                                                        actions, true);
    EXPECT_EQ(placed.LocalPosition(), engine::Vector3(9, 9, 9));
    root->Destroy(true);
}

TEST(ResourceResponseChain, CanHandleFindsTheResponseOfAnId) {
    std::vector<std::uint32_t> handled;
    // The links are plain pointers between local objects; the chain owns nothing and both
    // directions are set by hand.
    ResourceResponse a(5, nullptr), b(9, [&](ResourceResponse& r) { handled.push_back(r.GetReferenceID()); }),
        c(12, nullptr);
    a.SetNextResponse(&b);
    b.SetPreviousResponse(&a);
    b.SetNextResponse(&c);
    c.SetPreviousResponse(&b);
    EXPECT_EQ(a.CanHandle(9), &b);
    EXPECT_EQ(a.CanHandle(4), nullptr);
    EXPECT_EQ(b.CanHandle(5), nullptr) << "the search runs forward only";
    // Without a handler the bytes are simply kept and can be fetched later. The response with a
    // handler, below, stores its data and calls the handler as well.
    a.CanHandle(12)->HandleByteResponse({1, 2});
    EXPECT_EQ(c.GetByteRequest(), (std::vector<std::uint8_t>{1, 2})) << "stored without a handler";
    a.CanHandle(9)->HandleWeightResponse(std::vector<WeightTable>(2));
    EXPECT_EQ(handled, (std::vector<std::uint32_t>{9}));
    EXPECT_EQ(b.GetWeightRequest().size(), 2u);
}

TEST(FieldDeserializerForms, ArraySlotsAndListFields) {
    auto array = std::make_shared<ArrayValue>();
    // The slots must exist beforehand, because setting an item does not grow the array: index 3 of
    // three slots throws.
    array->items.resize(3);
    FieldDeserializer slots(array);
    EXPECT_EQ(slots.SetArrayItem(std::string("first"), -1), 0);
    // Index -1 means the current slot, and setting does not advance it. "second" therefore
    // overwrites "first" in slot 0.
    EXPECT_EQ(slots.SetArrayItem(std::string("second"), -1), 0);
    // Moves the current slot to 1, which nothing fills; the explicit index 2 on the next line does
    // not depend on it.
    slots.IncrementIndex();
    slots.SetArrayItem(std::string("third"), 2);
    // In the array form there are no named fields, so this call has no effect and raises no error.
    slots.SetField("anything", std::string("ignored"));
    EXPECT_THROW(slots.SetArrayItem(std::string("x"), 3), std::runtime_error);

    test::RegisterTestTypes();
    const auto* type = TypeRegistry::Shared().FindComponent("FixtureScript");
    ASSERT_TRUE(type);
    engine::Scene scene;
    auto* s = scene.CreateObject("o")->AddComponent<FixtureScript>();
    FieldDeserializer fields(type->fields, s);
    // The array is converted to the field's own list type, and the slot that was never set arrives
    // as an empty string.
    fields.SetField("names", array);
    EXPECT_EQ(s->names, (std::vector<std::string>{"second", "", "third"}));
    EXPECT_EQ(fields.SetArrayItem(std::string("x"), -1), 0) << "a field form has no slots";
}

TEST(PostInstall, ActionsAddedByActionsRunInOrder) {
    struct Appender : EngineComponentNode {
        explicit Appender(std::vector<int>& log) : EngineComponentNode("none", QCFResourceType::LIGHT, 1), log_(log) {}
        void Deserialize(const QCFDataBlocks&, EngineNodeBase*, const ResponsePtr&, PostInstallActions& actions,
                         bool) override {
            // Captures the action list by reference, so the list has to live until its actions
            // have run. The outer action adds to it while it is being run, which means the runner
            // must also reach entries added after it started.
            actions.push_back([this, &actions](EngineNodeBase&) {
                log_.push_back(1);
                actions.push_back([this](EngineNodeBase&) { log_.push_back(2); });
            });
        }
        const char* NodeClassName() const override { return "Appender"; }
        // Refers to the test's own vector, so the order of the two actions can be read after the
        // tree is done.
        std::vector<int>& log_;
    };
    std::vector<int> log;
    EngineRootNode root("none", QCFResourceType::ROOT, 0);
    // The root takes ownership of the node, which keeps the captured this valid while the actions
    // run.
    root.AddChildNode(std::make_unique<Appender>(log));
    // Empty data blocks are enough, because Appender reads nothing from them.
    QCFFileLoader::DeserializeTree(root, QCFDataBlocks{}, true);
    EXPECT_EQ(log, (std::vector<int>{1, 2}));
}

} // namespace
} // namespace qv

namespace qv {
namespace {

TEST(WriterDescription, ScriptTreeFromJsonLoads) {
    test::RegisterTestTypes();
    engine::Scene scene;
    std::ifstream in(std::string(QV_TEST_FIXTURES) + "/script_tree.json");
    // Stops here if the fixture cannot be opened, before the parser is handed a stream that
    // failed.
    ASSERT_TRUE(in);
    const auto writer = tools::WriterFromJson(engine::Json::parse(in), QV_TEST_FIXTURES);
    NodePtr root = QCFFileLoader::LoadBytes(Shared(writer.Build()), QCFResourceType::ALL, false, true);
    ASSERT_TRUE(root && root->GetSceneObject());
    engine::Object& object = *root->GetSceneObject();
    EXPECT_EQ(object.GetTransform().LocalPosition(), engine::Vector3(4, 5, 6));
    auto* s = object.GetComponent<FixtureScript>();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->flags, 77u);
    EXPECT_EQ(s->names, std::vector<std::string>{"one"});
    // The pointer collection resolves to the transform of the loaded object itself, so the address
    // is compared and not a position.
    EXPECT_EQ(s->targets, std::vector<engine::Transform*>{&object.GetTransform()});
    ASSERT_EQ(s->weights.size(), 1u);
    EXPECT_EQ(s->weights[0].BoneName0, "spine");
    EXPECT_FLOAT_EQ(s->weights[0].Weight0, 0.75f);
    root->Destroy(true);
}

} // namespace
} // namespace qv
