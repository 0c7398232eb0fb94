// Stickers: the "dPTs" record in and out of PNG bytes, posing the avatar, the cache keys, a
// sticker of the synthetic avatar photographed and laid into its artwork, and the image that
// follows its address.
#include "avatar/files/APNGEncoder.h"
#include "avatar/periphery/CameraExtensions.h"
#include "avatar/files/DovinaFile.h"
#include "avatar/periphery/DovinaSticker.h"
#include "avatar/periphery/DovinaStickerImage.h"
#include "avatar/tests/AvatarPicture.h"
#include "avatar/tests/SyntheticAvatarRig.h"
#include "avatarclient/requests/DovinaAssetRequest.h"
#include "avatarclient/requests/DovinaRoutineRunner.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Loop.h"
#include "engine/Scene.h"
#include "engine/Texture.h"
#include "host/files/FilePaths.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

namespace qv {
namespace {

namespace fs = std::filesystem;
using engine::Vector3;
using test::AvatarPicture;

// Reads the raw bytes through stream buffer iterators, which skip no whitespace. A file that
// cannot be opened gives an empty vector instead of an error, so a wrong fixture path shows up as
// a decode failure in the calling test.
std::vector<std::uint8_t> ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each field that ExpectSame compares a value of its own, so a field lost on the way through
// JSON is noticed. The three muscles match the three that SetUp gives the rig; a test that needs a
// mismatch replaces them.
DovinaSticker WaveSticker() {
    DovinaSticker s;
    s.id = "wave";
    s.name = "Wave";
    s.blendShapes = {{"jawOpen", 60.0f}, {"eyeBlinkLeft", 100.0f}};
    s.position = {0.1f, 0.0f, 0.0f};
    s.rotation = engine::Quaternion::Euler(0, 20, 0);
    s.muscles = {0.25f, -0.5f, 1.0f};
    s.bodyPosition = {0.0f, 0.95f, 0.05f};
    s.bodyRotation = engine::Quaternion::Euler(5, 0, 0);
    s.background = "sky";
    s.decorations = {{"heart", 10, 20, 30, 40, 15}};
    return s;
}

// Compares field by field so a failure names the field. The ASSERTs on the sizes guard the
// indexing below them, but they leave just this helper: the calling test goes on. Both stickers
// need at least one decoration, because element 0 is read once the sizes agree.
void ExpectSame(const DovinaSticker& a, const DovinaSticker& b) {
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.name, b.name);
    ASSERT_EQ(a.blendShapes.size(), b.blendShapes.size());
    for (std::size_t i = 0; i < a.blendShapes.size(); ++i) {
        EXPECT_EQ(a.blendShapes[i].name, b.blendShapes[i].name);
        EXPECT_FLOAT_EQ(a.blendShapes[i].value, b.blendShapes[i].value);
    }
    EXPECT_EQ(a.position, b.position);
    // One component is enough here: WaveSticker turns this rotation about y and the body's about
    // x, so those components carry the turn. 20 degrees about y give y = sin 10°, about 0.17.
    EXPECT_FLOAT_EQ(a.rotation.y, b.rotation.y);
    EXPECT_EQ(a.muscles, b.muscles);
    EXPECT_EQ(a.bodyPosition, b.bodyPosition);
    EXPECT_FLOAT_EQ(a.bodyRotation.x, b.bodyRotation.x);
    EXPECT_EQ(a.background, b.background);
    ASSERT_EQ(a.decorations.size(), b.decorations.size());
    EXPECT_EQ(a.decorations[0].image, b.decorations[0].image);
    EXPECT_FLOAT_EQ(a.decorations[0].rotation, b.decorations[0].rotation);
}

// Decodes a stored file rather than one encoded here, so an encoder and a decoder that changed
// together would still be caught. The expectations spell out the fixture's record; changing one
// needs the other changed too.
TEST(DovinaStickerChunkTest, TheGoldenStickerDecodesToItsArtworkAndRecord) {
    const auto bytes = ReadFile(fs::path(QV_TEST_FIXTURES) / "sticker_dpts.png");
    std::unique_ptr<engine::Texture2D> texture;
    std::string json;
    ASSERT_TRUE(DovinaSticker::DecodeWithDPTSChunk(&bytes, texture, json));
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->Width(), 2);
    EXPECT_FALSE(texture->IsReadable()) << "kept on the device only";
    const auto sticker = DovinaSticker::FromJson(json);
    ASSERT_TRUE(sticker);
    EXPECT_EQ(sticker->id, "golden");
    EXPECT_EQ(sticker->name, "Golden sticker");
    ASSERT_EQ(sticker->blendShapes.size(), 1u);
    EXPECT_EQ(sticker->blendShapes[0].name, "jawOpen");
    EXPECT_FLOAT_EQ(sticker->blendShapes[0].value, 40.0f);
    EXPECT_EQ(sticker->muscles, (std::vector<float>{0.1f, 0.2f}));
    EXPECT_EQ(sticker->bodyPosition, (Vector3{0, 1, 0}));
    ASSERT_EQ(sticker->decorations.size(), 1u);
    EXPECT_EQ(sticker->decorations[0].image, "star");
    EXPECT_FLOAT_EQ(sticker->decorations[0].h, 4.0f);
}

