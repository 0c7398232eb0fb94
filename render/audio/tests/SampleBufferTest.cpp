/*
 * Checks a block of floats that is filled once, marked with its readable length, then read out in
 * pieces. FillBuffer, or a direct write followed by Consume, sets that length. TryConsume then
 * copies from the block's own read position and moves the caller's offset and remaining count
 * along. Reset makes the block reusable.
 */
#include "render/audio/SampleBuffer.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace {

using qv::SampleBuffer;

// Sample i holds i + 1, so a copied value tells which index it came from and cannot be confused
// with the -1 that pads the targets. All size floats are written, but only the first count become
// readable.
SampleBuffer Filled(int size, int count) {
    SampleBuffer b(size, 0);
    std::iota(b.GetBuffer(), b.GetBuffer() + size, 1.0f);
    b.Consume(0, count);
    return b;
}

TEST(SampleBufferTest, NewAndResetBlocksSpanTheWholeBufferUnused) {
    SampleBuffer b(16, 4);
    EXPECT_EQ(b.GetTimeStamp(), 4);
    EXPECT_EQ(b.GetStopIndex(), 16);
    EXPECT_EQ(b.SamplesAvailable(), 16);
    EXPECT_FALSE(b.InUse());
    SampleBuffer other(16, 5);
    b.Next = &other;
    b.Previous = &other;
    b.Consume(0, 3);
    EXPECT_TRUE(b.InUse());
    b.Reset();
    EXPECT_FALSE(b.InUse());
    EXPECT_EQ(b.SamplesAvailable(), 16);
    EXPECT_EQ(b.Next, nullptr);
    EXPECT_EQ(b.Previous, nullptr);
    // Written after Reset, so only CompleteReset can have zeroed it.
    b.GetBuffer()[2] = 5.0f;
    b.CompleteReset();
    EXPECT_EQ(b.GetBuffer()[2], 0.0f);
}

TEST(SampleBufferTest, TryConsumeCopiesWhatIsAskedAndSaysWhenTheBlockIsUsedUp) {
    struct Case {
        int filled, alreadyRead, asked;
        int copied;
        bool usedUp;
    };
    for (const Case c : {Case{10, 0, 4, 4, false}, Case{10, 0, 10, 10, true}, Case{10, 0, 25, 10, true},
                         Case{10, 6, 3, 3, false}, Case{10, 6, 4, 4, true}, Case{10, 10, 5, 0, true},
                         Case{0, 0, 0, 0, true}, Case{10, 0, 0, 0, false}}) {
        SCOPED_TRACE(::testing::Message() << c.filled << " filled, " << c.alreadyRead << " read, " << c.asked << " asked");
        SampleBuffer b = Filled(16, c.filled);
        std::vector<float> sink(64, -1.0f);
        int offset = 0, left = c.alreadyRead;
        // Moves the read position to alreadyRead first, into a separate vector so that target
        // stays untouched.
        b.TryConsume(sink, offset, left);
        std::vector<float> target(64, -1.0f);
        // A start other than 0 shows that the caller's offset is honoured. Case{10, 6, 4, 4, true}
        // puts the values 7 to 10 at target[7] to target[10], and leaves offset at 11 and left at
        // 0.
        offset = 7;
        left = c.asked;
        EXPECT_EQ(b.TryConsume(target, offset, left), c.usedUp);
        EXPECT_EQ(offset, 7 + c.copied);
        EXPECT_EQ(left, c.asked - c.copied);
        EXPECT_EQ(b.SamplesAvailable(), c.filled - c.alreadyRead - c.copied);
        for (int i = 0; i < 64; ++i) {
            const float expected = i >= 7 && i < 7 + c.copied ? static_cast<float>(c.alreadyRead + i - 7 + 1) : -1.0f;
            ASSERT_EQ(target[static_cast<std::size_t>(i)], expected) << i;
        }
    }
}

TEST(SampleBufferTest, FillBufferTakesWhatFitsAndMarksItWritten) {
    SampleBuffer b(8, 0);
    const std::vector<float> source{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // From index 2 the source still has 10 floats, so the block's size of 8 is the limit here.
    EXPECT_EQ(b.FillBuffer(source, 20, 2), 8);
    EXPECT_EQ(b.GetStopIndex(), 8);
    EXPECT_TRUE(b.InUse());
    EXPECT_EQ(b.GetBuffer()[0], 3.0f);
    EXPECT_EQ(b.GetBuffer()[7], 10.0f);
    b.Reset();
    EXPECT_EQ(b.FillBuffer(source, 3, 10), 2); // only two floats left in the source
    EXPECT_EQ(b.GetStopIndex(), 2);
    EXPECT_EQ(b.GetBuffer()[1], 12.0f);
}

} // namespace
