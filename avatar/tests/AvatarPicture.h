#pragma once
// Drawing a camera into a picture for the avatar tests, and comparing pictures.
#include "tools/dovina_body/SyntheticDovinaBody.h"
#include "engine/Camera.h"
#include "engine/Graphics.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Texture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

namespace qv::test {

class AvatarPicture {
public:
    // A camera a few metres in front of a standing avatar, looking at it, on black.
    static engine::Camera* FrontCamera(engine::Scene& scene) {
        engine::Object* cam = scene.CreateObject("Camera");
        // The synthetic body's framing whatever its size.
        cam->GetTransform().SetPosition(engine::Vector3{0, 0.85f, 3.0f} * SyntheticDovinaBody::kScale);
        cam->GetTransform().SetEulerAngles({0, 180, 0});
        auto* camera = cam->AddComponent<engine::Camera>();
        camera->SetFieldOfView(40);
        camera->SetBackgroundColor({0, 0, 0, 1});
        return camera;
    }

    static std::unique_ptr<engine::Texture2D> Draw(engine::Camera& camera, int w, int h) {
        engine::RenderTexture target(w, h, 24, engine::RenderTextureFormat::ARGB32, 1);
        engine::RenderTexture* own = camera.TargetTexture();
        camera.SetTargetTexture(&target);
        camera.Render();
        camera.SetTargetTexture(own);
        auto picture = std::make_unique<engine::Texture2D>(w, h, engine::TextureFormat::RGBA32, false);
        engine::RenderTexture* previous = engine::RenderTexture::Active();
        engine::RenderTexture::SetActive(&target);
        picture->ReadPixels(engine::Rect(0, 0, static_cast<float>(w), static_cast<float>(h)), 0, 0);
        engine::RenderTexture::SetActive(previous);
        return picture;
    }

    // Pixels whose largest channel difference exceeds the tolerance.
    static int Differing(const engine::Texture2D& a, const engine::Texture2D& b, float tolerance) {
        int count = 0;
        for (int y = 0; y < a.Height(); ++y) {
            for (int x = 0; x < a.Width(); ++x) {
                const engine::Color p = a.GetPixel(x, y), q = b.GetPixel(x, y);
                const float d = std::fmax(std::fmax(std::fabs(p.r - q.r), std::fabs(p.g - q.g)), std::fmax(std::fabs(p.b - q.b), std::fabs(p.a - q.a)));
                if (d > tolerance) ++count;
            }
        }
        return count;
    }

    static int Count(const engine::Texture2D& picture, bool (*match)(const engine::Color&)) {
        int count = 0;
        for (int y = 0; y < picture.Height(); ++y) {
            for (int x = 0; x < picture.Width(); ++x) count += match(picture.GetPixel(x, y)) ? 1 : 0;
        }
        return count;
    }

    // With QV_PICTURE_OUT set, the picture is written to that folder under the name.
    static void Keep(const std::vector<std::uint8_t>& png, const std::string& name) {
        const char* folder = std::getenv("QV_PICTURE_OUT");
        if (!folder) return;
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
};

} // namespace qv::test
