/*
 * Pins the exact bytes the serializers write for the protocol buffer messages and checks that the
 * same bytes read back to equal values. Expected bytes are written as hex, where each tag is the
 * field number times eight plus the wire type. Beyond round trips, the cases fix what is left out
 * (zeros, absent values), which alternative encodings are accepted on read, and which input must
 * end in SerializationError. Some cases go through QuorvaneAOTSerializer directly, others through
 * the ProtocolBufferSerializer functions.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "contentfile/ProtocolBufferSerializer.h"
#include "contentfile/QuorvaneAOTSerializer.h"
#include "contentfile/proto/serialized.pb.h"
#include "contentfile/tests/QcfTestUtil.h"
#include "engine/Log.h"

namespace qv {
namespace {

using test::Hex;
using S = QuorvaneAOTSerializer;

// 08 is field 1 as a varint and 2A is field 5 with a length (5 * 8 + 2 = 42), followed by length 4
// and "Data".
TEST(SerializedCodec, FieldDataExamples) {
    SerializedFieldData data;
    data.type = 1;
    data.fieldName = "Data";
    EXPECT_EQ(S::Serialize(data), Hex("08 01 2A 04 44 61 74 61"));
    EXPECT_EQ(S::Deserialize<SerializedFieldData>(Hex("08 01 2A 04 44 61 74 61")), data);

    // Empty input is read in two ways: the generic Deserialize gives a default object, while
    // DeserializeFieldData gives a result that tests false.
    EXPECT_TRUE(S::Serialize(SerializedFieldData{}).empty());
    EXPECT_EQ(S::Deserialize<SerializedFieldData>({}), SerializedFieldData{});
    EXPECT_FALSE(ProtocolBufferSerializer::DeserializeFieldData({}));

    // An empty text is written; an absent one is not.
    SerializedFieldData empty;
    empty.typeName = "";
    EXPECT_EQ(S::Serialize(empty), Hex("12 00"));
    EXPECT_EQ(S::Deserialize<SerializedFieldData>(Hex("12 00")).typeName, std::optional<std::string>(""));
}

// A type name with a primitive code is replaced by that code: "System.String" gives type 1 and no
// name in the bytes. Other names, such as "qv.Gradient", keep type 0 and are written as text.
// "core" is written as assembly 3 and "qv" as 2.
TEST(SerializedCodec, FieldDataFromTheEncodingSide) {
    EXPECT_EQ(ProtocolBufferSerializer::SerializeFieldData("System.String", "Data", false, "core"),
              Hex("08 01 18 03 2A 04 44 61 74 61"));
    auto named = S::Deserialize<SerializedFieldData>(
        ProtocolBufferSerializer::SerializeFieldData("qv.Gradient", "g", true, "qv"));
    EXPECT_EQ(named.type, 0);
    EXPECT_EQ(named.typeName, "qv.Gradient");
    EXPECT_EQ(named.assemblyType, 2);
    EXPECT_TRUE(named.arrayItem);
    for (auto [name, kind] : std::initializer_list<std::pair<const char*, int>>{
             {"System.String", 1}, {"Int32", 2}, {"System.UInt32", 3}, {"Single", 4},
             {"Double", 5}, {"Boolean", 6}, {"System.Byte[]", 7}, {"Vector3", 0}}) {
        EXPECT_EQ(ProtocolBufferSerializer::MapPrimitiveType(name), kind) << name;
    }
    // The loop runs one past each end of the valid range, so 0 and 4 must give no name, while 1 to
    // 3 must map to a name and back to the same number.
    for (int kind = 0; kind <= 4; ++kind) {
        const auto name = ProtocolBufferSerializer::GetAssemblyName(kind);
        EXPECT_EQ(name.has_value(), kind >= 1 && kind <= 3);
        if (name) {
            EXPECT_EQ(ProtocolBufferSerializer::MapAssembly(*name), kind);
        }
    }
}

// Tag 28 is field 5 as a single varint, and 2A is the same field packed behind a length. 300 takes
// two bytes: its low seven bits, 2C, with the continuation bit give AC, and the remaining 2
// follows.
TEST(SerializedCodec, CollectionItemIdsUnpackedOnWriteEitherWayOnRead) {
    SerializedCollectionData data;
    data.itemIDs = std::vector<std::uint32_t>{3, 300};
    EXPECT_EQ(S::Serialize(data), Hex("28 03 28 AC 02"));
    EXPECT_EQ(S::Deserialize<SerializedCollectionData>(Hex("28 03 28 AC 02")).itemIDs, data.itemIDs);
    EXPECT_EQ(S::Deserialize<SerializedCollectionData>(Hex("2A 03 03 AC 02")).itemIDs, data.itemIDs);
    // Occurrences append.
    EXPECT_EQ(S::Deserialize<SerializedCollectionData>(Hex("28 01 2A 01 02 28 03")).itemIDs,
              (std::vector<std::uint32_t>{1, 2, 3}));
    // Field 4 alone leaves itemIDs absent, which differs from an empty list.
    EXPECT_FALSE(S::Deserialize<SerializedCollectionData>(Hex("20 05")).itemIDs);
}

// The value is sign-extended to 64 bits before it is cut into groups of seven: nine FF bytes carry
// 63 bits and the last 01 carries the sign bit.
TEST(SerializedCodec, NegativeInt32IsTenBytes) {
    GridUnit unit;
    unit.X = -1;
    EXPECT_EQ(S::Serialize(unit), Hex("08 FF FF FF FF FF FF FF FF FF 01"));
    EXPECT_EQ(S::DeserializeGrid(Hex("08 FF FF FF FF FF FF FF FF FF 01"))->X, -1);
}

TEST(SerializedCodec, FloatsAreWrittenOnlyWhenNotZero) {
    SerializedAnimationKeyFrame frame;
    frame.Value = 1.0f;
    EXPECT_EQ(S::Serialize(frame), Hex("15 00 00 80 3F"));
    // Negative zero compares equal to zero, so Time is left out and the bytes stay the same. NaN
    // is unequal to zero and is written, which gives two fields of five bytes each.
    frame.Time = -0.0f;
    EXPECT_EQ(S::Serialize(frame), Hex("15 00 00 80 3F"));
    frame.Time = std::nanf("");
    const auto withNan = S::Serialize(frame);
    ASSERT_EQ(withNan.size(), 10u);
    EXPECT_EQ(withNan[0], 0x0D);
    EXPECT_TRUE(std::isnan(S::Deserialize<SerializedAnimationKeyFrame>(withNan).Time));
}

// E2 12 is the tag 2402, which is field 300 with a length; its five bytes hold the float 0.5, and
// the base field 08 01 follows. In the empty texture case below, 82 19 is tag 3202, field 400,
// written with length 0 so that the chosen subtype survives.
TEST(SerializedCodec, MaterialPropertySubtypeComesFirst) {
    SerializedMaterialProperty property;
    property.PropertyType = 1;
    property.subtype = SerializedMaterialFloatProperty{0.5f};
    const auto bytes = S::Serialize(property);
    EXPECT_EQ(bytes, Hex("E2 12 05 0D 00 00 00 3F 08 01"));
    EXPECT_EQ(S::Deserialize<SerializedMaterialProperty>(bytes), property);
    // Base fields read before the subtype field are kept.
    EXPECT_EQ(S::Deserialize<SerializedMaterialProperty>(Hex("08 01 E2 12 05 0D 00 00 00 3F")), property);

    SerializedMaterialProperty emptyTexture;
    emptyTexture.subtype = SerializedMaterialTextureProperty{};
    EXPECT_EQ(S::Serialize(emptyTexture), Hex("82 19 00"));
    SerializedMaterialProperty base;
    base.PropertyType = 4;
    EXPECT_EQ(S::Serialize(base), Hex("08 04"));
    // Without a subtype field the variant stays at its first alternative, index 0.
    EXPECT_EQ(S::Deserialize<SerializedMaterialProperty>(Hex("08 04")).subtype.index(), 0u);
}

TEST(SerializedCodec, MaterialRoundTripAndDictionaryRules) {
    SerializedMaterial material;
    material.DisplayName = "Skin";
    material.MaterialName = SerializedMaterialName{"cg", std::nullopt};
    material.ShaderName = SerializedShaderName{std::nullopt, "glsl"};
    SerializedMaterialProperty colour;
    colour.PropertyType = 3;
    colour.subtype = SerializedMaterialColorProperty{1, 0.5f, 0, 1};
    SerializedMaterialProperty texture;
    texture.PropertyType = 4;
    texture.subtype = SerializedMaterialTextureProperty{77};
    material.MaterialProperties = std::vector<SerializedMaterial::Property>{
        {"_Color", colour}, {"_MainTex", texture}, {"_Empty", std::nullopt}};
    const auto bytes = ProtocolBufferSerializer::SerializedMaterial(material);
    EXPECT_EQ(ProtocolBufferSerializer::DeserializeMaterialData(bytes), material);
    // Within each entry, the property message is the subtype field followed by field 1.
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + 6), Hex("0A 04 53 6B 69 6E"));

    // Both inputs break the dictionary rules: the first holds key "a" twice, the second has an
    // entry with a value but no key.
    EXPECT_THROW(S::Deserialize<SerializedMaterial>(Hex("22 03 0A 01 61 22 03 0A 01 61")), SerializationError);
    EXPECT_THROW(S::Deserialize<SerializedMaterial>(Hex("22 02 12 00")), SerializationError);
}

// The first channel is nine bytes: 08 00 for id 0, which is written although it is zero, then a
// five-byte key frame. Channel 5 has no frames and shrinks to 08 05. The closing 10 02 is
// PostWrapMode.
TEST(SerializedCodec, AnimationClipWritesChannelIdZeroAndRejectsRepeatedChannels) {
    SerializedAnimationClip clip;
    SerializedAnimationKeyFrame frame;
    frame.Value = 1.0f;
    clip.AnimationChannels = std::vector<SerializedAnimationClip::Channel>{{0, {frame}}, {5, {}}};
    clip.PostWrapMode = 2;
    const auto bytes = ProtocolBufferSerializer::SerializeAnimationClipData(clip);
    EXPECT_EQ(bytes, Hex("0A 09 08 00 12 05 15 00 00 80 3F 0A 02 08 05 10 02"));
    const auto back = ProtocolBufferSerializer::DeserializeAnimationClipData(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, clip);
    ASSERT_TRUE(back->GetChannel(0));
    EXPECT_EQ(back->GetChannel(0)->size(), 1u);
    EXPECT_EQ(back->GetChannel(9), nullptr);
    EXPECT_EQ(SerializedAnimationClip{}.GetChannel(0), nullptr);
    EXPECT_THROW(S::Deserialize<SerializedAnimationClip>(Hex("0A 02 08 01 0A 02 08 01")), SerializationError);
}

// The length argument bounds the read, so the text after the message must still be in the stream.
// A length larger than what the stream holds is an error instead of a short result.
TEST(SerializedCodec, WeightTableFromAStreamLeavesTheRestUnread) {
    WeightTable table;
    table.BoneName0 = "Hips";
    table.Weight0 = 0.75f;
    table.Weight3 = 0.25f;
    const auto bytes = ProtocolBufferSerializer::SerializeWeightTableData(table);
    std::string stream(bytes.begin(), bytes.end());
    stream += "tail";
    std::istringstream in(stream);
    EXPECT_EQ(ProtocolBufferSerializer::DeserializeWeightTableData(in, static_cast<std::int64_t>(bytes.size())), table);
    std::string rest;
    in >> rest;
    EXPECT_EQ(rest, "tail");

    std::istringstream shortStream(std::string(bytes.begin(), bytes.end()));
    EXPECT_THROW(ProtocolBufferSerializer::DeserializeWeightTableData(shortStream, 1 << 30), SerializationError);
}

// Truncated, overlong and mistyped bytes fail for every message type.
TEST(SerializedCodec, MalformedBytesFail) {
    // Each string breaks the wire format itself, not the meaning of a particular field, so the
    // same list can be run against four unrelated message types.
    const std::vector<std::string> bad = {
        "08",           // truncated varint
        "0D 00 00",     // truncated fixed32
        "12 05 61",     // length past the end
        "0A 7F",        // nested length past the end
        "00",           // field 0
        "0C",           // end group without start
        "08 FF FF FF FF FF FF FF FF FF FF 01",  // varint longer than ten bytes
    };
    for (const auto& hex : bad) {
        SCOPED_TRACE(hex);
        EXPECT_THROW(S::Deserialize<SerializedFieldData>(Hex(hex)), SerializationError);
        EXPECT_THROW(S::Deserialize<PhonemeList>(Hex(hex)), SerializationError);
        EXPECT_THROW(S::Deserialize<SerializedMaterial>(Hex(hex)), SerializationError);
        EXPECT_THROW(S::DeserializeGrid(Hex(hex)), SerializationError);
    }
    // A wire type the field cannot take.
    EXPECT_THROW(S::Deserialize<SerializedFieldData>(Hex("0D 00 00 00 00")), SerializationError);
    // Here the outer message is well formed and the fault sits in a nested one, so the error has
    // to travel out of the inner read.
    EXPECT_THROW(S::Deserialize<PhonemeList>(Hex("0A 02 08 01")), SerializationError);
    EXPECT_THROW(S::Deserialize<SerializedAnimationClip>(Hex("0A 03 12 01 08")), SerializationError);
}

// Keys belong to the message family: two material property subtypes share 12, and the dictionary
// entry types have keys of their own. A type without a key, such as int, gives -1.
TEST(SerializedCodec, TypeKeys) {
    EXPECT_EQ(S::GetKey<SerializedMaterialVectorProperty>(), 12);
    EXPECT_EQ(S::GetKey<SerializedMaterialTextureProperty>(), 12);
    EXPECT_EQ(S::GetKey<SerializedFieldData>(), 4);
    EXPECT_EQ(S::GetKey<GridUnit>(), 7);
    EXPECT_EQ(S::GetKey<PhonemeList>(), 15);
    EXPECT_EQ(S::GetKey<PhonemeContainer>(), 16);
    EXPECT_EQ(S::GetKey<SerializedAnimationClip::Channel>(), 17);
    EXPECT_EQ(S::GetKey<SerializedMaterial::Property>(), 18);
    EXPECT_EQ(S::GetKey<int>(), -1);
}

// The three floats are fields 1, 2 and 3, with tags 0D, 15 and 1D, each followed by four
// little-endian bytes; 2.0 is 00 00 00 40.
TEST(SerializedCodec, VectorConversion) {
    const SerializedVector3 v{1, 2, 3};
    EXPECT_EQ(v.GetVector3().y, 2.0f);
    EXPECT_EQ(S::Serialize(v), Hex("0D 00 00 80 3F 15 00 00 00 40 1D 00 00 40 40"));
}

} // namespace
} // namespace qv
