/*
 * Exercises the buffered and the streamed player without a mixer, calling the clip's callbacks by
 * hand on the test's own thread, which is what makes ChainSamples and PoolCount usable between
 * reads. A buffered player is judged by the data its clip holds once constructed. A streamed one
 * is judged by what OnAudioRead writes, which is silence until OnAudioSetPosition has been called.
 * Other tests feed in missing, damaged and falsely labelled files, and check when the decoder id
 * and the open file are given up.
 */
#include "render/audio/BufferedAudioPlayer.h"
#include "render/audio/StreamedAudioPlayer.h"

#include "OggTestUtil.h"
#include "engine/Log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using qv::AudioDecoder;
using qv::AudioPlayerBase;
using qv::BufferedAudioPlayer;
using qv::StreamedAudioPlayer;

// Whether this process holds the file open.
bool HeldOpen(const std::string& path) {
    // Entries under /proc/self/fd point to resolved paths, so links in the given path are resolved
    // too. This throws if the file does not exist.
    const auto target = std::filesystem::canonical(path);
    std::error_code error;
    // With an error code given, a directory that cannot be read makes an empty loop, and the
    // answer is then false.
    for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code linkError;
        // A descriptor may be closed between listing and reading it. The link then comes back as
        // an empty path, which matches nothing.
        if (std::filesystem::read_symlink(fd.path(), linkError) == target) return true;
    }
    return false;
}

class AudioPlayerTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(AudioDecoder::ActiveCount(), 0u); }

    // Reads `count` floats at a time from a streamed player until `total` floats were read.
    static std::vector<float> ReadStream(StreamedAudioPlayer& player, int count, std::size_t total) {
        std::vector<float> out;
        std::vector<float> chunk(static_cast<std::size_t>(count));
        while (out.size() < total) {
            // 99 is far outside the range of the decoded sound, so a float the player failed to
            // write shows up as a mismatch.
            std::fill(chunk.begin(), chunk.end(), 99.0f);
            player.OnAudioRead(chunk.data(), count);
            out.insert(out.end(), chunk.begin(), chunk.end());
        }
        // Reads are whole chunks: a total of 5000 at 1024 takes five reads, and the last 120
        // floats are dropped here. The player has moved on by 5120, so a following call does not
        // continue exactly where this result ends.
        out.resize(total);
        return out;
    }

    oggtest::ScratchDir dir;
};

TEST_F(AudioPlayerTest, BufferedPlayerHoldsTheWholeDecodedSoundInItsClip) {
    for (const int channels : {1, 2}) {
        const std::string path = oggtest::WriteSine(dir.File("a.ogg"), 50000, channels, 44100);
        // The reference length of 1234 differs from the real 50000 on purpose: it is only handed
        // back, while the clip is sized by the decoded sound.
        BufferedAudioPlayer player(5, "music", path, 1234, 4096);
        const auto& clip = player.GetAudioClip();
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->Name(), "music");
        EXPECT_EQ(clip->Samples(), 50000);
        EXPECT_EQ(clip->Channels(), channels);
        EXPECT_EQ(clip->Frequency(), 44100);
        EXPECT_FALSE(clip->IsStreamed());
        EXPECT_EQ(clip->LoadState(), engine::AudioDataLoadState::Loaded);
        EXPECT_EQ(player.GetSamplesLength(), 50000 * channels); // floats, for this player
        EXPECT_EQ(player.GetReferenceLength(), 1234);
        std::vector<float> data(static_cast<std::size_t>(50000 * channels));
        ASSERT_TRUE(clip->GetData(data, 0));
        EXPECT_EQ(data, oggtest::ReferenceDecode(path));
    }
}

TEST_F(AudioPlayerTest, BufferedClipOutlivesItsDecoderButNotTheWholePlayer) {
    const std::string path = oggtest::WriteSine(dir.File("a.ogg"), 20000, 2, 22050);
    engine::AudioClipPtr kept;
    {
        // The fresh-clip use: a buffer as large as the sound, the decoder released at once.
        BufferedAudioPlayer player(6, "fresh", path, 20000, 20000 * 2);
        player.DestroyDecoder();
        EXPECT_FALSE(AudioDecoder::IsActive(6));
        // This shared pointer keeps the clip alive past the player. The player's destructor must
        // not destroy it, unlike that of a streamed player, whose clip reads from the player.
        kept = player.GetAudioClip();
    }
    EXPECT_FALSE(kept->IsDestroyed());
    std::vector<float> data(40000);
    EXPECT_TRUE(kept->GetData(data, 0));
    EXPECT_EQ(data, oggtest::ReferenceDecode(path));

    // Id 6 can be taken again because the first player's decoder is gone.
    BufferedAudioPlayer player(6, "whole", path, 20000, 4096);
    // Destroy, unlike DestroyDecoder or the destructor, takes the clip along with the decoder.
    player.Destroy();
    EXPECT_TRUE(player.GetAudioClip()->IsDestroyed());
    EXPECT_FALSE(AudioDecoder::IsActive(6));
}

