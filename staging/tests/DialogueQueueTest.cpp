/*
 * Sends a dialogue entry through a manuscript's packet queue and checks the instruction it becomes
 * and the JSON saved from it. The fixture sets up the timeline world first and then registers the
 * dialogue kind, which the queue needs to build the entry. The answer comes through a callback
 * while frames are stepped, so the test looks at the timeline once the answer is in.
 */
#include "manuscript/tests/TimelineTestKit.h"

#include "staging/DialogueInstruction.h"

#include <gtest/gtest.h>

namespace qv::test {
namespace {

class DialogueQueueTest : public TimelineWorld {
protected:
    void SetUp() override {
        TimelineWorld::SetUp();
        DialogueInstruction::RegisterKind(kinds);
    }
};

// The recording flags were once required, and an entry without them failed inside the queue.
TEST_F(DialogueQueueTest, ALineWithoutRecordingFlagsIsAddedAndKeptAsItCame) {
    Manuscript* m = Open({Entry("scene", "S", 100)});
    engine::Json line = {{"type", "dialogue"},
                         {"parameters",
                          {{"GUID", "11111111-2222-3333-4444-555555555555"},
                           {"character", {{"id", "ann"}}},
                           {"expression", {{"id", "talk"}}},
                           {"text", {{"text", "Hi"}}}}}};
    std::optional<bool> result;
    m->AddPacketToQueue(std::make_shared<UpdatePacket>(std::make_shared<engine::Json>(line), 1, false,
                                                       UpdatePacketType::Add, std::nullopt,
                                                       [&](bool ok, const engine::Json&, Manuscript*) { result = ok; }));
    // Stops at the first answer, true or false, or after 30 frames; an empty result afterwards
    // therefore means that no answer came, not that the entry was refused.
    for (int i = 0; i < 30 && !result; ++i) stepper.Step(1);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(*result);
    auto* added = dynamic_cast<DialogueInstruction*>(m->GetPlayableContainerAtIndex(1)->instruction.Get());
    ASSERT_NE(added, nullptr);
    EXPECT_FALSE(added->IsRecorded());
    EXPECT_FALSE(added->PlayRecording());
    const engine::Json saved = SavedDocument()["contents"]["instructions"];
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1]["parameters"]["text"]["text"], "Hi");
    EXPECT_EQ(saved[1]["parameters"]["GUID"], "11111111-2222-3333-4444-555555555555");
}

} // namespace
} // namespace qv::test
