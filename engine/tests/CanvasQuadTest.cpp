// A canvas shown as a picture in the world: the picture is the canvas's own drawing, and cameras
// draw it on its quad with the scene.
#include "RenderTestUtil.h"

#include "engine/Canvas.h"
#include "engine/CanvasQuad.h"
#include "engine/ImageWidget.h"
#include "engine/TextWidget.h"

namespace {

using namespace engine;
using namespace rendertest;

struct QuadStage {
    Scene scene;
    Object* holder = scene.CreateObject("Quad");
    CanvasQuad* quad = holder->AddComponent<CanvasQuad>();
    ImageWidget* image = nullptr;
    TextWidget* text = nullptr;

    QuadStage() {
        quad->SetCanvasSize(200, 100);
        Object* back = scene.CreateObject("Back", &holder->GetTransform());
        image = back->AddComponent<ImageWidget>();
        image->SetSize({200, 100});
        image->SetColor({0.2f, 0.4f, 0.8f, 1.0f});
        Object* label = scene.CreateObject("Label", &holder->GetTransform());
        text = label->AddComponent<TextWidget>();
        text->SetSize({180, 60});
        text->SetFontSize(24);
        text->SetText("Quad");
        text->SetColor(Color::White());
    }
};

TEST(CanvasQuad, ItsPictureIsTheCanvasDrawing) {
    QuadStage s;
    s.quad->Refresh();
    Image expected(200, 100);
    s.holder->GetComponent<Canvas>()->Render(expected);
    EXPECT_EQ(s.quad->Picture(), expected);
    // A change shows on the next refresh.
    s.image->SetColor({1, 0, 0, 1});
    s.quad->Refresh();
    EXPECT_EQ(s.quad->Picture().GetPixel(2, 2), Color32(255, 0, 0, 255));
}

TEST(CanvasQuad, KeepsItsSizeWithinBounds) {
    QuadStage s;
    s.quad->SetCanvasSize(0, 100000);
    EXPECT_EQ(s.quad->CanvasSize().x, 1.0f);
    EXPECT_EQ(s.quad->CanvasSize().y, 4096.0f);
    const Bounds bounds = s.holder->GetComponent<MeshRenderer>()->WorldBounds();
    EXPECT_NEAR(bounds.Size().y, 4096.0f, 1e-3f);
}

TEST(CanvasQuad, CamerasDrawItInTheSceneWhileItsObjectIsActive) {
    QV_REQUIRE_GL();
    QuadStage s;
    // 200 x 100 units at a hundredth: 2 x 1 in front of a camera looking along +z.
    s.holder->GetTransform().SetPosition({0, 0, 3});
    s.holder->GetTransform().SetLocalScale({0.01f, 0.01f, 0.01f});
    Object* cameraObject = s.scene.CreateObject("Camera");
    auto* camera = cameraObject->AddComponent<Camera>();
    camera->SetBackgroundColor({0, 0, 0, 1});
    s.quad->Refresh();
    auto picture = RenderToTexture(*camera, 64, 36);
    const Color inside = picture->GetPixel(36, 14);
    EXPECT_NEAR(inside.r, 0.2f, 0.02f);
    EXPECT_NEAR(inside.b, 0.8f, 0.02f);
    EXPECT_NEAR(picture->GetPixel(1, 1).b, 0.0f, 0.02f) << "outside the quad";
    s.holder->SetActive(false);
    EXPECT_NEAR(RenderToTexture(*camera, 64, 36)->GetPixel(36, 14).b, 0.0f, 0.02f);
}

} // namespace
