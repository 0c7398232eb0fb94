// The room renderer: item placement from bounds, the room image of three items against a
// reference worked out from the item table, following the metadata, the placeholder, the blit
// into the camera's picture and fitting to a camera.
#include "avatar/periphery/DovinaRoomRenderer.h"
#include "avatar/tests/AvatarPicture.h"
#include "avatar/tests/TestAvatarContext.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/helpers/DovinaSystemInfo.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Loop.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Texture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace qv {
namespace {

using engine::Color;
using engine::Vector2;
using Flag = DovinaPropertyFlag;
using test::AvatarPicture;
using State = DovinaMetadata::AssetPrepareState;

// Covers the placement arithmetic alone, so it needs neither a scene nor a graphics device. An
// item is given by its centre, its size and a slide that fades out with progress, with y running
// down from the top of the room.
TEST(DovinaRoomRendererItemTest, BoundsPlaceTheItemsTexture) {
    DovinaRoomRenderer::RoomShaderProperty wallpaper("_Wallpaper", {0.5f, 0.315f}, {1.0f, 0.63f}, {0, 0});
    EXPECT_EQ(wallpaper.textureProperty, "_WallpaperTex");
    EXPECT_EQ(wallpaper.alphaProperty, "_WallpaperAlpha");
    // The text reads as x, y, width, height. Half width and full height turn the item's size of 1
    // by 0.63 into a texture of 0.5 by 0.63.
    wallpaper.bounds = *DovinaRoomRenderer::ParseBounds("0_0_0.5_1");
    EXPECT_NEAR(wallpaper.TextureScale().x, 0.5f, 1e-6f);
    EXPECT_NEAR(wallpaper.TextureScale().y, 0.63f, 1e-6f);
    // The offset is the corner of the scaled texture centred on the item: 0.5 - 0.5 / 2 = 0.25
    // across and 0.315 - 0.63 / 2 = 0 down.
    EXPECT_NEAR(wallpaper.TextureOffset(1).x, 0.25f, 1e-6f);
    EXPECT_NEAR(wallpaper.TextureOffset(1).y, 0.0f, 1e-6f);

    DovinaRoomRenderer::RoomShaderProperty topLeft("_TopLeft", {0.22f, 0.15f}, {0.5f, 0.3f}, {0, 0.1f});
    topLeft.bounds = {0.1f, 0.2f, 1.0f, 0.5f};
    // x adds the bounds' x, y subtracts the bounds' y; the slide is gone at full progress.
    EXPECT_NEAR(topLeft.TextureOffset(1).x, -0.03f + 0.5f * 0.1f, 1e-6f);
    EXPECT_NEAR(topLeft.TextureOffset(1).y, 0.0f + 0.3f * (0.25f - 0.2f), 1e-6f);
    // At half progress half of the 0.1 slide remains and is subtracted: 0.015 - 0.05 = -0.035.
    EXPECT_NEAR(topLeft.TextureOffset(0.5f).y, 0.3f * 0.05f - 0.05f, 1e-6f);

    // One text for each way to be wrong: empty, too few parts, too many, not a number, an empty
    // part, and a number with something after it. Bad input gives an empty optional, not bounds
    // filled in with defaults.
    for (const char* bad : {"", "1_2_3", "1_2_3_4_5", "a_0_1_1", "0__1_1", "0_0_1_1x"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DovinaRoomRenderer::ParseBounds(bad));
    }
    // The side of the room image follows the graphics grade: 2048 leads to 1024 pixels and 900 to
    // half that. Tests that read the image must therefore take its side from the picture.
    EXPECT_EQ(DovinaRoomRenderer::RoomImageSideFor(DovinaSystemInfo::GPUGradeFor(2048)), 1024);
    EXPECT_EQ(DovinaRoomRenderer::RoomImageSideFor(DovinaSystemInfo::GPUGradeFor(900)), 512);
}

// One avatar whose metadata feeds the room under test. The scene owns the objects and components,
// so avatar_ and context_ are borrowed pointers, while results_ shares ownership of the textures
// handed to the metadata.
class DovinaRoomRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Graphics::Initialize();
        avatar_ = scene_.CreateObject("Avatar");
        context_ = avatar_->AddComponent<test::TestAvatarContext>();
        context_->metadata = std::make_unique<DovinaMetadata>();
    }
    // Fills an 8 by 8 texture with one colour, so that sampling it anywhere gives the same value.
    // The raw pointer is taken before ownership moves into the request result, and it stays valid
    // while that result is held.
    engine::Texture2D* Solid(const Color& c) {
        auto texture = std::make_unique<engine::Texture2D>(8, 8, engine::TextureFormat::RGBA32, false);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) texture->SetPixel(x, y, c);
        }
        texture->Apply();
        engine::Texture2D* raw = texture.get();
        results_.push_back(DovinaRequestResult::FromTexture(std::move(texture), true));
        return raw;
    }
    // The path goes in first and the state last, so an item marked Ready already has its address
    // and its texture. Solid appends its result to results_, which is why back() is the texture
    // made on the line before.
    void Item(Flag flag, const Color& c, const std::string& path, State state = State::Ready) {
        DovinaMetadata& m = *context_->metadata;
        m.Set(flag, path);
        Solid(c);
        m.SetAsset(flag, results_.back());
        m.SetAssetState(flag, state);
    }
    // The context is assigned before the next frame runs, so the room has its metadata by then.
    // The object passed in matters: on a camera's object the image waits for that camera to
    // render, and elsewhere it is drawn within the frame.
    DovinaRoomRenderer* Room(engine::Object* on) {
        auto* room = on->AddComponent<DovinaRoomRenderer>();
        room->context = engine::Ref<IDovinaMetadataContext>(context_);
        return room;
    }
    // Reads the image back through the active render target and then restores the previous one;
    // otherwise later drawing could land in the room image.
    std::unique_ptr<engine::Texture2D> Read(engine::RenderTexture& image) {
        auto picture = std::make_unique<engine::Texture2D>(image.Width(), image.Height(), engine::TextureFormat::RGBA32, false);
        engine::RenderTexture* previous = engine::RenderTexture::Active();
        engine::RenderTexture::SetActive(&image);
        picture->ReadPixels(engine::Rect(0, 0, static_cast<float>(image.Width()), static_cast<float>(image.Height())), 0, 0);
        engine::RenderTexture::SetActive(previous);
        return picture;
    }
    // The room as the item table places it, room y running down from the top.
    static Color Reference(float u, float v, const Color& back, const Color& wall, const Color& floor, const Color& topLeft) {
        // v grows upwards with the picture's rows, while the item table counts y from the top,
        // hence the flip.
        const float x = u, y = 1.0f - v;
        Color c = back;
        auto inside = [&](float cx, float cy, float sx, float sy) {
            return x >= cx - sx / 2 && x <= cx + sx / 2 && y >= cy - sy / 2 && y <= cy + sy / 2;
        };
        // Later items cover earlier ones. At u = 0.1, v = 0.9 the flipped y is 0.1, inside both
        // the wallpaper (0 to 0.63) and the top left item (x -0.03 to 0.47, y 0 to 0.3), and the
        // latter wins.
        if (inside(0.5f, 0.315f, 1.0f, 0.63f)) c = wall;
        if (inside(0.5f, 0.815f, 1.0f, 0.37f)) c = floor;
        if (inside(0.22f, 0.15f, 0.5f, 0.3f)) c = topLeft;
        return c;
    }
    engine::Scene scene_;
    engine::Object* avatar_ = nullptr;
    test::TestAvatarContext* context_ = nullptr;
    std::vector<std::shared_ptr<DovinaRequestResult>> results_;
};

