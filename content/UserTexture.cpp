/*
 * Shows a picture on a surface by setting it on the shared material and scaling the object to the
 * picture's aspect.
 */
#include "content/UserTexture.h"

#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

namespace qv {

engine::Vector3 UserTexture::FitScale(const engine::Vector3& original, int width, int height) {
    const float ox = original.x;
    const float oy = original.y;
    if (width <= 0 || height <= 0) return {ox, oy, 1.0f};
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    float sx = ox;
    // Tries full width first. For a 4 by 2 surface and a 100 by 100 picture, sy becomes 4, exceeds
    // 2, and the result is 2 by 2.
    float sy = ox * h / w;
    if (h > w) {
        sx = oy * w / h;
        sy = oy;
    }
    if (sx > ox) return {ox, oy / (sx / ox), 1.0f};
    if (sy > oy) return {ox / (sy / oy), oy, 1.0f};
    return {sx, sy, 1.0f};
}

void UserTexture::SetUserTexture(engine::Texture* texture) {
    engine::Object& object = GetObject();
    engine::Transform& transform = object.GetTransform();
    // Captured only once, because the scale set below would otherwise become the next picture's
    // limit.
    if (!originalSize) {
        if (auto* renderer = object.GetComponent<engine::MeshRenderer>()) material = renderer->SharedMaterial();
        originalSize = transform.LocalScale();
    }
    if (material) material->SetTexture("_MainTex", texture);
    if (texture) transform.SetLocalScale(FitScale(*originalSize, texture->Width(), texture->Height()));
    object.SetActive(true);
}

void UserTexture::SetActive(bool toggle) { GetObject().SetActive(toggle); }

} // namespace qv
