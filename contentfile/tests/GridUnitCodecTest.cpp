/*
 * Checks how a graph of GridUnit objects is turned into bytes and back, through both S and
 * ProtocolBufferSerializer. The starting unit has key 0 without writing it; a later unit is
 * written in an envelope with a new key and from then on named by that key, which is what lets
 * cycles be stored. The tests serialize a graph or hand in raw hex, read it back and compare
 * values and pointer identity. Failures surface in two ways: S throws SerializationError, while
 * the stream reader logs a message and returns null.
 */
#include <gtest/gtest.h>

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

// The length is passed apart from the stream, so the two can disagree; this helper always makes
// them match.
std::shared_ptr<GridUnit> FromStream(const std::vector<std::uint8_t>& bytes) {
    std::istringstream in(std::string(bytes.begin(), bytes.end()));
    return ProtocolBufferSerializer::DeserializeGridUnitData(in, static_cast<std::int64_t>(bytes.size()));
}

TEST(GridUnitCodec, TwoUnitsReferringToEachOther) {
    GridUnit top, next;
    top.X = 1;
    top.Y = 2;
    next.X = 1;
    next.Y = 3;
    top.adjacentTiles = std::vector<GridUnit*>{&next};
    next.adjacentTiles = std::vector<GridUnit*>{&top};
    const auto bytes = ProtocolBufferSerializer::SerializeGridUnit(top);
    // 08 01 10 02 is X=1, Y=2. 1A 0C opens a 12-byte neighbour envelope: 10 01 gives new key 1,
    // and 52 08 an 8-byte unit with X=1, Y=3, whose own neighbour 1A 02 08 00 refers back to key
    // 0.
    EXPECT_EQ(bytes, Hex("08 01 10 02 1A 0C 10 01 52 08 08 01 10 03 1A 02 08 00"));

    auto head = FromStream(bytes);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->Y, 2);
    ASSERT_EQ(head->adjacentTiles->size(), 1u);
    GridUnit* b = (*head->adjacentTiles)[0];
    EXPECT_EQ(b->Y, 3);
    EXPECT_EQ((*b->adjacentTiles)[0], head.get());

    // The library's own reading of the same bytes agrees on the layout.
    pb::GridUnit message;
    ASSERT_TRUE(message.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(message.adjacent_tiles(0).new_key(), 1);
    EXPECT_EQ(message.adjacent_tiles(0).unit().adjacent_tiles(0).existing_key(), 0);
}

TEST(GridUnitCodec, ThreeUnitsListingEachOtherShareObjects) {
    GridUnit u[3];
    for (int i = 0; i < 3; ++i) {
        u[i].X = i;
        u[i].walkable = 1;
        u[i].enabled = static_cast<std::uint8_t>(i);
        u[i].actualPosition = SerializedVector3{float(i), 0, -1};
        u[i].adjacentTiles = std::vector<GridUnit*>{};
        for (int j = 0; j < 3; ++j) {
            if (j != i) u[i].adjacentTiles->push_back(&u[j]);
        }
    }
    u[0].adjacentTiles->push_back(nullptr);  // absent neighbours are not written
    auto head = S::DeserializeGrid(S::Serialize(u[0]));
    ASSERT_TRUE(head);
    GridUnit* a = head.get();
    ASSERT_EQ(a->adjacentTiles->size(), 2u);
    GridUnit* b = (*a->adjacentTiles)[0];
    GridUnit* c = (*a->adjacentTiles)[1];
    EXPECT_EQ(b->X, 1);
    EXPECT_EQ(c->X, 2);
    // Pointers are compared, not values, so a second copy of any unit would fail here.
    EXPECT_EQ(*b->adjacentTiles, (std::vector<GridUnit*>{a, c}));
    EXPECT_EQ(*c->adjacentTiles, (std::vector<GridUnit*>{a, b}));
    EXPECT_EQ(c->enabled, 2);
    EXPECT_EQ(c->actualPosition, (SerializedVector3{2, 0, -1}));
}

TEST(GridUnitCodec, LongChainsNeitherRecurseNorFail) {
    constexpr int n = 200000;
    std::vector<GridUnit> units(n);
    for (int i = 0; i < n; ++i) {
        units[i].X = i;
        units[i].adjacentTiles = std::vector<GridUnit*>{};
        // The next unit goes in ahead of the previous one, so slot 0 leads forward and back()
        // leads backward. The walk below rests on this order and stops at the last unit, whose
        // slot 0 holds X = n - 2.
        if (i + 1 < n) units[i].adjacentTiles->push_back(&units[i + 1]);
        if (i > 0) units[i].adjacentTiles->push_back(&units[i - 1]);
    }
    auto head = S::DeserializeGrid(S::Serialize(units[0]));
    ASSERT_TRUE(head);
    const GridUnit* p = head.get();
    int count = 1;
    while (!p->adjacentTiles->empty() && (*p->adjacentTiles)[0]->X == p->X + 1) {
        const GridUnit* next = (*p->adjacentTiles)[0];
        ASSERT_EQ(next->adjacentTiles->back(), p);
        p = next;
        ++count;
    }
    EXPECT_EQ(count, n);
    EXPECT_EQ(p->X, n - 1);
}

TEST(GridUnitCodec, BadReferencesFailAndAreLogged) {
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"unregistered key", "1A 0C 10 01 52 08 08 01 10 03 1A 02 08 05"},  // two units registered, key 5
        {"key out of sequence", "1A 04 10 02 52 00"},
        {"unit without a new key", "1A 02 52 00"},
        {"negative key", "1A 0B 08 FF FF FF FF FF FF FF FF FF 01"},
        {"reference to a key without a unit", "1A 02 10 01 1A 02 08 01"},
        {"truncated envelope", "1A 05 10 01 52 08 08"},
        {"wrong wire type", "1D 00 00 00 00"},
    };
    for (const auto& [name, hex] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(S::DeserializeGrid(Hex(hex)), SerializationError);
        // Capturing starts after the throwing call, so the message has to come from the stream
        // reader.
        engine::LogCapture log;
        EXPECT_EQ(FromStream(Hex(hex)), nullptr);
        EXPECT_TRUE(log.Contains("Unable to deserialize grid unit: ")) << name;
    }
    // A stream shorter than the length is reported the same way.
    engine::LogCapture log;
    std::istringstream in("\x08\x01");
    EXPECT_EQ(ProtocolBufferSerializer::DeserializeGridUnitData(in, 50), nullptr);
    EXPECT_TRUE(log.Contains("Unable to deserialize grid unit: "));
}

TEST(GridUnitCodec, UnknownFieldsAreSkippedAndLaterScalarsWin) {
    // X arrives as 1 and then as 2. 40 07 and 60 01 carry fields 8 and 12, which are passed over.
    // The two 22 05 messages set one coordinate each, 1.0 in field 1 and 1.0 in field 2, which
    // gives {1, 1, 0}.
    auto head = S::DeserializeGrid(Hex("08 01 40 07 08 02 1A 04 60 01 08 00 22 05 0D 00 00 80 3F 22 05 15 00 00 80 3F"));
    ASSERT_TRUE(head);
    EXPECT_EQ(head->X, 2);
    ASSERT_EQ(head->adjacentTiles->size(), 1u);
    EXPECT_EQ((*head->adjacentTiles)[0], head.get());
    EXPECT_EQ(head->actualPosition, (SerializedVector3{1, 1, 0}));  // repeated message fields merge
}

} // namespace
} // namespace qv
