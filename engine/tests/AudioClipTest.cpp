/*
 * Checks audio clips by themselves, with no mixer started. Clips are built through Create or the
 * MakeClip helper, and the tests look at the shape they report, at sample data going in and out,
 * and at what is left after Destroy. Offsets and lengths count frames, while the data vectors hold
 * interleaved floats, so a stereo frame takes two of them. The DataCase rows drive one
 * parameterised test through the wrapping rules.
 */
#include "AudioTestUtil.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

using engine::AudioClip;
using engine::AudioDataLoadState;

namespace {

TEST(AudioClip, DescribesItsShape) {
    // Length comes from frames and rate alone: 66150 / 44100 = 1.5 seconds, whatever the channel
    // count.
    auto clip = AudioClip::Create("voice", 66150, 2, 44100, false);
    EXPECT_EQ(clip->Name(), "voice");
    EXPECT_EQ(clip->Samples(), 66150);
    EXPECT_EQ(clip->Channels(), 2);
    EXPECT_EQ(clip->Frequency(), 44100);
    EXPECT_FLOAT_EQ(clip->Length(), 1.5f);
    EXPECT_FALSE(clip->IsStreamed());
    EXPECT_EQ(clip->LoadState(), AudioDataLoadState::Loaded);
    std::vector<float> data(4, 1.0f);
    ASSERT_TRUE(clip->GetData(data, 0));
    EXPECT_EQ(data, std::vector<float>(4, 0.0f)); // starts silent
}

TEST(AudioClip, EmptyShapesAreHarmless) {
    // Zero and negative sizes both end up as an empty shape, and its length is 0 instead of the
    // result of dividing by a zero rate.
    for (auto clip : {AudioClip::Create("none", 0, 0, 0, false), AudioClip::Create("bad", -5, -1, -8, false)}) {
        EXPECT_EQ(clip->Samples(), 0);
        EXPECT_EQ(clip->Channels(), 0);
        EXPECT_EQ(clip->Length(), 0.0f);
        std::vector<float> data(2);
        EXPECT_FALSE(clip->GetData(data, 0));
        EXPECT_FALSE(clip->SetData(data, 0));
    }
}

struct DataCase {
    const char* name;
    int offset;                // frames
    std::vector<float> write;  // SetData at offset into a zeroed 4-frame stereo clip
    std::vector<float> stored; // the whole clip afterwards
};

void PrintTo(const DataCase& c, std::ostream* os) { *os << c.name; }

class AudioClipData : public ::testing::TestWithParam<DataCase> {};

TEST_P(AudioClipData, SetDataWritesFromTheOffsetAndWraps) {
    const DataCase& c = GetParam();
    auto clip = AudioClip::Create("data", 4, 2, 48000, false);
    // The offset counts frames: in the case that starts at frame 3, values 1 and 2 land in floats
    // 6 and 7, and 3 and 4 carry on at floats 0 and 1.
    ASSERT_TRUE(clip->SetData(c.write, c.offset)) << c.name;
    std::vector<float> all(8);
    ASSERT_TRUE(clip->GetData(all, 0));
    EXPECT_EQ(all, c.stored) << c.name;
    // Reading back from the same offset gives what was written.
    std::vector<float> back(c.write.size());
    ASSERT_TRUE(clip->GetData(back, c.offset));
    // The ten-value case overwrites its own first frame with 9 and 10, so reading back cannot
    // return what was written.
    if (c.write.size() <= 8) {
        EXPECT_EQ(back, c.write) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, AudioClipData,
                         ::testing::Values(DataCase{"start", 0, {1, 2, 3, 4}, {1, 2, 3, 4, 0, 0, 0, 0}},
                                           DataCase{"middle", 1, {1, 2}, {0, 0, 1, 2, 0, 0, 0, 0}},
                                           DataCase{"wraps past the end", 3, {1, 2, 3, 4}, {3, 4, 0, 0, 0, 0, 1, 2}},
                                           DataCase{"offset beyond the end wraps", 5, {1, 2}, {0, 0, 1, 2, 0, 0, 0, 0}},
                                           DataCase{"more than the clip keeps the last lap", 0,
                                                    {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                                                    {9, 10, 3, 4, 5, 6, 7, 8}}));

TEST(AudioClip, GetDataWrapsRoundTheClipAsOftenAsAsked) {
    auto clip = AudioClip::Create("loop", 2, 1, 48000, false);
    const std::vector<float> two{0.5f, -0.5f};
    ASSERT_TRUE(clip->SetData(two, 0));
    std::vector<float> out(5);
    ASSERT_TRUE(clip->GetData(out, 1));
    EXPECT_EQ(out, (std::vector<float>{-0.5f, 0.5f, -0.5f, 0.5f, -0.5f}));
    // A negative offset is refused, unlike one past the end, which wraps.
    EXPECT_FALSE(clip->GetData(out, -1));
    EXPECT_FALSE(clip->SetData(two, -1));
}

TEST(AudioClip, StreamedClipsHaveNoDataToGetOrSet) {
    auto clip = AudioClip::Create("stream", 1000, 2, 44100, true, [](float*, int) {}, [](int) {});
    EXPECT_TRUE(clip->IsStreamed());
    std::vector<float> data(4);
    EXPECT_FALSE(clip->GetData(data, 0));
    EXPECT_FALSE(clip->SetData(data, 0));
}

TEST(AudioClip, DestroyReleasesTheDataAndItsCallbacks) {
    // The lambda holds a copy of this pointer, so the use count shows whether the clip still keeps
    // its callback: 2 while it does, 1 once Destroy has let it go.
    auto owner = std::make_shared<int>(7);
    auto clip = AudioClip::Create("stream", 10, 1, 48000, true, [owner](float*, int) {}, {});
    EXPECT_EQ(owner.use_count(), 2);
    clip->Destroy();
    EXPECT_TRUE(clip->IsDestroyed());
    EXPECT_EQ(owner.use_count(), 1);
    EXPECT_EQ(clip->LoadState(), AudioDataLoadState::Unloaded);
    // Destroy is final: loading does not bring the data back.
    EXPECT_FALSE(clip->LoadAudioData());

    auto buffered = audiotest::MakeClip(10);
    buffered->Destroy();
    std::vector<float> data(2);
    EXPECT_FALSE(buffered->GetData(data, 0));
    EXPECT_FALSE(buffered->SetData(data, 0));
    EXPECT_EQ(buffered->Samples(), 10); // the shape stays readable
}

TEST(AudioClip, LoadStateFollowsLoadAndUnload) {
    auto clip = audiotest::MakeClip(10);
    EXPECT_TRUE(clip->UnloadAudioData());
    EXPECT_EQ(clip->LoadState(), AudioDataLoadState::Unloaded);
    EXPECT_TRUE(clip->LoadAudioData());
    EXPECT_EQ(clip->LoadState(), AudioDataLoadState::Loaded);
}

} // namespace
