// Read-backs in flight: every picture reaches its consumer once, in request order, with the
// pixels it had when it was requested, however many frames were drawn over the texture since.
#include "RenderTestUtil.h"

#include "engine/PixelReadback.h"
#include "engine/ReadbackPixels.h"

#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace rendertest {
namespace {

// The red channel carries the frame number as i * 20, which tops out at 180 for the ten-frame case
// and so fits in a byte.
TEST(PixelReadback, PicturesArriveInOrderWithThePixelsOfTheirRequest) {
    QV_REQUIRE_GL();
    RenderTexture target(64, 36, 0);
    RenderTexture::SetActive(&target);
    struct Case {
        int depth;
        int frames;
    };
    // Each case asks for more frames than the depth, so pictures must be delivered and their
    // places used again while the loop still runs.
    for (const Case c : {Case{1, 5}, Case{2, 7}, Case{3, 10}}) {
        SCOPED_TRACE(c.depth);
        PixelReadback readback(c.depth);
        std::vector<int> seen;
        for (int i = 0; i < c.frames; ++i) {
            // Set again on each pass, so the clear reaches the target whatever the previous
            // request left active.
            RenderTexture::SetActive(&target);
            Graphics::ClearRenderTarget(false, true, Color(static_cast<float>(i * 20) / 255.0f, 0.0f, 1.0f, 1.0f));
            ASSERT_TRUE(readback.Request(target, [&seen](std::span<const std::uint8_t> rgba, int w, int h) {
                // A failed ASSERT leaves only this callback. The frame is then missing from seen,
                // and the comparison at the end fails too.
                ASSERT_EQ(rgba.size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
                // Every pixel holds its frame's colour.
                EXPECT_EQ(rgba[0], rgba[rgba.size() - 4]);
                EXPECT_EQ(rgba[2], 255);
                // Adding half a step rounds to the nearest frame: bytes 50 to 69 all give 3, so
                // small colour rounding does no harm.
                seen.push_back((rgba[0] + 10) / 20);
            }));
            EXPECT_LE(readback.InFlight(), c.depth);
        }
        // The callbacks hold seen by reference, and seen is destroyed before readback. Flushing
        // here makes sure that they have all run by then.
        readback.Flush();
        EXPECT_EQ(readback.InFlight(), 0);
        std::vector<int> expected(static_cast<std::size_t>(c.frames));
        for (int i = 0; i < c.frames; ++i) expected[static_cast<std::size_t>(i)] = i;
        EXPECT_EQ(seen, expected);
    }
    // The target is a local about to be destroyed, so it must not stay the active one.
    RenderTexture::SetActive(nullptr);
}

TEST(PixelReadback, ACopyThatLandedIsHandedOverWithoutWaitingForTheDepth) {
    QV_REQUIRE_GL();
    RenderTexture target(16, 16, 0);
    RenderTexture::SetActive(&target);
    Graphics::ClearRenderTarget(false, true, Color(1.0f, 0.0f, 0.0f, 1.0f));
    PixelReadback readback(3);
    int seen = 0;
    const auto count = [&seen](std::span<const std::uint8_t>, int, int) { ++seen; };
    ASSERT_TRUE(readback.Request(target, count));
    // Waits for the GPU to finish, so the first copy is certain to be ready. Without it the count
    // after the second request would depend on timing.
    Graphics::Finish();
    ASSERT_TRUE(readback.Request(target, count));
    EXPECT_GE(seen, 1) << "the first copy had landed before the second request";
    // Only the second copy may still be pending, even though a depth of 3 would have allowed both
    // to wait.
    EXPECT_LE(readback.InFlight(), 1);
    readback.Flush();
    EXPECT_EQ(seen, 2);
    RenderTexture::SetActive(nullptr);
}

TEST(PixelReadback, KeptPicturesKeepTheirPixelsUntilDroppedOnAnyThread) {
    QV_REQUIRE_GL();
    RenderTexture target(32, 16, 0);
    const auto draw = [&target](int i) {
        RenderTexture::SetActive(&target);
        Graphics::ClearRenderTarget(false, true, Color(static_cast<float>(i * 10) / 255.0f, 0.0f, 1.0f, 1.0f));
    };
    // Reads the frame number back from red, rounding to the nearest step of 10: frame 3 is drawn
    // as 30, and 25 to 34 all read as 3.
    const auto frameOf = [](const ReadbackPixels& p) {
        const auto bytes = p.Bytes();
        EXPECT_EQ(bytes[0], bytes[bytes.size() - 4]) << "one colour over the whole picture";
        return (bytes[0] + 5) / 10;
    };
    PixelReadback readback(3);
    std::vector<std::unique_ptr<ReadbackPixels>> held;
    // The callback receives ownership. Moving the picture into held keeps its pixels alive after
    // the callback returns, which is what the test is about.
    const auto keep = [&held](std::unique_ptr<ReadbackPixels> p, int w, int h) {
        ASSERT_TRUE(p);
        EXPECT_EQ(p->Bytes().size(), static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
        held.push_back(std::move(p));
    };
    // Far more pictures held at once than the device keeps spare buffers: none is written over.
    for (int i = 0; i < 20; ++i) {
        draw(i);
        ASSERT_TRUE(readback.RequestKept(target, keep));
    }
    readback.Flush();
    ASSERT_EQ(held.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(frameOf(*held[static_cast<std::size_t>(i)]), i);

    // Given back from another thread, the buffers serve the next pictures.
    std::thread([&held] { held.clear(); }).join();
    // The colours are shifted by 3 frames, so picture i can't pass with the pixels that picture i
    // had in the first round.
    for (int i = 0; i < 6; ++i) {
        draw(i + 3);
        ASSERT_TRUE(readback.RequestKept(target, keep));
    }
    readback.Flush();
    ASSERT_EQ(held.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(frameOf(*held[static_cast<std::size_t>(i)]), i + 3);
    held.clear();
    RenderTexture::SetActive(nullptr);
}

} // namespace
} // namespace rendertest