TEST_F(DovinaRoomRendererTest, ARoomOfThreeItemsMatchesItsReference) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    engine::Loop loop(scene_);
    // The back colour stays hidden while the three items are shown, because wallpaper and floor
    // meet at y = 0.63 and fill the height between them. It comes into view once the floor is
    // taken away.
    const Color back{0.9f, 0.9f, 0.9f, 1}, wall{0.8f, 0.3f, 0.3f, 1}, floor{0.3f, 0.6f, 0.2f, 1}, frame{0.2f, 0.3f, 0.9f, 1};
    Item(Flag::RoomWallpaper, wall, "https://cdn.test/room/wall.png");
    Item(Flag::RoomFloor, floor, "https://cdn.test/room/floor.png");
    Item(Flag::RoomTopLeft, frame, "https://cdn.test/room/frame.png");
    DovinaRoomRenderer* room = Room(scene_.CreateObject("Room"));
    room->SetColor(back);
    loop.RunFrame(1.0f / 60.0f);
    ASSERT_NE(room->RoomRenderTexture(), nullptr);
    EXPECT_FALSE(room->IsDirty()) << "drawn in the frame (no camera of its own)";

    const auto picture = Read(*room->RoomRenderTexture());
    AvatarPicture::Keep(picture->EncodeToPNG(), "room.png");
    int differing = 0;
    const int side = picture->Width();
    for (int py = 0; py < side; ++py) {
        for (int px = 0; px < side; ++px) {
            // Half a pixel is added to sample at pixel centres; sampling at corners would shift
            // the expected edges.
            const Color want = Reference((px + 0.5f) / side, (py + 0.5f) / side, back, wall, floor, frame);
            const Color got = picture->GetPixel(px, py);
            if (std::fabs(got.r - want.r) > 0.03f || std::fabs(got.g - want.g) > 0.03f || std::fabs(got.b - want.b) > 0.03f) ++differing;
        }
    }
    // Four rows' worth of pixels may differ: 4096 of 1048576 for a side of 1024. A misplaced item
    // would cover far more than that.
    EXPECT_LE(differing, side * 4) << "only along the items' edges";
    // And the stored picture of the same room.
    std::ifstream in(std::string(QV_TEST_FIXTURES) + "/room_three_items.png", std::ios::binary);
    const std::vector<std::uint8_t> stored{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    engine::Texture2D reference(1, 1);
    ASSERT_TRUE(reference.LoadImage(stored));
    int fromStored = 0;
    for (int py = 0; py < side; ++py) {
        for (int px = 0; px < side; ++px) {
            // The stored picture is sampled by relative position, so its side need not match the
            // room image's, which varies with the graphics grade.
            const Color want = reference.GetPixelBilinear((px + 0.5f) / side, (py + 0.5f) / side);
            const Color got = picture->GetPixel(px, py);
            if (std::fabs(got.r - want.r) > 0.03f || std::fabs(got.g - want.g) > 0.03f || std::fabs(got.b - want.b) > 0.03f) ++fromStored;
        }
    }
    EXPECT_LE(fromStored, side * 4) << "the stored reference, whatever the image's side";
    EXPECT_NEAR(picture->GetPixel(side / 10, side - side / 10).b, frame.b, 0.02f) << "the frame at the top left";
    EXPECT_NEAR(picture->GetPixel(side * 3 / 4, side - side / 10).r, wall.r, 0.02f) << "the wallpaper beside it";
    EXPECT_NEAR(picture->GetPixel(side / 2, side / 10).g, floor.g, 0.02f) << "the floor at the bottom";

    // The floor going back to nothing clears its item; the room shows the colour there.
    context_->metadata->SetAssetState(Flag::RoomFloor, State::NotYet);
    loop.RunFrame(1.0f / 60.0f);
    EXPECT_EQ(room->Item(Flag::RoomFloor)->texture.Get(), nullptr);
    EXPECT_NEAR(Read(*room->RoomRenderTexture())->GetPixel(side / 2, side / 10).g, back.g, 0.02f);
    // And becoming ready again draws it on the next render.
    context_->metadata->SetAssetState(Flag::RoomFloor, State::Ready);
    loop.RunFrame(1.0f / 60.0f);
    EXPECT_NEAR(Read(*room->RoomRenderTexture())->GetPixel(side / 2, side / 10).g, floor.g, 0.02f);
}