// The layout is checked against the same picture encoded without a record, which makes the new
// chunk the one difference. A PNG chunk is a 4-byte length, a 4-byte type, the data and a 4-byte
// CRC, so an empty end chunk takes 12 bytes.
TEST(DovinaStickerChunkTest, EncodingPutsTheChunkJustBeforeTheEndAndDecodingGivesTheTextBack) {
    engine::Texture2D art(4, 3, engine::TextureFormat::RGBA32, false);
    art.SetPixel(1, 2, {1, 0, 0, 1});
    const std::string json = WaveSticker().ToJson();
    const auto png = DovinaSticker::EncodeWithDPTSChunk(art, json);
    const auto plain = art.EncodeToPNG();
    // The record adds 12 bytes of framing plus its text: 300 bytes of JSON make the file 312 bytes
    // longer.
    ASSERT_EQ(png.size(), plain.size() + 12 + json.size());
    EXPECT_TRUE(std::equal(plain.begin(), plain.end() - 12, png.begin())) << "the picture's own chunks unchanged";
    const std::size_t at = plain.size() - 12;
    EXPECT_EQ(std::string(png.begin() + static_cast<std::ptrdiff_t>(at) + 4, png.begin() + static_cast<std::ptrdiff_t>(at) + 8), "dPTs");
    EXPECT_TRUE(std::equal(png.end() - 12, png.end(), APNGEncoder::IENDChunk().begin())) << "the end chunk last";
    std::size_t offset = at;
    const auto chunk = APNGEncoder::Chunk::Read(png, offset);
    EXPECT_EQ(chunk.Length, json.size());
    EXPECT_EQ(chunk.CRC, APNGEncoder::Chunk::Make("dPTs", chunk.ChunkData).CRC);

    std::unique_ptr<engine::Texture2D> texture;
    std::string back;
    ASSERT_TRUE(DovinaSticker::DecodeWithDPTSChunk(&png, texture, back));
    EXPECT_EQ(back, json);
    EXPECT_EQ(texture->Width(), 4);
    ExpectSame(*DovinaSticker::FromJson(back), WaveSticker());
}

