// Node payloads from outside that do not hold together: each ends the load with an error and leaves nothing behind.
#include <gtest/gtest.h>

#include <limits>

#include "contentfile/ContentNodeError.h"
#include "contentfile/QCFFileFormat.h"
#include "contentfile/QCFFileLoader.h"
#include "contentfile/QCFFormatError.h"
#include "contentfile/QuorvaneAOTSerializer.h"
#include "contentfile/SerializationError.h"
#include "contentfile/tests/NodeTestTypes.h"
#include "contentfile/tests/QcfTestUtil.h"
#include "tools/qcf/QcfContentBuilder.h"

namespace qv {
namespace {

using tools::QcfContentBuilder;
using tools::QcfResourceRecord;
using H = QcfContentBuilder::Handle;

// Weight cases pass streamed as 1, because a weight node whose record is not streamed stays empty
// without an error, and the bad data would go unnoticed.
QcfResourceRecord Record(tools::Bytes meta, tools::Bytes data = {}, std::uint8_t streamed = 0) {
    QcfResourceRecord r;
    r.metaData = std::move(meta);
    r.resourceData = std::move(data);
    r.streamed = streamed;
    return r;
}
tools::Bytes Field(std::int32_t type, const char* fieldName) {
    SerializedFieldData d;
    d.type = type;
    d.fieldName = fieldName;
    return QuorvaneAOTSerializer::Serialize(d);
}
// An empty id list leaves itemIDs unset, so a plain collection carries no list at all. The field
// name is "names" whatever the element type.
tools::Bytes Collection(const char* typeName, std::int32_t assembly, std::int32_t count,
                        std::vector<std::uint32_t> ids = {}) {
    SerializedCollectionData d;
    d.typeName = typeName;
    d.assemblyType = assembly;
    d.count = count;
    if (!ids.empty()) d.itemIDs = ids;
    d.fieldName = "names";
    return QuorvaneAOTSerializer::Serialize(d);
}
tools::Bytes Json(const std::string& s) { return test::Text(s); }
// The length goes in front of the body without being compared to it, so a case can claim more
// bytes than follow. A negative length is stored as its unsigned bit pattern: -4 becomes
// 4294967292.
tools::Bytes WeightData(std::int32_t length, tools::Bytes body) {
    tools::Bytes out;
    test::PutU32(out, static_cast<std::uint32_t>(length));
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

struct Case {
    const char* name;
    // Adds the bad node under the stage's script (or the stage object, for object-level kinds).
    std::function<void(QcfContentBuilder&, H stage, H script)> add;
};

// Each row runs as a test of its own, in a fresh tree. Names must stay distinct after CaseName has
// replaced their punctuation, since they become test names.
const Case kCases[] = {
    {"transform data of 35 bytes",
     [](auto& b, H stage, H) { b.AddNode(stage, QCFResourceType::TRANSFORM, "t", Record({}, tools::Bytes(35))); }},
    {"transform without a record",
     [](auto& b, H stage, H) { b.AddNode(stage, QCFResourceType::TRANSFORM, "t", std::nullopt); }},
    {"script metadata that is not JSON",
     [](auto& b, H stage, H) { b.AddNode(stage, QCFResourceType::SCRIPT, "", Record(Json("{\"scriptname\":"))); }},
    {"INT primitive of 2 bytes",
     [](auto& b, H, H s) { b.AddNode(s, QCFResourceType::PRIMITIVE, "", Record(Field(2, "count"), {1, 2})); }},
    {"DOUBLE primitive of 4 bytes",
     [](auto& b, H, H s) { b.AddNode(s, QCFResourceType::PRIMITIVE, "", Record(Field(5, "precise"), {1, 2, 3, 4})); }},
    {"field data whose length runs past the record",
     [](auto& b, H, H s) { b.AddNode(s, QCFResourceType::PRIMITIVE, "", Record(test::Hex("12 7F 41"), {1})); }},
    {"field data with a wrong wire type",
     [](auto& b, H, H s) { b.AddNode(s, QCFResourceType::CLASS, "", Record(test::Hex("0A 01 00"))); }},
    {"collection count below zero",
     [](auto& b, H, H s) { b.AddNode(s, QCFResourceType::COLLECTION, "", Record(Collection("String", 3, -1))); }},
    {"collection count of two billion",
     [](auto& b, H, H s) {
         // The count is 2147483647 and there are no children, so the number alone has to end the
         // load.
         b.AddNode(s, QCFResourceType::COLLECTION, "",
                   Record(Collection("String", 3, std::numeric_limits<std::int32_t>::max())));
     }},
    {"collection with more children than slots",
     [](auto& b, H, H s) {
         const H c = b.AddNode(s, QCFResourceType::COLLECTION, "", Record(Collection("String", 3, 1)));
         b.AddPrimitive(c, "", std::string("a"), true);
         // One slot, two children: "a" takes slot 0 and "b" has nowhere to go. The reverse, more
         // slots than children, is allowed and leaves the rest empty.
         b.AddPrimitive(c, "", std::string("b"), true);
     }},
    {"pointer collection listing an id twice",
     [](auto& b, H, H s) {
         // The count is 1 but id 4 is listed twice, so the list disagrees with itself before any
         // child is looked at.
         b.AddNode(s, QCFResourceType::POINTERCOLLECTION, "", Record(Collection("Transform", 1, 1, {4, 4})));
     }},
    {"pointer collection count of two billion",
     [](auto& b, H, H s) {
         b.AddNode(s, QCFResourceType::POINTERCOLLECTION, "",
                   Record(Collection("Transform", 1, std::numeric_limits<std::int32_t>::max(), {4})));
     }},
    {"transform pointer of 3 bytes",
     [](auto& b, H, H s) {
         const H p = b.AddNode(s, QCFResourceType::POINTERCOLLECTION, "", Record(Collection("Transform", 1, 1, {9})));
         // The collection expects id 9, and the bytes 9, 0, 0 stop one short of a 32-bit value.
         b.AddNode(p, QCFResourceType::TRANSFORMPOINTER, "", Record({}, {9, 0, 0}));
     }},
    {"weight metadata that is not JSON",
     [](auto& b, H, H s) { b.AddNode(s, QCFResourceType::WEIGHTS, "", Record(Json("[1,"), WeightData(0, {}), 1)); }},
    {"weightCount that is not a number",
     [](auto& b, H, H s) {
         // The count is the JSON string "3", not the number 3, and no conversion is made.
         b.AddNode(s, QCFResourceType::WEIGHTS, "", Record(Json(R"({"weightCount":"3"})"), WeightData(0, {}), 1));
     }},
    {"weightCount beyond the data",
     [](auto& b, H, H s) {
         // A billion tables are claimed over empty table data. A count slightly above the tables
         // is accepted: NodeGraphTest loads 3 tables with a count of 5 and gets 5 slots.
         b.AddNode(s, QCFResourceType::WEIGHTS, "",
                   Record(Json(R"({"fieldName":"weights","weightCount":1000000000})"), WeightData(0, {}), 1));
     }},
    {"weightCount below zero",
     [](auto& b, H, H s) {
         b.AddNode(s, QCFResourceType::WEIGHTS, "", Record(Json(R"({"weightCount":-2})"), WeightData(0, {}), 1));
     }},
    {"weight table length past the record",
     [](auto& b, H, H s) {
         // A length of 2147483632 stands before two bytes. It is still positive as a signed
         // number, so a test for negative lengths alone does not catch it.
         b.AddNode(s, QCFResourceType::WEIGHTS, "",
                   Record(Json(R"({"fieldName":"weights","weightCount":1})"), WeightData(0x7FFFFFF0, {1, 2}), 1));
     }},
    {"weight table length below zero",
     [](auto& b, H, H s) {
         b.AddNode(s, QCFResourceType::WEIGHTS, "",
                   Record(Json(R"({"fieldName":"weights","weightCount":1})"), WeightData(-4, {1, 2, 3, 4}), 1));
     }},
    {"weight table that does not decode",
     [](auto& b, H, H s) {
         // The length of 2 matches the body, so the failure comes from decoding: 0A 05 announces
         // five bytes for field 1 and none follow.
         b.AddNode(s, QCFResourceType::WEIGHTS, "",
                   Record(Json(R"({"fieldName":"weights","weightCount":1})"), WeightData(2, {0x0A, 0x05}), 1));
     }},
    {"gradient field data that does not decode",
     [](auto& b, H, H s) { b.AddNode(s, QCFResourceType::GRADIENT, "", Record(test::Hex("2A 09 41"))); }},
    {"class nodes nested beyond the limit",
     [](auto& b, H, H s) {
         H at = s;
         // Each class becomes the parent of the next. Root, stage and script already take three
         // levels, so the chain passes the limit that the reader enforces as well.
         for (int i = 0; i < EngineNodeBase::MaxDeserializeDepth + 8; ++i) at = b.AddClass(at, "TestTint", "qv", "x");
     }},
    {"objects nested beyond the limit",
     [](auto& b, H stage, H) {
         H at = stage;
         for (int i = 0; i < EngineNodeBase::MaxDeserializeDepth + 8; ++i) at = b.AddObject(at, "deep");
     }},
};

class MalformedNodes : public ::testing::TestWithParam<Case> {};

TEST_P(MalformedNodes, EndTheLoadCleanly) {
    test::RegisterTestTypes();
    engine::Scene scene;
    QcfContentBuilder b;
    const H stage = b.AddObject(b.Root(), "Stage");
    b.AddTransform(stage, {0, 0, 0}, {0, 0, 0});
    const H script = b.AddScript(stage, "FixtureScript");
    // Good nodes come before the bad one, so a load that fails late has objects and values to give
    // up.
    b.AddPrimitive(script, "title", std::string("before"));
    GetParam().add(b, stage, script);
    const auto bytes = std::make_shared<const tools::Bytes>(b.Build());
    // Any of the three error types will do, since the cases fail at different stages. Another
    // exception type escapes and fails the test. ADD_FAILURE does not throw, so the checks after
    // the block still run.
    try {
        (void)QCFFileLoader::LoadBytes(bytes, QCFResourceType::ALL, false, true);
        ADD_FAILURE() << "the load went through";
    } catch (const ContentNodeError& e) {
        EXPECT_NE(std::string(e.what()), "");
    } catch (const SerializationError& e) {
        EXPECT_NE(std::string(e.what()), "");
    } catch (const QCFFormatError& e) {
        EXPECT_NE(std::string(e.what()), "");
    }
    EXPECT_EQ(scene.ObjectCount(), 0u) << "the objects of the failed load are gone";

    // Read from a file the same way.
    const auto path = test::TempFile("malformed.qcf");
    test::WriteFile(path, *bytes);
    // EXPECT_THROW also accepts derived classes, so this one line covers the different errors a
    // row may raise.
    EXPECT_THROW((void)QCFFileLoader::LoadFile(path, QCFResourceType::ALL, false, true), std::runtime_error);
    EXPECT_EQ(scene.ObjectCount(), 0u);
}

std::string CaseName(const ::testing::TestParamInfo<Case>& param) {
    std::string name;
    // GoogleTest takes only letters, digits and underscores here: "INT primitive of 2 bytes"
    // becomes "INT_primitive_of_2_bytes". The cast is needed because std::isalnum is undefined for
    // negative char values.
    for (char c : std::string(param.param.name)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    return name;
}
// GoogleTest finds this overload by argument type and prints the case name on a failure instead of
// the raw bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Table, MalformedNodes, ::testing::ValuesIn(kCases), CaseName);

// The reader and the tree builder share one nesting limit: whatever reads also loads.
TEST(NodeNesting, ATreeAsDeepAsTheLimitReadsAndLoadsOneLevelMoreIsRefusedByTheReader) {
    ASSERT_EQ(static_cast<std::size_t>(EngineNodeBase::MaxDeserializeDepth), QCFFileFormat::MaxNodeDepth);
    auto chain = [](std::size_t levels) {  // the root is level 1
        QcfContentBuilder b;
        H at = b.Root();
        for (std::size_t level = 2; level <= levels; ++level) at = b.AddObject(at, "level");
        return std::make_shared<const tools::Bytes>(b.Build());
    };
    engine::Scene scene;
    {
        auto root = QCFFileLoader::LoadBytes(chain(QCFFileFormat::MaxNodeDepth), QCFResourceType::ALL, false, true);
        ASSERT_NE(root, nullptr);
        // The root has no object of its own, so a chain of n levels makes n - 1 objects.
        EXPECT_EQ(scene.ObjectCount(), QCFFileFormat::MaxNodeDepth - 1);
        root->Destroy(false);
    }
    try {
        (void)QCFFileLoader::LoadBytes(chain(QCFFileFormat::MaxNodeDepth + 1), QCFResourceType::ALL, false, true);
        ADD_FAILURE() << "one level too deep was read";
    } catch (const QCFFormatError& e) {
        // The word "deeper" tells the depth refusal apart from any other format error.
        EXPECT_NE(std::string(e.what()).find("deeper"), std::string::npos) << e.what();
    }
}

} // namespace
} // namespace qv