TEST_F(AudioPlayerTest, StreamedPlayerSizesItsCacheAndPoolFromTheStream) {
    // In all four cases the expected cache is the rate divided by the channel count: 44100 in
    // stereo and 22050 in mono both give 22050 floats, and so the same pool of 10 blocks.
    struct Case {
        int channels, rate, cacheSize;
        std::size_t pool;
    };
    for (const Case c : {Case{2, 44100, 22050, 10}, Case{1, 22050, 22050, 10}, Case{1, 8000, 8000, 3},
                         Case{2, 48000, 24000, 11}}) {
        SCOPED_TRACE(::testing::Message() << c.channels << " channels " << c.rate << " Hz");
        const std::string path = oggtest::WriteSine(dir.File("a.ogg"), 9000, c.channels, c.rate);
        StreamedAudioPlayer player(8, "stream", path, 9000);
        EXPECT_EQ(player.GetCacheSize(), c.cacheSize);
        EXPECT_EQ(player.PoolCount(), c.pool);
        const auto& clip = player.GetAudioClip();
        EXPECT_TRUE(clip->IsStreamed());
        EXPECT_EQ(clip->Samples(), 9000);
        EXPECT_EQ(clip->Channels(), c.channels);
        EXPECT_EQ(clip->Frequency(), c.rate);
        EXPECT_EQ(player.GetSamplesLength(), 9000); // frames, for this player
    }
}

TEST_F(AudioPlayerTest, StreamedReadsBeforeTheFirstPositionAreSilentAndCounted) {
    const std::string path = oggtest::WriteSine(dir.File("a.ogg"), 50000, 2, 44100);
    StreamedAudioPlayer player(9, "stream", path, 50000);
    // Filled with 7 so that silence has to be written, not just left in place.
    std::vector<float> out(2048, 7.0f);
    player.OnAudioRead(out.data(), 2048);
    player.OnAudioRead(out.data(), 1000);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
    // 2048 plus 1000 floats; the count is in floats, not frames.
    EXPECT_EQ(player.GetPrebufferedSamples(), 3048);
    EXPECT_FALSE(player.IsStreaming());
    player.OnAudioSetPosition(0);
    EXPECT_TRUE(player.IsStreaming());
    // Setting the position has already decoded a full cache, before any read asks for data.
    EXPECT_GE(player.ChainSamples(), player.GetCacheSize());
}

TEST_F(AudioPlayerTest, StreamedReadsGiveTheDecodedSamplesKeepTheCacheFullAndEndInSilence) {
    const int frames = 100000;
    const std::string path = oggtest::WriteSine(dir.File("a.ogg"), frames, 2, 44100);
    const std::vector<float> reference = oggtest::ReferenceDecode(path);
    // 30000 floats are more than the whole cache of 22050, so such a read cannot be served from
    // what was decoded ahead and has to decode more on the way.
    for (const int count : {4096, 2048, 1000, 30000}) {
        SCOPED_TRACE(count);
        StreamedAudioPlayer player(10, "stream", path, frames);
        player.OnAudioSetPosition(0);
        std::vector<float> got;
        std::vector<float> chunk(static_cast<std::size_t>(count));
        while (got.size() < reference.size()) {
            player.OnAudioRead(chunk.data(), count);
            got.insert(got.end(), chunk.begin(), chunk.end());
            // The last read may go past the end, and the inner minimum keeps this unsigned
            // difference from wrapping. With reads of 30000 the seventh brings the total to 210000
            // against 200000 in the reference, so nothing is left and 10000 floats must be
            // silence.
            const std::size_t left = reference.size() - std::min(got.size(), reference.size());
            // Decoded ahead by the cache, unless the stream has less left.
            // Refilled whenever a block is used up, so at most one block short of it.
            ASSERT_GE(static_cast<std::size_t>(player.ChainSamples()),
                      std::min<std::size_t>(left, static_cast<std::size_t>(player.GetCacheSize() -
                                                                           AudioPlayerBase::BUFFER_SIZE)))
                << got.size();
        }
        ASSERT_EQ(std::vector<float>(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(reference.size())), reference);
        EXPECT_TRUE(std::all_of(got.begin() + static_cast<std::ptrdiff_t>(reference.size()), got.end(),
                                [](float v) { return v == 0.0f; }));
        // Past the end every read is silence.
        std::fill(chunk.begin(), chunk.end(), 5.0f);
        player.OnAudioRead(chunk.data(), count);
        EXPECT_TRUE(std::all_of(chunk.begin(), chunk.end(), [](float v) { return v == 0.0f; }));
        // The pool is reused, not grown without bound.
        EXPECT_LE(player.PoolCount() + 1, 64u);
    }
}