// The outcomes are kept apart: null bytes and an undecodable picture return false, a PNG without a
// record returns true with empty text, and a wrong signature raises PngChunkError.
TEST(DovinaStickerChunkTest, NoBytesNoChunkAndNoPngAreTold) {
    std::unique_ptr<engine::Texture2D> texture;
    // Filled beforehand, so the check for an empty string proves that the decoder clears its
    // output and does not just leave it alone.
    std::string json = "left over";
    EXPECT_FALSE(DovinaSticker::DecodeWithDPTSChunk(nullptr, texture, json));
    EXPECT_TRUE(json.empty());
    EXPECT_FALSE(texture);

    engine::Texture2D art(2, 2);
    const auto plain = art.EncodeToPNG();
    EXPECT_TRUE(DovinaSticker::DecodeWithDPTSChunk(&plain, texture, json));
    EXPECT_TRUE(texture);
    EXPECT_TRUE(json.empty());

    const std::vector<std::uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g', '!'};
    try {
        DovinaSticker::DecodeWithDPTSChunk(&junk, texture, json);
        ADD_FAILURE() << "bytes that are no PNG raise";
    } catch (const PngChunkError& e) {
        EXPECT_STREQ(e.what(), "signature incorrect.");
    }
    // A PNG whose image data is broken is no sticker, whatever its chunks say.
    const auto good = DovinaSticker::EncodeWithDPTSChunk(art, "{\"id\":\"x\"}");
    // Rebuilds the good file chunk by chunk behind the same signature, swapping the image data
    // alone. Make gives the swapped chunk a matching CRC, so the failure must come from unpacking
    // the data, not from a checksum.
    std::vector<std::uint8_t> broken(APNGEncoder::Signature().begin(), APNGEncoder::Signature().end());
    std::size_t offset = broken.size();
    while (offset < good.size()) {
        // Read moves the offset past the chunk it returns, which is what ends this loop.
        APNGEncoder::Chunk chunk = APNGEncoder::Chunk::Read(good, offset);
        if (chunk.ChunkType == "IDAT") chunk = APNGEncoder::Chunk::Make("IDAT", {1, 2, 3, 4, 5, 6, 7, 8});
        chunk.Write(broken);
    }
    EXPECT_FALSE(DovinaSticker::DecodeWithDPTSChunk(&broken, texture, json));
    EXPECT_FALSE(texture);
    EXPECT_TRUE(json.empty());
}

TEST(DovinaStickerChunkTest, RecordsThatAreNotStickersAreRefused) {
    for (const char* bad : {"", "[]", "{\"id\": 5}", "{\"muscles\": [\"a\"]}", "{\"position\": 3}", "{\"blendShapes\": {}}", "{\"id\":"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(DovinaSticker::FromJson(bad));
    }
    std::string many = "{\"muscles\":[";
    for (int i = 0; i < 2000; ++i) many += (i ? ",0" : "0");
    many += "]}";
    EXPECT_FALSE(DovinaSticker::FromJson(many)) << "more items than a record may hold";
    // An empty object is a valid record: missing members keep their defaults, and w = 1 shows that
    // the rotation starts as the identity and not as four zeros.
    const auto empty = DovinaSticker::FromJson("{}");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->id.empty());
    EXPECT_EQ(empty->rotation.w, 1.0f);
}

