/*
 * Covers a buffer that collects phonemes until their time span reaches a set length, and a ring of
 * such buffers for live use. When a buffer fills, the ring hands it to the change handler, then
 * moves on to the next one and clears it; meanwhile all phonemes also gather in a complete buffer.
 * Finalize optionally trims that buffer, passes it to the finish handler and drops both handlers,
 * so subscriptions have to be made before the phonemes arrive.
 */
#include "speech/PhonemeBuffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qv {
namespace {

// Takes the symbol first, unlike PhonemeContainer, which takes start and end before it.
PhonemeContainer P(const char* symbol, float start, float end) { return PhonemeContainer{start, end, std::string(symbol)}; }

std::vector<std::string> Symbols(const InternalBuffer& buffer) {
    std::vector<std::string> symbols;
    for (const auto& p : buffer.GetBufferData()) symbols.push_back(p.Phoneme.value_or("<none>"));
    return symbols;
}

TEST(InternalBufferTest, FillsAtItsLengthAndTracksTheSpan) {
    InternalBuffer buffer(0.1f, 4);
    // An unused buffer reports -10 for both times, while a cleared one reports 0, so the two
    // states can be told apart.
    EXPECT_EQ(buffer.FirstStartTime(), -10.0f);
    EXPECT_EQ(buffer.LastEndTime(), -10.0f);
    EXPECT_FALSE(buffer.AddPhoneme(P("a", 0.0f, 0.05f)));
    EXPECT_TRUE(buffer.AddPhoneme(P("b", 0.05f, 0.1f))) << "a span equal to the length is full";
    EXPECT_FLOAT_EQ(buffer.CurrentBufferLength(), 0.1f);
    // An earlier end does not move the last end back.
    EXPECT_TRUE(buffer.AddPhoneme(P("c", 0.02f, 0.04f)));
    // The phoneme c ends at 0.04, before the 0.1 already reached; the span stays at 0.1 and the
    // addition still reports a full buffer.
    EXPECT_FLOAT_EQ(buffer.LastEndTime(), 0.1f);
    EXPECT_EQ(buffer.NumberOfItems(), 3);

    buffer.Clear();
    EXPECT_EQ(buffer.NumberOfItems(), 0);
    EXPECT_EQ(buffer.FirstStartTime(), 0.0f);
    EXPECT_EQ(buffer.LastEndTime(), 0.0f);
    EXPECT_FLOAT_EQ(buffer.CurrentBufferLength(), 0.1f) << "kept until the next addition";
}

TEST(InternalBufferTest, DefaultValuesTileTheSpanWithSilence) {
    InternalBuffer buffer(0.1f, 4);
    // Start -0.4, length 0.1 and four phonemes give steps of 0.025, so the second one runs from
    // -0.375 to -0.35.
    buffer.SetDefaultValues(-0.4f, 0.1f, 4);
    ASSERT_EQ(buffer.NumberOfItems(), 4);
    for (int i = 0; i < 4; ++i) {
        const auto& p = buffer.GetBufferData()[static_cast<std::size_t>(i)];
        EXPECT_EQ(p.Phoneme, "sil");
        EXPECT_NEAR(p.Start, -0.4f + 0.025f * i, 1e-6);
        EXPECT_NEAR(p.End, -0.4f + 0.025f * (i + 1), 1e-6);
    }
    // The ID belongs to the object and not to its settings: two buffers made with equal arguments
    // differ.
    EXPECT_NE(buffer.GetBufferID(), InternalBuffer(0.1f, 4).GetBufferID());
}

TEST(InternalBufferTest, TrimKeepsUpToTheLastSpokenPhonemeAndPads) {
    struct Case {
        const char* name;
        std::vector<PhonemeContainer> phonemes;
        std::vector<std::string> kept;  // before the four padding phonemes
    };
    // Silence counts only at the end: leading silence is kept, and the cut comes after the last
    // phoneme that is not sil. A phoneme without a symbol is treated as speech, so it stops the
    // cut too.
    const std::vector<Case> cases = {
        {"trailing silence", {P("sil", 0, 0.1f), P("a", 0.1f, 0.2f), P("sil", 0.2f, 0.3f), P("sil", 0.3f, 0.4f)}, {"sil", "a"}},
        {"only the first is spoken", {P("a", 0, 0.1f), P("sil", 0.1f, 0.2f), P("sil", 0.2f, 0.3f)}, {"a"}},
        {"one spoken phoneme", {P("m", 0.5f, 0.6f)}, {"m"}},
        {"nothing after the speech", {P("sil", 0, 0.1f), P("a", 0.1f, 0.2f), P("b", 0.2f, 0.3f)}, {"sil", "a", "b"}},
        {"a phoneme without a symbol counts as spoken", {P("sil", 0, 0.1f), PhonemeContainer{0.1f, 0.2f, std::nullopt}, P("sil", 0.2f, 0.3f)}, {"sil", "<none>"}},
    };
    for (const Case& c : cases) {
        InternalBuffer buffer(0.1f, 100);
        for (const auto& p : c.phonemes) buffer.AddPhoneme(p);
        // The 0.35 s of padding are split over four silent phonemes of 0.0875 s. In the first case
        // the speech ends at 0.2, so the padding runs from there to 0.55.
        buffer.TrimBufferSilence(true, 0.35f);
        std::vector<std::string> expected = c.kept;
        expected.insert(expected.end(), 4, "sil");
        EXPECT_EQ(Symbols(buffer), expected) << c.name;
        const auto& data = buffer.GetBufferData();
        // Needs at least one kept phoneme, or the index would wrap around; input made only of
        // silence has its own test.
        const float lastEnd = data[c.kept.size() - 1].End;
        for (std::size_t i = c.kept.size(); i < data.size(); ++i) {
            EXPECT_NEAR(data[i].End - data[i].Start, 0.35f / 4, 1e-6) << c.name;
        }
        EXPECT_FLOAT_EQ(data.front().Start, c.phonemes.front().Start) << c.name << ": leading silence stays";
        EXPECT_NEAR(buffer.LastEndTime(), lastEnd + 0.35f, 1e-5) << c.name;
        // The length is measured from the first start and not from zero: m from 0.5 to 0.6 ends at
        // 0.95 after padding, which makes 0.45.
        EXPECT_NEAR(buffer.CurrentBufferLength(), lastEnd + 0.35f - data.front().Start, 1e-5) << c.name;
    }
}

TEST(InternalBufferTest, TrimOfOnlySilenceEmptiesTheBuffer) {
    for (const std::vector<PhonemeContainer>& phonemes :
         {std::vector<PhonemeContainer>{}, std::vector<PhonemeContainer>{P("sil", 0, 0.2f), P("sil", 0.2f, 0.4f)}}) {
        InternalBuffer buffer(0.1f, 100);
        for (const auto& p : phonemes) buffer.AddPhoneme(p);
        // Without any speech there is no point to pad from, so nothing is added and even the
        // length drops to 0, unlike after Clear.
        buffer.TrimBufferSilence(true, 0.35f);
        EXPECT_EQ(buffer.NumberOfItems(), 0);
        EXPECT_EQ(buffer.CurrentBufferLength(), 0.0f);
    }
}

TEST(PhonemeBufferTest, ANewRingHoldsSilenceBeforeTimeZero) {
    PhonemeBuffer ring(0.1f, 4);
    ASSERT_EQ(ring.Buffers().size(), 4u);
    EXPECT_EQ(ring.CurrentBuffer(), ring.Buffers()[0].get());
    EXPECT_EQ(ring.CurrentBuffer()->NumberOfItems(), 0);
    int silences = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const InternalBuffer& buffer = *ring.Buffers()[i];
        // The modulo closes the ring: the buffer after the fourth is the first.
        EXPECT_EQ(buffer.GetNextBuffer(), ring.Buffers()[(i + 1) % 4].get());
        for (const auto& p : buffer.GetBufferData()) {
            EXPECT_EQ(p.Phoneme, "sil");
            ++silences;
        }
        if (i > 0) {
            // Buffer 1 covers -0.3 to -0.2 and buffer 3 covers -0.1 to 0, so the one right after
            // the current buffer is the oldest.
            EXPECT_NEAR(buffer.GetBufferData().front().Start, -0.1f * static_cast<float>(4 - i), 1e-6);
            EXPECT_NEAR(buffer.GetBufferData().back().End, -0.1f * static_cast<float>(3 - i), 1e-6);
        }
    }
    // Three buffers with four silences each; the current one starts empty.
    EXPECT_EQ(silences, 12);
    // The initial silence only fills the ring and must not show up in the complete recording.
    EXPECT_EQ(ring.CompleteBuffer().NumberOfItems(), 0);
}

