/*
 * Checks UpdatePacket on its own, without a manuscript: numbering from a static counter,
 * completion that reaches the callback once, and arguments read by name and type. Null or nullopt
 * stands wherever a test needs no entry, arguments or callback, and LogCapture shows whether
 * completing wrote a message.
 */
#include "manuscript/UpdatePacket.h"

#include "engine/Log.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(UpdatePacket, IdsGrowByOnePerPacketWhateverItsKind) {
    // Takes the counter as it stands, because packets made earlier in the process have already
    // moved it. With first at 5, the ids run from 5 to 12 and the counter ends at 13.
    const std::int64_t first = UpdatePacket::m_NextId;
    std::vector<std::int64_t> ids;
    for (int kind = 0; kind <= 7; ++kind) {
        UpdatePacket packet(nullptr, 0, kind >= 6, static_cast<UpdatePacketType>(kind), std::nullopt, nullptr);
        ids.push_back(packet.ID());
    }
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(ids[i], first + static_cast<std::int64_t>(i));
    EXPECT_EQ(UpdatePacket::m_NextId, first + 8);
}

TEST(UpdatePacket, CompletesOnceWithTheGivenOutcome) {
    int calls = 0;
    bool seenSuccess = false;
    engine::Json seenResult;
    UpdatePacket packet(std::make_shared<engine::Json>(engine::Json{{"type", "dialogue"}}), 3, false,
                        UpdatePacketType::Update, PacketArgs{{"forceUpdate", true}},
                        [&](bool success, const engine::Json& result, Manuscript*) {
                            ++calls;
                            seenSuccess = success;
                            seenResult = result;
                        });
    engine::LogCapture log;
    packet.Complete(true, {{"index", 3}}, nullptr);
    // Differs from the first completion in both outcome and result, so letting it through would
    // show in seenSuccess and seenResult as well as in calls.
    packet.Complete(false, engine::Json::object(), nullptr);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(seenSuccess);
    EXPECT_EQ(seenResult, (engine::Json{{"index", 3}}));
    EXPECT_TRUE(log.Contains("completed twice"));
}

TEST(UpdatePacket, WithoutCallbackCompletesSilently) {
    UpdatePacket packet(nullptr, 0, false, UpdatePacketType::Select, std::nullopt, nullptr);
    engine::LogCapture log;
    packet.Complete(true, engine::Json::object(), nullptr);
    EXPECT_TRUE(packet.IsCompleted());
    EXPECT_TRUE(log.Lines().empty());
}

TEST(UpdatePacket, ArgumentsReadByType) {
    UpdatePacket move(nullptr, 3, false, UpdatePacketType::Move, PacketArgs{{"indexFrom", 1}, {"indexTo", 3}}, nullptr);
    EXPECT_EQ(move.Arg<int>("indexTo"), 3);
    EXPECT_EQ(move.Arg<int>("indexFrom"), 1);
    // An int asked for as a bool must give nothing, not a converted true.
    EXPECT_FALSE(move.Arg<bool>("indexTo").has_value());
    EXPECT_FALSE(move.Arg<int>("missing").has_value());
    UpdatePacket none(nullptr, 0, false, UpdatePacketType::Update, std::nullopt, nullptr);
    EXPECT_FALSE(none.Arg<bool>("forceUpdate").has_value());
}

} // namespace
} // namespace qv