TEST_F(AudioPlayerTest, StreamedSeekDropsWhatWasDecodedAndStartsAgainThere) {
    const int frames = 80000;
    const std::string path = oggtest::WriteSine(dir.File("a.ogg"), frames, 1, 22050);
    const std::vector<float> reference = oggtest::ReferenceDecode(path);
    StreamedAudioPlayer player(12, "stream", path, frames);
    player.OnAudioSetPosition(0);
    // Leaves a partly read chain behind, so the first seek has something to drop.
    ReadStream(player, 1024, 5000);
    // A jump ahead, one back, one close to the end, and one back to the start after the stream has
    // run out.
    for (const int position : {40000, 3, 79000, 0}) {
        SCOPED_TRACE(position);
        player.OnAudioSetPosition(position);
        // The clip is mono, so frames and floats count alike. From 79000 only 1000 of the 80000
        // are left, and the comparison stops there.
        const std::size_t n = std::min<std::size_t>(20000, reference.size() - static_cast<std::size_t>(position));
        const std::vector<float> got = ReadStream(player, 1024, n);
        ASSERT_EQ(got, std::vector<float>(reference.begin() + position, reference.begin() + position +
                                                                               static_cast<std::ptrdiff_t>(n)));
    }
}

TEST_F(AudioPlayerTest, MissingFileGivesEmptyClipsAndSilenceWithoutACrash) {
    engine::LogCapture log;
    const std::string path = dir.File("missing.ogg");
    BufferedAudioPlayer buffered(13, "buffered", path, 500, 4096);
    EXPECT_EQ(buffered.GetAudioClip()->Samples(), 0);
    EXPECT_EQ(buffered.GetAudioClip()->Channels(), 0);
    StreamedAudioPlayer streamed(14, "streamed", path, 500);
    // With no rate and no channels there is nothing to cache, but setting a position and reading
    // must still work, the read writing silence over the 3s.
    EXPECT_EQ(streamed.GetCacheSize(), 0);
    EXPECT_EQ(streamed.PoolCount(), 0u);
    EXPECT_EQ(streamed.GetAudioClip()->Samples(), 0);
    EXPECT_EQ(streamed.GetAudioClip()->Channels(), 0);
    streamed.OnAudioSetPosition(0);
    std::vector<float> out(2048, 3.0f);
    streamed.OnAudioRead(out.data(), 2048);
    EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
    // One error for each player; seeking and reading the empty clip add none.
    EXPECT_EQ(log.Texts(engine::LogLevel::Error).size(), 2u);
}

// The cache file of a player can be deleted as soon as the player let go of it: nothing of ours
// still holds it, so there is nothing to wait for.
TEST_F(AudioPlayerTest, PlayersLetGoOfTheirFileWhenTheirDecoderGoes) {
    const std::string path = oggtest::WriteSine(dir.File("a.ogg"), 20000, 2, 44100);
    {
        StreamedAudioPlayer streamed(18, "streamed", path, 20000);
        streamed.OnAudioSetPosition(0);
        // Checked first so that the later false means the file was closed, not that the lookup
        // never finds it.
        EXPECT_TRUE(HeldOpen(path));
        streamed.Destroy();
        EXPECT_FALSE(HeldOpen(path));
    }
    {
        BufferedAudioPlayer buffered(19, "buffered", path, 20000, 20000);
        // The clip is already complete here, yet the file stays open until the decoder goes.
        EXPECT_TRUE(HeldOpen(path));
        buffered.DestroyDecoder();
        EXPECT_FALSE(HeldOpen(path));
        EXPECT_EQ(buffered.GetAudioClip()->Samples(), 20000);
    }
    {
        // Nothing is called on this player, so its destructor alone must close the file.
        BufferedAudioPlayer dropped(20, "dropped", path, 20000, 4096);
    }
    EXPECT_FALSE(HeldOpen(path));
}

TEST_F(AudioPlayerTest, PlayersRefuseAnIdThatALiveDecoderHas) {
    const std::string path = oggtest::WriteSine(dir.File("a.ogg"), 5000, 2, 44100);
    StreamedAudioPlayer first(15, "first", path, 5000);
    // Both kinds of player list their decoders in the same table, so a streamed player blocks a
    // buffered one too. Neither refused constructor may free the id that the first player holds.
    EXPECT_THROW(BufferedAudioPlayer(15, "second", path, 5000, 4096), std::invalid_argument);
    EXPECT_THROW(StreamedAudioPlayer(15, "third", path, 5000), std::invalid_argument);
    EXPECT_TRUE(AudioDecoder::IsActive(15));
}

