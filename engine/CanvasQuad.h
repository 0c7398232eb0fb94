#pragma once
// A canvas shown as a picture in the world: the widgets below the object are drawn into a picture
// of the canvas size, and that picture lies on a quad of the same size in the object's local
// units, centred on the object and facing a camera that looks along its +z. Cameras draw it with
// the scene, after the opaque objects, so it reaches every camera's picture that sees it.
//
// The picture is drawn again in LateUpdate while the object is active (and on Refresh), so text
// and widgets that moved during the frame show in that frame's render.
#include "engine/Component.h"
#include "engine/Image.h"
#include "engine/Vector2.h"

#include <memory>

namespace engine {

class Material;
class Mesh;
class Texture2D;

class CanvasQuad : public Component {
public:
    CanvasQuad();
    ~CanvasQuad() override;

    // Pixels of the picture, and local units of the quad; at least 1 x 1, at most 4096 a side.
    Vector2 CanvasSize() const { return size_; }
    void SetCanvasSize(int width, int height);

    // Draws the canvas into the picture now.
    void Refresh();
    // The picture as last drawn.
    const Image& Picture() const { return picture_; }
    Material* GetMaterial() const { return material_.get(); }

    void Awake() override;
    void LateUpdate() override;
    void OnDestroy() override;

private:
    void BuildQuad();

    Vector2 size_{1280.0f, 720.0f};
    Image picture_;
    std::unique_ptr<Mesh> mesh_;
    std::unique_ptr<Texture2D> texture_;
    std::unique_ptr<Material> material_;
};

} // namespace engine
