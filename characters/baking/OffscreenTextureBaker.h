#pragma once
// Renders each part item, flattened onto its texture coordinates by its bake shader, with an
// orthographic camera of its own into the item's slot of a diffuse atlas; the eyes' slot gets the
// gums texture masked over it. One part per frame, each after the end of a frame.
#include "characters/baking/TextureItem.h"
#include "engine/Color.h"
#include "engine/Component.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace engine {
class Camera;
class RenderTexture;
class Texture2D;
} // namespace engine

namespace qv {

class OffscreenTextureBaker : public engine::Component {
public:
    using AtlasDone = std::function<void(std::shared_ptr<engine::Texture2D>)>;

    engine::Ref<engine::Camera> renderCam;
    std::vector<TextureItem> textureItems;
    std::function<void()> doneBaking;
    float yFlip = 1.0f;
    int bakeToWidth = 1024;
    int bakeToHeight = 1024;
    bool bakeNormal = false;
    int normalTextureWidth = 512;
    int normalTextureHeight = 512;

    // Sets the atlas size, stores the items and sets up the camera on this object.
    void Initialize(std::vector<TextureItem> items, int width, int height);
    // Starts the diffuse routine on this component; without items, done gets no texture at once.
    void BakeDiffuseAtlas(AtlasDone done);
    // The normal atlas is never baked: done gets no texture at once.
    void BakeNormalAtlas(AtlasDone done);
    // Finishes every item, then destroys this object (now in editor mode, else at the end of the frame).
    void Destroy(bool editorMode);
    // The diffuse bake in one call, without waiting for frames; null without items.
    std::shared_ptr<engine::Texture2D> BakeExtraTextureAtlas();
    // RGBA bytes, each divided by 255; a trailing partial pixel is left out.
    static std::vector<engine::Color> ConvertToPixels(std::span<const std::uint8_t> textureBytes);

private:
    static engine::Routine DiffuseRoutine(OffscreenTextureBaker* self, AtlasDone done);
    std::shared_ptr<engine::Texture2D> NewAtlas() const;
    // One item into its slot of the atlas.
    void RenderItem(std::size_t index, engine::Texture2D& atlas);
};

} // namespace qv