// Each test gets a fresh scene with the synthetic rig, placed away from the origin, and a tagged
// main camera, while the file roots are shared by the suite. scene_ is declared before rig_, which
// is built in it, so it is destroyed after it.
class DovinaStickerTest : public ::testing::Test {
protected:
    // Runs once before the first SetUp, so the roots are set before ClearCache there touches the
    // cache. The process id in the folder name keeps two runs at the same time apart.
    static void SetUpTestSuite() {
        // The kit's file store fixes its roots on first use; the file-store tests of this
        // executable choose the same folder, so either may come first.
        root = fs::temp_directory_path() / ("qv-dovinafile-" + std::to_string(::getpid()));
        fs::create_directories(root / "data");
        fs::create_directories(root / "cache");
        FilePaths::SetPersistentDataPath((root / "data").string());
        FilePaths::SetTemporaryCachePath((root / "cache").string());
    }
    void SetUp() override {
        rig_.Build(scene_, {0.95f, 0.55f, 0.35f, 1.0f});
        rig_.context->metadata->timestamp = 1700000000;
        rig_.context->metadata->characterId = "char-9";
        // Three muscles, as many as WaveSticker has; the counts must agree for a sticker's muscles
        // to be taken.
        rig_.context->pose.muscles = {0.0f, 0.0f, 0.0f};
        // Uneven places and a turn for holder and avatar: a render that put zeros back instead of
        // the saved values would be caught.
        rig_.holder->GetTransform().SetPosition({2, 0, 1});
        rig_.avatar->GetTransform().SetLocalPosition({0.5f, 0, 0});
        rig_.avatar->GetTransform().SetLocalEulerAngles({0, 40, 0});
        engine::Object* cam = scene_.CreateObject("Main Camera");
        cam->SetTag(engine::Camera::MAIN_CAMERA_TAG);
        cam->GetTransform().SetPosition({0, 1, 5});
        camera_ = cam->AddComponent<engine::Camera>();
        camera_->SetBackgroundColor({0.1f, 0.1f, 0.1f, 1});
        // The tests share one cache folder and the id "wave", so a picture left by an earlier test
        // would otherwise count as a hit here.
        DovinaStickerImage::ClearCache();
    }
    // Artwork: an opaque blue frame round a clear middle.
    static std::unique_ptr<engine::Texture2D> Frame(int side) {
        auto art = std::make_unique<engine::Texture2D>(side, side, engine::TextureFormat::RGBA32, false);
        for (int y = 0; y < side; ++y) {
            for (int x = 0; x < side; ++x) {
                // The frame is 12 pixels wide whatever the side: a side of 64 leaves a clear 40 by
                // 40 middle, a side of 32 one of 8 by 8. With 24 or less there would be no clear
                // pixel.
                const bool edge = x < 12 || y < 12 || x >= side - 12 || y >= side - 12;
                art->SetPixel(x, y, edge ? engine::Color{0.1f, 0.2f, 0.9f, 1} : engine::Color{0, 0, 0, 0});
            }
        }
        art->Apply();
        return art;
    }
    static fs::path root;
    engine::Scene scene_;
    test::SyntheticAvatarRig rig_;
    engine::Camera* camera_ = nullptr;
};
fs::path DovinaStickerTest::root;

