/*
 * Extra values travel as a serialized byte stream packed into a texture's raw pixels, behind a
 * four-byte length. The tests go round that path: Serialize makes the stream, EncodeToSprite packs
 * it, and Parse reads the raw texture bytes back into a value. They cover exact round trips, the
 * coding of text lengths, texture sizes and damaged streams. The last test goes through an item's
 * objects instead, where child names give the excluded properties and a sprite component supplies
 * the texture.
 */
#include "avatar/files/DovinaExtraValue.h"
#include "avatar/files/DovinaPreloadAsset.h"
#include "avatarclient/requests/DovinaSpriteComponent.h"
#include "engine/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "tools/dovina_body/SyntheticDovinaBody.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Value = DovinaExtraValue::SerializedValue;

// A missing file gives an empty vector rather than an error, which then shows up as a failed
// comparison.
Bytes ReadFixture(const std::string& name) {
    std::ifstream in(std::string(QV_TEST_FIXTURES) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The texture's raw bytes: the length, the payload, zeros.
Bytes Packed(const Bytes& payload) { return DovinaExtraValue::EncodeToSprite(payload)->GetRawTextureData(); }

TEST(DovinaExtraValue, TheSyntheticGarmentsValuesRoundTripByteForByte) {
    const Bytes payload = SyntheticDovinaBody::Make().extraValuePayload;
    // The stored file pins the generated bytes, so a change in the generator or in the format is
    // noticed even if reading and writing still agree with each other.
    EXPECT_EQ(payload, ReadFixture("synthetic_extravalue.bin"));
    EXPECT_TRUE(std::equal(DovinaExtraValue::LEGACY_HEADER().begin(), DovinaExtraValue::LEGACY_HEADER().end(), payload.begin()));
    const Value value = DovinaExtraValue::Parse(Packed(payload));
    ASSERT_TRUE(value.IntValues && value.SecondIntValues && value.Vector3Values);
    EXPECT_GT(value.IntValues->size(), 16u);
    EXPECT_EQ(value.Vector3Values->size(), value.SecondIntValues->size());
    EXPECT_EQ(value.StringValue, "waist band");
    EXPECT_FALSE(value.FloatValues);
    // Serializing the parsed value must give the identical stream, which is stricter than reading
    // back equal values.
    EXPECT_EQ(DovinaExtraValue::Serialize(value), payload);
}

TEST(DovinaExtraValue, EveryMemberAndASecondVectorListReadBack) {
    Value value;
    value.IntValues = std::vector<std::int32_t>{1, -2, 3};
    value.FloatValues = std::vector<float>{0.5f, -1e30f};
    // This list is present but has no elements, while SecondIntValues stays unset; the round trip
    // has to preserve both.
    value.SecondFloatValues = std::vector<float>{};
    value.Vector3Values = std::vector<engine::Vector3>{{1, 2, 3}, {4, 5, 6}};
    value.SecondVector3Values = std::vector<engine::Vector3>{{7, 8, 9}};
    value.StringValue = "";
    EXPECT_EQ(DovinaExtraValue::Parse(Packed(DovinaExtraValue::Serialize(value))), value);
    EXPECT_EQ(DovinaExtraValue::Parse(Packed(DovinaExtraValue::Serialize(Value{}))), Value{});
}

// A text's length is written seven bits a byte, low bits first, a set top bit saying more follow:
// 127 takes one byte, 128 two (0x80 0x01), 16,384 three.
TEST(DovinaExtraValue, LongTextsCarryTheirLengthInSevenBitGroups) {
    const struct {
        std::size_t length;
        Bytes prefix;
    } cases[] = {{127, {0x7F}}, {128, {0x80, 0x01}}, {300, {0xAC, 0x02}}, {16384, {0x80, 0x80, 0x01}}};
    for (const auto& c : cases) {
        Value value;
        value.StringValue = std::string(c.length, 'q');
        const Bytes stream = DovinaExtraValue::Serialize(value);
        Bytes expected = c.prefix;
        expected.insert(expected.end(), c.length, 'q');
        // The prefix is searched for together with the whole text, so it must stand directly
        // before the first character.
        EXPECT_NE(std::search(stream.begin(), stream.end(), expected.begin(), expected.end()), stream.end()) << c.length;
        EXPECT_EQ(DovinaExtraValue::Parse(Packed(stream)), value) << c.length;
    }
}

TEST(DovinaExtraValue, PackingIntoASprite) {
    // Four length bytes and five of payload make 9, which needs three four-byte pixels; the
    // texture becomes 2 by 2, with 16 bytes.
    auto five = DovinaExtraValue::EncodeToSprite(Bytes{1, 2, 3, 4, 5});
    EXPECT_EQ(five->Width(), 2);
    EXPECT_EQ(five->Height(), 2);
    EXPECT_EQ(five->Name(), "DovinaExtraValue");
    EXPECT_EQ(DovinaExtraValue::SpriteToBytes(*five), (Bytes{1, 2, 3, 4, 5}));
    // Here 4 + 8 = 12 bytes fill three pixels exactly, and the area is still four.
    auto eight = DovinaExtraValue::EncodeToSprite(Bytes(8, 7));
    EXPECT_EQ(eight->Width() * eight->Height(), 4);
    // An empty payload reads back as a present, empty result, unlike the refusal below, which
    // gives no result.
    EXPECT_EQ(DovinaExtraValue::SpriteToBytes(*DovinaExtraValue::EncodeToSprite(Bytes{})), Bytes{});
    engine::Texture2D lying(2, 2, engine::TextureFormat::ARGB32, false);
    Bytes raw(16, 0);
    // The length field now claims 200 bytes where only 12 follow it.
    raw[0] = 200;
    lying.LoadRawTextureData(raw);
    EXPECT_FALSE(DovinaExtraValue::SpriteToBytes(lying)) << "a length beyond the texture";
}

TEST(DovinaExtraValue, TruncatedOversizedAndLyingStreamsAreRefused) {
    const Bytes good = Packed(SyntheticDovinaBody::Make().extraValuePayload);
    // The meaningful bytes end here, at the length field plus the payload. Zeros may follow, and
    // cutting only those would lose nothing, so the loop stops short and each cut removes at least
    // the last two payload bytes.
    const std::size_t end = 4 + SyntheticDovinaBody::Make().extraValuePayload.size();
    for (std::size_t cut = 0; cut < end - 1; cut += 5) {
        EXPECT_THROW(DovinaExtraValue::Parse(Bytes(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut))), DovinaExtraValue::FormatError)
            << cut;
    }
    Value vectors;
    vectors.Vector3Values = std::vector<engine::Vector3>{{1, 2, 3}};
    Bytes stream = DovinaExtraValue::Serialize(vectors);
    // The vector array's class name, replaced by another of the same length.
    Bytes pattern{4, 19};
    const std::string name = DovinaExtraValue::kVector3TypeName;
    pattern.insert(pattern.end(), name.begin(), name.end());
    auto at = std::search(stream.begin(), stream.end(), pattern.begin(), pattern.end());
    ASSERT_NE(at, stream.end());
    Bytes otherClass = stream;
    // The offset of 2 steps over the pattern's two leading bytes to the name's first letter.
    // Replacing one letter keeps the length, so the rest of the stream still lines up and only the
    // name is wrong.
    otherClass[static_cast<std::size_t>(at - stream.begin()) + 2] = 'X';
    EXPECT_THROW(DovinaExtraValue::Parse(Packed(otherClass)), DovinaExtraValue::FormatError);
    // An array that claims more elements than there are bytes.
    Value ints;
    ints.IntValues = std::vector<std::int32_t>{1, 2};
    Bytes longArray = DovinaExtraValue::Serialize(ints);
    // Counted back from the end: one closing byte, eight for the two integers, one for the element
    // type and four for the length itself.
    const std::size_t lengthAt = longArray.size() - 1 - 8 - 1 - 4;
    // The length is little-endian, so this sets its highest byte: 2 becomes 0x7F000002, over two
    // billion elements.
    longArray[lengthAt + 3] = 0x7F;
    EXPECT_THROW(DovinaExtraValue::Parse(Packed(longArray)), DovinaExtraValue::FormatError);
    engine::LogCapture log;
    Bytes notAClass = Packed(DovinaExtraValue::Serialize(Value{}));
    // This edit is made after packing, hence the 4 for the length field. Unlike the damage above,
    // a wrong byte here is logged and does not throw.
    notAClass[4 + 57] = 3;
    EXPECT_NO_THROW(DovinaExtraValue::Parse(notAClass));
    EXPECT_TRUE(log.Contains("ClassWithMembersAndTypes error"));
}

TEST(DovinaPreloadAsset, ExclusionsFromChildrenAndValuesFromTheSprite) {
    engine::Scene scene;
    engine::Object* item = scene.CreateObject("hat");
    // The expected list below shows the rules: the prefix matches in either case, a flag may be
    // given by name or by number (17 is Hair), and an unknown name such as "wings" is skipped.
    // Duplicates are kept, in child order.
    for (const char* child : {"exclude_hair", "EXCLUDE_17", "Exclude_wings", "EXCLUDE_ClothesTop", "mesh"}) {
        scene.CreateObject(child, &item->GetTransform());
    }
    auto texture = DovinaExtraValue::EncodeToSprite(SyntheticDovinaBody::Make().extraValuePayload);
    auto* sprite = item->AddComponent<DovinaSpriteComponent>();
    sprite->spriteName = "DovinaExtraValue";
    // The component gets a raw pointer, so the local texture has to outlive its use by both
    // preload assets.
    sprite->texture = texture.get();
    DovinaPreloadAsset preload(*item);
    preload.Initialize();
    ASSERT_TRUE(preload.ExcludeProperties());
    EXPECT_EQ(*preload.ExcludeProperties(), (std::vector<DovinaPropertyFlag>{DovinaPropertyFlag::Hair, DovinaPropertyFlag::Hair,
                                                                             DovinaPropertyFlag::ClothesTop}));
    ASSERT_TRUE(preload.extraValue);
    EXPECT_EQ(preload.extraValue->StringValue, "waist band");

    engine::Object* plain = scene.CreateObject("plain");
    auto* other = plain->AddComponent<DovinaSpriteComponent>();
    // The texture is the same valid one, so only the sprite's name can be why no value is read.
    other->spriteName = "Something";
    other->texture = texture.get();
    DovinaPreloadAsset none(*plain);
    none.Initialize();
    EXPECT_FALSE(none.extraValue);
    // Without exclusions the result is a null pointer, not an empty list, so callers must check it
    // before dereferencing.
    EXPECT_EQ(none.ExcludeProperties(), nullptr);
}

} // namespace
} // namespace qv