TEST(PhonemeBufferTest, AFilledBufferReachesTheHandlerWithTheWholeRingBehindIt) {
    PhonemeBuffer ring(0.1f, 4);
    std::vector<std::vector<std::string>> windows;
    // The handler has to run before the ring clears the next buffer, since that one still holds
    // the oldest part of the window. Clearing first would lose four phonemes from it.
    ring.SubscribeBuffersChanged([&](const InternalBuffer& front) {
        // From the oldest buffer around to the one that just filled.
        std::vector<std::string> window;
        const InternalBuffer* b = front.GetNextBuffer();
        for (int i = 0; i < 4; ++i, b = b->GetNextBuffer()) {
            for (const auto& p : b->GetBufferData()) window.push_back(*p.Phoneme);
        }
        // Four steps lead back to the starting point, so the loop has seen the filled buffer last.
        EXPECT_EQ(b, front.GetNextBuffer());
        windows.push_back(window);
    });
    ring.AddPhoneme(P("a", 0.0f, 0.05f));
    EXPECT_TRUE(windows.empty());
    ring.AddPhoneme(P("b", 0.05f, 0.1f));
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0], (std::vector<std::string>{"sil", "sil", "sil", "sil", "sil", "sil", "sil", "sil", "sil",
                                                     "sil", "sil", "sil", "a", "b"}));
    EXPECT_EQ(ring.CurrentBuffer(), ring.Buffers()[1].get());
    EXPECT_EQ(ring.CurrentBuffer()->NumberOfItems(), 0) << "the next buffer is cleared";

    // A long phoneme fills a buffer at once; the ring advances by one.
    ring.AddPhoneme(P("c", 0.1f, 0.4f));
    ASSERT_EQ(windows.size(), 2u);
    // The window has moved by one buffer: four silences dropped out, and c follows a and b. Its
    // span of 0.3 s is three times the buffer length, yet it takes a single buffer.
    EXPECT_EQ(windows[1], (std::vector<std::string>{"sil", "sil", "sil", "sil", "sil", "sil", "sil", "sil", "a", "b", "c"}));
    EXPECT_EQ(ring.CurrentBuffer(), ring.Buffers()[2].get());
    EXPECT_EQ(Symbols(ring.CompleteBuffer()), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(PhonemeBufferTest, FinalizeHandsOverTheCompleteBufferOnceAndClearsTheHandlers) {
    struct Case {
        const char* name;
        std::vector<PhonemeContainer> phonemes;
        bool trim;
        std::vector<std::string> complete;
        bool finished;
    };
    // The finish handler runs only if something is left to report. Silence that was trimmed away
    // and a ring that got no phoneme both end without a call, whereas untrimmed silence after
    // speech is passed on as it is.
    const std::vector<Case> cases = {
        {"trimmed", {P("sil", 0, 0.1f), P("a", 0.1f, 0.2f), P("sil", 0.2f, 0.3f)}, true, {"sil", "a", "sil", "sil", "sil", "sil"}, true},
        {"untrimmed", {P("sil", 0, 0.1f), P("a", 0.1f, 0.2f), P("sil", 0.2f, 0.3f)}, false, {"sil", "a", "sil"}, true},
        {"all silence", {P("sil", 0, 0.1f), P("sil", 0.1f, 0.2f)}, true, {}, false},
        {"nothing heard", {}, false, {}, false},
    };
    for (const Case& c : cases) {
        PhonemeBuffer ring(0.1f, 4);
        int finished = 0, changed = 0;
        ring.SubscribeOnFinished([&](const InternalBuffer& complete) {
            ++finished;
            EXPECT_EQ(Symbols(complete), c.complete) << c.name;
        });
        ring.SubscribeBuffersChanged([&](const InternalBuffer&) { ++changed; });
        for (const auto& p : c.phonemes) ring.AddPhoneme(p);
        // Taken before Finalize, so the check at the end sees only changes made after it.
        const int changedBefore = changed;
        const InternalBuffer& complete = ring.Finalize(c.trim, 0.35f);
        EXPECT_EQ(Symbols(complete), c.complete) << c.name;
        EXPECT_EQ(finished, c.finished ? 1 : 0) << c.name;
        // The handlers are dropped even when nothing was reported, so a further recording has to
        // subscribe again.
        EXPECT_FALSE(ring.OnFinished) << c.name;
        EXPECT_FALSE(ring.OnBufferChanged) << c.name;
        // Later phonemes are still collected but reach nobody.
        ring.AddPhoneme(P("z", 1.0f, 2.0f));
        EXPECT_EQ(changed, changedBefore) << c.name;
        EXPECT_EQ(finished, c.finished ? 1 : 0) << c.name;
    }
}

} // namespace
} // namespace qv