TEST_F(DovinaStickerTest, ARequestOverAPngWithoutTheChunkHasNoSticker) {
    const fs::path plain = root / "plain.png", marked = root / "marked.png";
    {
        engine::Texture2D art(4, 4);
        const auto bytes = art.EncodeToPNG();
        std::ofstream(plain, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        DovinaSticker unnamed = WaveSticker();
        unnamed.id.clear();
        const auto withChunk = DovinaSticker::EncodeWithDPTSChunk(art, unnamed.ToJson());
        std::ofstream(marked, std::ios::binary).write(reinterpret_cast<const char*>(withChunk.data()), static_cast<std::streamsize>(withChunk.size()));
    }
    // Drives the request by hand, since nothing else ticks the runner in this test. The deadline
    // ends the wait for a request that never finishes, and the short sleep lets other work go on
    // between ticks.
    auto pump = [](DovinaSticker::Request& r) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (r.keepWaiting() && std::chrono::steady_clock::now() < deadline) {
            DovinaRoutineRunner::Tick();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    };
    auto none = DovinaSticker::Load("plain", plain.string(), true);
    pump(*none);
    EXPECT_EQ(none->Sticker(), nullptr);
    auto named = DovinaSticker::Load("asked-for", marked.string(), false);
    pump(*named);
    ASSERT_NE(named->Sticker(), nullptr);
    EXPECT_EQ(named->Sticker()->id, "asked-for") << "an empty id takes the one asked for";
    EXPECT_EQ(named->StickerTexture(), nullptr) << "the artwork is not kept unless asked";
}

// The third argument of ApplyPoseAndBlendShapes restricts the call to the pose; the fourth asks
// for the holder's transform too. The calls go through a sticker whose muscles do not fit, one
// whose muscles do, and no sticker at all.
TEST_F(DovinaStickerTest, PosingTakesTheBodyAlwaysAndTheMusclesOnlyWhenTheyFit) {
    test::TestAvatarContext& ctx = *rig_.context;
    engine::SkinnedMeshRenderer* body = ctx.body.Get();
    DovinaSticker s = WaveSticker();
    s.muscles = {1, 2};
    ctx.pose.muscles = {9, 9, 9};
    DovinaSticker::ApplyPoseAndBlendShapes(ctx, &s, false, false);
    EXPECT_EQ(ctx.pose.muscles, (std::vector<float>{9, 9, 9})) << "another muscle count keeps the rig's values";
    EXPECT_EQ(ctx.pose.bodyPosition, s.bodyPosition);
    EXPECT_FLOAT_EQ(ctx.pose.bodyRotation.x, s.bodyRotation.x);
    ASSERT_EQ(ctx.appliedExpressions.size(), 2u);
    EXPECT_EQ(rig_.holder->GetTransform().LocalPosition(), (Vector3{2, 0, 1})) << "no root transform asked";

    s.muscles = {1, 2, 3};
    ctx.appliedExpressions.clear();
    DovinaSticker::ApplyPoseAndBlendShapes(ctx, &s, true, true);
    EXPECT_EQ(ctx.pose.muscles, s.muscles);
    EXPECT_TRUE(ctx.appliedExpressions.empty()) << "pose only";
    EXPECT_EQ(rig_.holder->GetTransform().LocalPosition(), s.position) << "the animated object's parent takes the sticker's place";

    body->SetBlendShapeWeight(0, 70.0f);
    // Without a sticker the pose-only flag decides: with it the weight of 70 stays, without it the
    // next call sets each blend shape back to zero.
    DovinaSticker::ApplyPoseAndBlendShapes(ctx, nullptr, true, true);
    EXPECT_EQ(body->GetBlendShapeWeight(0), 70.0f) << "no sticker, pose only: nothing";
    DovinaSticker::ApplyPoseAndBlendShapes(ctx, nullptr, false, true);
    for (int i = 0; i < body->SharedMesh()->BlendShapeCount(); ++i) EXPECT_EQ(body->GetBlendShapeWeight(i), 0.0f);
}

// The key is the hash of the timestamp, the sticker id, the rig's "user-1" and the character id
// joined by underscores, plus the extension. A new timestamp therefore gives a new key, and
// pictures of the avatar's older look are not found again.
TEST_F(DovinaStickerTest, CacheKeysFollowTheAvatarsMetadata) {
    const std::string key = DovinaStickerImage::GetHashKey(*rig_.context, "wave");
    EXPECT_EQ(key, DovinaFile::CreateHashKey("1700000000_wave_user-1_char-9") + ".png");
    EXPECT_NE(key, DovinaStickerImage::GetHashKey(*rig_.context, "smile"));
    rig_.context->metadata->timestamp = 1700000001;
    EXPECT_NE(key, DovinaStickerImage::GetHashKey(*rig_.context, "wave")) << "a changed avatar gets new keys";
    EXPECT_FALSE(DovinaStickerImage::HasCache(*rig_.context, "wave"));
    EXPECT_EQ(DovinaStickerImage::LoadFromCache(*rig_.context, "wave"), nullptr);
    // Three bytes under the right key make a cache file that exists but is no picture; loading it
    // has to return null, not raise.
    DovinaFile::CacheWriteAllBytes(DovinaSticker::CACHE_CATEGORY, DovinaStickerImage::GetHashKey(*rig_.context, "wave"), {1, 2, 3});
    EXPECT_EQ(DovinaStickerImage::LoadFromCache(*rig_.context, "wave"), nullptr) << "a broken cache file gives nothing";
    DovinaStickerImage::RemoveCache(*rig_.context, "wave");
    EXPECT_FALSE(DovinaStickerImage::HasCache(*rig_.context, "wave"));
}

TEST_F(DovinaStickerTest, CaptureLeavesTheCamerasTargetAndTheActiveTarget) {
    engine::RenderTexture own(32, 32, 24);
    engine::RenderTexture active(8, 8, 0);
    camera_->SetTargetTexture(&own);
    engine::RenderTexture::SetActive(&active);
    const auto picture = CameraExtensions::Capture(*camera_, 40, 30);
    EXPECT_EQ(picture->Width(), 40);
    EXPECT_EQ(picture->Format(), engine::TextureFormat::ARGB32);
    EXPECT_EQ(camera_->TargetTexture(), &own);
    EXPECT_EQ(engine::RenderTexture::Active(), &active);
    // Both targets are locals of this test, while the camera and the active-target setting outlive
    // them; the pointers are cleared before the targets go.
    engine::RenderTexture::SetActive(nullptr);
    camera_->SetTargetTexture(nullptr);

    engine::Object* target = scene_.CreateObject("Target");
    target->GetTransform().SetPosition({1, 1, 1});
    const Vector3 before = camera_->GetTransform().Position();
    CameraExtensions::CaptureWithBaseTransform(*camera_, 16, 16, &target->GetTransform(), {0, 0, 2}, {0, 90, 0});
    EXPECT_EQ(camera_->GetTransform().Position(), before) << "put back where it was";
    // Placed at the target plus the offset turned by the angles, looking back at the target.
    CameraExtensions::TransformAroundLerp(camera_->GetTransform(), &target->GetTransform(), {0, 0, 2}, {0, 90, 0}, {0, 180, 0}, 1.0f);
    // The offset (0, 0, 2) turned 90 degrees about y becomes (2, 0, 0); added to the target at (1,
    // 1, 1) that is (3, 1, 1). The further 180 degrees turn the view to 270, which looks along -x.
    EXPECT_NEAR((camera_->GetTransform().Position() - Vector3{3, 1, 1}).Magnitude(), 0.0f, 1e-4f);
    EXPECT_NEAR((camera_->GetTransform().Forward() - Vector3{-1, 0, 0}).Magnitude(), 0.0f, 1e-4f);
    // At factor 1 this would end at (1, 1, 5); at factor 0 the earlier place must remain.
    CameraExtensions::TransformAroundLerp(camera_->GetTransform(), &target->GetTransform(), {0, 0, 4}, {0, 0, 0}, {0, 0, 0}, 0.0f);
    EXPECT_NEAR((camera_->GetTransform().Position() - Vector3{3, 1, 1}).Magnitude(), 0.0f, 1e-4f) << "factor 0 moves nothing";
}

TEST_F(DovinaStickerTest, AStickerOfTheSyntheticAvatarShowsItsHeadAndCarriesItsRecord) {
    engine::Graphics::Initialize();
    if (engine::Graphics::Backend() != engine::GraphicsBackend::OpenGL) GTEST_SKIP() << "no OpenGL device";
    const Vector3 ownPosition = rig_.avatar->GetTransform().LocalPosition();
    const Vector3 parentPosition = rig_.holder->GetTransform().LocalPosition();
    const Vector3 cameraPosition = camera_->GetTransform().Position();
    // The mesh's shape name carries a prefix that the sticker's lacks. Its weight is set to 5,
    // unlike the sticker's 60, so a missing restore after the render is visible.
    const int jaw = rig_.context->body.Get()->SharedMesh()->GetBlendShapeIndex("dovina.jawOpen");
    rig_.context->body.Get()->SetBlendShapeWeight(jaw, 5.0f);

    const DovinaSticker sticker = WaveSticker();
    const int side = DovinaStickerImage::DEFAULT_STICKER_SIZE;
    auto result = DovinaStickerImage::Render(*rig_.context, sticker, Frame(side), side);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->Width(), side);
    EXPECT_EQ(result->WrapMode(), engine::TextureWrapMode::Clamp);

    // The picture: the blue frame, the head in the middle, nothing above it.
    const engine::Color skin{0.95f, 0.55f, 0.35f, 1};
    auto isSkin = [&](const engine::Color& c) { return std::fabs(c.r - skin.r) < 0.05f && std::fabs(c.g - skin.g) < 0.05f && std::fabs(c.b - skin.b) < 0.05f && c.a > 0.95f; };
    const engine::Color corner = result->GetPixel(3, 3);
    EXPECT_GT(corner.b, 0.8f);
    EXPECT_LT(corner.r, 0.2f);
    int head = 0, above = 0;
    for (int y = 12; y < side - 12; ++y) {
        for (int x = 12; x < side - 12; ++x) {
            const engine::Color c = result->GetPixel(x, y);
            // The window is 77 by 61 pixels, 4697 together, of which more than 700 must have the
            // skin colour. Rows count upwards, so y above 150 is the space over the head, where
            // even faint pixels count.
            if (y >= 80 && y <= 140 && x >= 90 && x <= 166 && isSkin(c)) ++head;
            if (y > 150 && c.a > 0.1f) ++above;
        }
    }
    // The body's head is about 0.2 m across.
    EXPECT_GT(head, 700) << "the head fills the middle of the sticker";
    EXPECT_EQ(above, 0) << "clear above the head";
    EXPECT_TRUE(isSkin(result->GetPixel(side / 2 - 20, 100)));

    // The captured sticker as a PNG with its record.
    const auto png = DovinaSticker::EncodeWithDPTSChunk(*result, sticker.ToJson());
    AvatarPicture::Keep(png, "sticker.png");
    const auto chunk = APNGEncoder::Chunk::GetChunk("dPTs", png);
    ASSERT_TRUE(chunk);
    const auto record = DovinaSticker::FromJson(std::string(chunk->begin(), chunk->end()));
    ASSERT_TRUE(record);
    ExpectSame(*record, sticker);

    // Cached under its key; the avatar, its parent, its face and the camera are as before.
    ASSERT_TRUE(DovinaStickerImage::HasCache(*rig_.context, "wave"));
    const auto cached = DovinaStickerImage::LoadFromCache(*rig_.context, "wave");
    ASSERT_TRUE(cached);
    // A difference of 0.01 is about two and a half 8-bit levels: room for the PNG's rounding, but
    // not for another picture.
    EXPECT_EQ(AvatarPicture::Differing(*cached, *result, 0.01f), 0);
    EXPECT_EQ(rig_.avatar->GetTransform().LocalPosition(), ownPosition);
    EXPECT_EQ(rig_.holder->GetTransform().LocalPosition(), parentPosition);
    EXPECT_EQ(rig_.context->body.Get()->GetBlendShapeWeight(jaw), 5.0f);
    EXPECT_EQ(camera_->GetTransform().Position(), cameraPosition);
    EXPECT_EQ(camera_->BackgroundColor().r, 0.1f);
    // The render opens one capture scope and closes it again. The sticker's muscles fit this rig,
    // so zeros afterwards mean that closing the scope undid them.
    EXPECT_EQ(rig_.context->captureScopes, 1);
    EXPECT_EQ(rig_.context->captureScopesClosed, 1);
    EXPECT_EQ(rig_.context->pose.muscles, (std::vector<float>{0, 0, 0})) << "the pose of the capture scope is undone";
}