TEST_F(DovinaRoomRendererTest, TheCamerasPictureStartsWithTheRoom) {
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    engine::Loop loop(scene_);
    const Color wall{0.8f, 0.3f, 0.3f, 1};
    Item(Flag::RoomWallpaper, wall, "https://cdn.test/room/wall.png");
    engine::Object* cam = scene_.CreateObject("Camera");
    auto* camera = cam->AddComponent<engine::Camera>();
    // Black differs from the room's own 0.1 grey by more than the tolerance, so the lower pixel
    // shows whether the room or the camera's clear filled the background.
    camera->SetBackgroundColor({0, 0, 0, 1});
    DovinaRoomRenderer* room = Room(cam);
    room->SetColor({0.1f, 0.1f, 0.1f, 1});
    loop.RunFrame(1.0f / 60.0f);
    EXPECT_TRUE(room->IsDirty()) << "a camera's room is drawn when the camera renders";
    // The room has no floor item, so the picture is wallpaper down to y = 0.63 and the room's
    // colour below. Row 60 of 64 falls in the first part and row 4 in the second.
    const auto picture = AvatarPicture::Draw(*camera, 64, 64);
    EXPECT_FALSE(room->IsDirty());
    EXPECT_NEAR(picture->GetPixel(32, 60).r, wall.r, 0.03f) << "the wallpaper at the top";
    EXPECT_NEAR(picture->GetPixel(32, 4).r, 0.1f, 0.03f) << "the room's colour below";
    EXPECT_EQ(camera->ClearFlags(), engine::CameraClearFlags::SolidColor) << "the camera's own clear back";
    room->SetEnabled(false);
    const auto plain = AvatarPicture::Draw(*camera, 64, 64);
    EXPECT_NEAR(plain.get()->GetPixel(32, 60).r, 0.0f, 0.01f) << "disabled: the camera clears as before";
}

