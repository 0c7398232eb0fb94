// A sticker of a live avatar context on the synthetic base model, through the context's adapter:
// the avatar photographed where its head bone is, and put back as it stood. (The synthetic base
// model's head bone stands near its feet, so the picture frames the bottom of the body.)
#include "AvatarKitFixture.h"
#include "avatar/DovinaContext.h"
#include "avatar/DovinaSticker.h"
#include "avatar/DovinaStickerContextAdapter.h"
#include "avatar/DovinaStickerImage.h"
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
    auto result = DovinaStickerImage::Render(*adapter, sticker, nullptr, 128);
    ASSERT_TRUE(result);
    AvatarPicture::Keep(DovinaSticker::EncodeWithDPTSChunk(*result, sticker.ToJson()), "sticker-live.png");
    // Without artwork the photograph lies on white: the avatar is whatever is not white.
    int figure = 0;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const engine::Color c = result->GetPixel(x, y);
            figure += c.r + c.g + c.b < 2.9f ? 1 : 0;
        }
    }
    EXPECT_GT(figure, 128 * 128 / 20) << "the avatar is in the picture";
    EXPECT_TRUE(DovinaStickerImage::HasCache(*adapter, "live"));
    EXPECT_EQ(avatar->GetTransform().Position(), placed) << "the avatar stands where it stood";
}

} // namespace
} // namespace qv