// Takes away first the head and then the camera, so Render fails for two different reasons; each
// time it must raise and leave the transforms as they were.
TEST_F(DovinaStickerTest, AFailedRenderPutsTheAvatarsOwnTransformBackToo) {
    rig_.context->head = {};
    const Vector3 ownPosition = rig_.avatar->GetTransform().LocalPosition();
    const engine::Quaternion ownRotation = rig_.avatar->GetTransform().LocalRotation();
    const Vector3 parentPosition = rig_.holder->GetTransform().LocalPosition();
    EXPECT_THROW(DovinaStickerImage::Render(*rig_.context, WaveSticker(), Frame(32), 32), std::runtime_error);
    EXPECT_EQ(rig_.avatar->GetTransform().LocalPosition(), ownPosition);
    EXPECT_FLOAT_EQ(rig_.avatar->GetTransform().LocalRotation().y, ownRotation.y);
    EXPECT_EQ(rig_.holder->GetTransform().LocalPosition(), parentPosition);
    EXPECT_FALSE(DovinaStickerImage::HasCache(*rig_.context, "wave"));

    // No camera at all: the same.
    rig_.context->head = engine::Ref<engine::Transform>(rig_.Bone("head"));
    // The head is in place again, so the camera is the single thing missing. Making its object
    // inactive is enough to take it out of Render's reach.
    camera_->GetObject().SetActive(false);
    EXPECT_THROW(DovinaStickerImage::Render(*rig_.context, WaveSticker(), Frame(32), 32), std::runtime_error);
    EXPECT_EQ(rig_.avatar->GetTransform().LocalPosition(), ownPosition);
    EXPECT_EQ(rig_.holder->GetTransform().LocalPosition(), parentPosition);
    // Compared with each other instead of with a number, since a render may fail before or after
    // it opens its scope.
    EXPECT_EQ(rig_.context->captureScopesClosed, rig_.context->captureScopes);
}

