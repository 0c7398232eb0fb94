// A sticker of a live avatar context on the synthetic base model, through the context's adapter:
// the avatar photographed where its head bone is, at the top of the synthetic body: the picture
// shows the head over the neck and the shoulders, and the avatar is put back as it stood.
#include "AvatarKitFixture.h"
#include "avatar/context/DovinaContext.h"
#include "avatar/periphery/DovinaSticker.h"
#include "avatar/periphery/DovinaStickerContextAdapter.h"
#include "avatar/periphery/DovinaStickerImage.h"
#include "avatar/periphery/DovinaStickerPose.h"
#include "avatar/tests/AvatarPicture.h"
#include "engine/Animator.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"
#include "engine/Transform.h"
#include "host/files/FilePaths.h"

#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;
using test::AvatarPicture;

class DovinaStickerLiveTest : public AvatarKitFixture {
protected:
    void SetUp() override {
        // The file store fixes its roots on first use; the other tests here choose the same folder.
        const fs::path root = fs::temp_directory_path() / ("qv-dovinafile-" + std::to_string(::getpid()));
        fs::create_directories(root / "data");
        fs::create_directories(root / "cache");
        FilePaths::SetPersistentDataPath((root / "data").string());
        FilePaths::SetTemporaryCachePath((root / "cache").string());
        AvatarKitFixture::SetUp();
        WriteInternalArchive();
    }
};

TEST_F(DovinaStickerLiveTest, ALiveAvatarIsPhotographedAtItsHeadBoneAndPutBack) {
    engine::Graphics::Initialize();
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    ReadyInitializer();
    DovinaContext* context = LiveAvatar();
    ASSERT_NE(context, nullptr);
    engine::Object* avatar = &context->GetObject();
    auto* adapter = avatar->AddComponent<DovinaStickerContextAdapter>();
    ASSERT_EQ(adapter->Context(), context);
    ASSERT_TRUE(adapter->SnapshotHeadPosition());

    engine::Object* cam = scene_.CreateObject("Main Camera");
    cam->SetTag(engine::Camera::MAIN_CAMERA_TAG);
    cam->AddComponent<engine::Camera>();
    avatar->GetTransform().SetPosition({1.5f, 0, -2});
    const engine::Vector3 placed = avatar->GetTransform().Position();

    DovinaSticker sticker;
    sticker.id = "live";
    sticker.blendShapes = {{"jawopen", 0.5f}};
    // Standing as it stands now: the sticker's body placement is the avatar's own.
    DovinaStickerPose standing;
    ASSERT_TRUE(adapter->GetHumanPose(standing));
    sticker.bodyPosition = standing.bodyPosition;
    sticker.bodyRotation = standing.bodyRotation;
    auto result = DovinaStickerImage::Render(*adapter, sticker, nullptr, 128);
    ASSERT_TRUE(result);
    AvatarPicture::Keep(DovinaSticker::EncodeWithDPTSChunk(*result, sticker.ToJson()), "sticker-live.png");
    // Without artwork the photograph lies on white: the avatar is whatever is not white. The
    // camera stands a little above the head bone, so the crown is near the middle, the head below
    // it and the neck and the shoulders under the head, down to the bottom.
    auto figureWidth = [&](int y) {
        int width = 0;
        for (int x = 0; x < 128; ++x) {
            const engine::Color c = result->GetPixel(x, y);
            width += c.r + c.g + c.b < 2.9f ? 1 : 0;
        }
        return width;
    };
    int figure = 0, top = -1;
    for (int y = 0; y < 128; ++y) {
        const int width = figureWidth(y);
        figure += width;
        if (width > 0) top = y;
    }
    EXPECT_GT(figure, 128 * 128 / 20) << "the avatar is in the picture";
    EXPECT_GT(top, 56) << "the crown stands about the middle or above";
    EXPECT_LT(top, 115) << "clear above the crown";
    // The rows go bottom-up: the neck is the narrowest run between the head and the shoulders.
    int head = 0, neck = 128;
    for (int y = 10; y < top; ++y) head = std::max(head, figureWidth(y));
    int neckRow = -1;
    for (int y = 10; y < top - 5; ++y) {
        if (figureWidth(y) < neck) {
            neck = figureWidth(y);
            neckRow = y;
        }
    }
    EXPECT_GT(head, 20) << "the head is wide";
    EXPECT_LT(neck, head / 2) << "the neck is narrower than the head";
    EXPECT_GT(figureWidth(0), neck) << "the shoulders below the neck are wider again";
    RecordProperty("neck-row", neckRow);
    EXPECT_TRUE(DovinaStickerImage::HasCache(*adapter, "live"));
    EXPECT_EQ(avatar->GetTransform().Position(), placed) << "the avatar stands where it stood";
}

} // namespace
} // namespace qv