TEST_F(AudioPlayerTest, DamagedFilesGiveEmptyOrShorterClipsAndAClearError) {
    const int frames = 3 * 44100;
    const std::vector<std::uint8_t> good = oggtest::NoisyOgg(frames, 2, 44100);
    ASSERT_GT(good.size(), 30000u); // cut in half, it still has its headers
    std::vector<std::vector<std::uint8_t>> inputs;
    // An empty file, the shortest of the damaged inputs.
    inputs.push_back({});
    inputs.push_back(std::vector<std::uint8_t>(good.begin(), good.begin() + 100));
    inputs.push_back(std::vector<std::uint8_t>(good.begin(), good.begin() + 4500)); // headers, hardly any audio
    inputs.push_back(std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(good.size() / 2)));
    std::vector<std::uint8_t> scrambled = good;
    // Alters every 97th byte, starting with the first: the 'O' of the page marker, 79, becomes
    // 152, since 79 * 31 + 7 is 2456. A picked byte can never keep its value, because the change,
    // 30 times the byte plus 7, is odd.
    for (std::size_t i = 0; i < scrambled.size(); i += 97) scrambled[i] = static_cast<std::uint8_t>(scrambled[i] * 31 + 7);
    inputs.push_back(scrambled);
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = oggtest::WriteBytes(dir.File("damaged.ogg"), inputs[i]);
        engine::LogCapture log;
        BufferedAudioPlayer buffered(16, "buffered", path, frames, 4096);
        StreamedAudioPlayer streamed(17, "streamed", path, frames);
        const auto& clip = buffered.GetAudioClip();
        EXPECT_LE(clip->Samples(), frames);
        // However much of the damaged file can be used, both players must arrive at the same
        // length.
        EXPECT_EQ(streamed.GetAudioClip()->Samples(), clip->Samples());
        // Some of these inputs may still play in part, so an error is demanded only when the clip
        // came out empty.
        if (clip->Samples() == 0) {
            EXPECT_FALSE(log.Texts(engine::LogLevel::Error).empty());
        }
        streamed.OnAudioSetPosition(0);
        // Reads the full undamaged length even if the clip is shorter. The floats are not
        // compared; what counts is that reading past the damage returns. ReadStream counts the
        // floats handed out, so it ends without the stream's help.
        ReadStream(streamed, 2048, static_cast<std::size_t>(frames) * 2);
    }
}

// A header's claims are no sizes: a stream claiming hours (or a length past the int range) gives
// a clip of the frames it holds, and a claimed rate of two billion Hz sizes no cache by it.
TEST_F(AudioPlayerTest, HeaderClaimsSizeNothing) {
    const std::vector<std::uint8_t> real = oggtest::SineOgg(4000, 2, 22050);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    // Cut to 32 bits, the second claim would read 100 frames, fewer than the 4000 that were
    // encoded.
    const Case cases[] = {
        {"claims 2^31 frames", oggtest::ClaimingLength(real, 0x7FFFFFF0u)},  // 16 GB of floats
        {"claims past the int range", oggtest::ClaimingLength(real, (1ull << 32) + 100)},
        {"claims a huge rate", oggtest::ClaimingRate(real, 0x7FFFFFFFu)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The files stay tiny, so whatever is allocated by a claim would have no data behind it.
        ASSERT_LT(c.bytes.size(), 9000u);
        const std::string path = oggtest::WriteBytes(dir.File("claim.ogg"), c.bytes);
        // Decoded from the altered file rather than from the real one, as the players are given
        // the altered one too.
        const std::vector<float> reference = oggtest::ReferenceDecode(path);
        // With an empty reference the comparisons below would hold without proving anything.
        ASSERT_GT(reference.size(), 0u);
        {
            BufferedAudioPlayer buffered(21, "buffered", path, 4000, 4096);
            const auto& clip = buffered.GetAudioClip();
            // The offset counts floats, not frames, and ends at the number really decoded.
            EXPECT_EQ(buffered.GetSampleOffset(), static_cast<int>(reference.size()));
            EXPECT_EQ(static_cast<std::size_t>(clip->Samples() * clip->Channels()), reference.size());
            std::vector<float> data(reference.size());
            ASSERT_TRUE(clip->GetData(data, 0));
            EXPECT_EQ(data, reference);
        }
        StreamedAudioPlayer streamed(22, "streamed", path, 4000);
        // The limit is a rate, but it also bounds the cache in floats: a claim of 2147483647 Hz
        // may not lead to more than 192000, nor to a pool holding more than that.
        EXPECT_LE(streamed.GetCacheSize(), StreamedAudioPlayer::MAX_CACHE_RATE);
        EXPECT_LE(streamed.PoolCount() * AudioPlayerBase::BUFFER_SIZE,
                  static_cast<std::size_t>(StreamedAudioPlayer::MAX_CACHE_RATE));
    }
}

} // namespace