TEST_F(DovinaStickerTest, TheImageFollowsItsAddressAndTheCacheSavesTheSecondDownload) {
    engine::Graphics::Initialize();
    engine::Loop loop(scene_);
    const fs::path file = root / "wave.png";
    {
        const auto png = DovinaSticker::EncodeWithDPTSChunk(*Frame(64), WaveSticker().ToJson());
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    auto* image = scene_.CreateObject("Sticker")->AddComponent<DovinaStickerImage>();
    image->Context = engine::Ref<IDovinaStickerContext>(rig_.context);
    image->id = "wave";
    image->url = file.string();
    // Ticks the requests and then runs a frame, so the component can act on a finished request in
    // the same round. The condition is asked once more after the loop, which makes a timeout
    // return false.
    auto frames = [&](auto done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            DovinaRoutineRunner::Tick();
            loop.RunFrame(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    };
    ASSERT_TRUE(frames([&] { return image->ShownTexture() != nullptr; }));
    // The artwork on disk is 64 pixels wide; the default size shows that the rendered sticker is
    // displayed, not the download itself.
    EXPECT_EQ(image->ShownTexture()->Width(), DovinaStickerImage::DEFAULT_STICKER_SIZE);
    EXPECT_TRUE(DovinaStickerImage::HasCache(*rig_.context, "wave"));

    // Cached: the next one reads the cache and asks for nothing.
    fs::remove(file);
    DovinaAssetRequest::ResetForNewRun();
    bool delivered = false;
    engine::Routine again = DovinaStickerImage::Ensure(engine::Ref<IDovinaStickerContext>(rig_.context), "wave", file.string(), true, 256,
                                                       [&](std::unique_ptr<engine::Texture2D> t) { delivered = t != nullptr; });
    // Stepped by hand without ticking the runner, so the picture has to come from the cache.
    while (again.Step()) {}
    EXPECT_TRUE(delivered);
    EXPECT_EQ(DovinaAssetRequest::InFlightCount(), 0u);

    // An empty address clears the image; a missing file shows nothing.
    image->url = "";
    ASSERT_TRUE(frames([&] { return image->ShownTexture() == nullptr; }));
    // A new id as well as a new address, since "wave" is still cached and could be shown without
    // its file.
    image->id = "other";
    image->url = (root / "missing.png").string();
    frames([&] { return !image->IsDownloading(); });
    EXPECT_EQ(image->ShownTexture(), nullptr);
}

} // namespace
} // namespace qv