// Checks state and ownership without reading pixels, so unlike the two drawing tests before it, it
// does not skip when there is no OpenGL device.
TEST_F(DovinaRoomRendererTest, ThePlaceholderHoldsTheRoomImageUntilCleared) {
    engine::Loop loop(scene_);
    DovinaRoomRenderer* room = Room(scene_.CreateObject("Room"));
    loop.RunFrame(1.0f / 60.0f);
    EXPECT_FALSE(room->IsDirty());

    auto placeholder = std::make_unique<engine::Texture2D>(4, 4);
    // Kept because ownership moves into the room on the next line; the pointer serves for
    // comparing identity afterwards.
    engine::Texture2D* held = placeholder.get();
    room->SetPlaceholder(std::move(placeholder));
    EXPECT_EQ(room->Placeholder(), held);
    EXPECT_EQ(room->PlaceHolderFill(), 1.0f);
    EXPECT_EQ(room->Item(Flag::None)->scale.x, 1.0f);
    room->DrawRoomImage();

    // Metadata changes update the items but leave the image alone.
    Item(Flag::RoomFloor, {0, 1, 0, 1}, "https://cdn.test/room/floor.png");
    loop.RunFrame(1.0f / 60.0f);
    EXPECT_NE(room->Item(Flag::RoomFloor)->texture.Get(), nullptr);
    // The room already owns this texture, so the new unique_ptr names it a second time.
    // SetPlaceholder must recognise the pointer and keep a single owner; treating it as a
    // replacement would destroy the texture it is about to hold.
    room->SetPlaceholder(std::unique_ptr<engine::Texture>(held));
    EXPECT_EQ(room->Placeholder(), held) << "the same texture is kept, not destroyed";
    room->DrawRoomImage();
    room->ClearPlaceholder();
    EXPECT_EQ(room->Placeholder(), nullptr);
    EXPECT_EQ(room->PlaceHolderFill(), 0.0f);
    // Item changes were held back from the image while the placeholder stood, so clearing it has
    // to ask for a redraw.
    EXPECT_TRUE(room->IsDirty());
}

TEST_F(DovinaRoomRendererTest, FittingToACameraLeavesThePaddingAndCentresTheAvatar) {
    engine::Loop loop(scene_);
    // The screen size is set through a static call and outlives the fixture, so the last line sets
    // it again for later tests. The checks in between are EXPECTs, which let the test go on to
    // that line after a failure.
    engine::Graphics::SetScreenSize(1000, 2000);
    engine::Object* cam = scene_.CreateObject("Camera");
    auto* camera = cam->AddComponent<engine::Camera>();
    camera->SetTargetSize(1000, 2000);
    cam->GetTransform().SetPosition({0, 1, 4});
    cam->GetTransform().SetEulerAngles({0, 180, 0});
    DovinaRoomRenderer* room = Room(scene_.CreateObject("Room"));
    loop.RunFrame(1.0f / 60.0f);
    // A padding of 100 pixels on a screen 2000 high is 0.05 of it, so the viewport starts at 0.05
    // and keeps the remaining 0.95.
    room->FitToCamera(camera, 100.0f, 1.0f, 0.0f);
    EXPECT_NEAR(camera->ViewportRect().y, 0.05f, 1e-6f);
    EXPECT_NEAR(camera->ViewportRect().height, 0.95f, 1e-6f);
    // The avatar at the middle of the view across, whatever the aspect.
    const engine::Vector3 seen = camera->WorldToViewportPoint(avatar_->GetTransform().Position());
    EXPECT_NEAR(seen.x, 0.5f, 1e-4f);
    // The room is a plane at the far end facing the camera, as tall as the view there.
    const engine::Vector3 plane = cam->GetTransform().InverseTransformPoint(room->GetTransform().Position());
    EXPECT_NEAR(plane.z, camera->FarClipPlane() * 0.8f, 1e-2f);
    const float k = room->GetTransform().LocalScale().x;
    // The height of the view at distance d is 2 * tan(fov / 2) * d, with the angle turned from
    // degrees to radians. For instance, a 60 degree view and a far plane at 1000 give 2 * 0.577 *
    // 800, about 924; at such sizes a tolerance of 1 is small.
    EXPECT_NEAR(k, 2.0f * std::tan(camera->FieldOfView() * 0.5f * 3.14159265f / 180.0f) * camera->FarClipPlane() * 0.8f, 1.0f);
    EXPECT_NEAR(engine::Vector3::Dot(room->GetTransform().Forward(), cam->GetTransform().Forward()), 1.0f, 1e-4f)
        << "turned round after looking at the camera";
    engine::Graphics::SetScreenSize(1280, 720);
}

} // namespace
} // namespace qv
