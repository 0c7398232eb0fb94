#pragma once
// A projector: throws its material's picture along its forward axis onto the surfaces in its
// box, orthographic (half-height `OrthographicSize`, width times `AspectRatio`) between the near
// and the far plane. Surfaces on `IgnoreLayers` receive nothing.
//
// Receivers are taken as flat and level: the top of the highest receiving renderer's box in reach
// is where the picture lands, drawn as one quad there that the material clips to the projector's
// box through "_Projector" (world to the projector's unit box: x and y 0 to 1 across the picture,
// z 0 at the near plane and 1 at the far one). Projectors pointing sideways or up draw nothing.
#include "engine/Renderer.h"

#include <optional>

namespace qv {

class Projector : public engine::Renderer {
public:
    // Lifted above the receiver so that the quad does not fight its surface for depth.
    static constexpr float SURFACE_LIFT = 0.002f;

    bool Orthographic() const { return orthographic_; }
    void SetOrthographic(bool orthographic) { orthographic_ = orthographic; }
    float OrthographicSize() const { return orthographicSize_; }
    void SetOrthographicSize(float size) { orthographicSize_ = size; }
    float AspectRatio() const { return aspectRatio_; }
    void SetAspectRatio(float aspect) { aspectRatio_ = aspect; }
    float NearClipPlane() const { return nearClip_; }
    void SetNearClipPlane(float distance) { nearClip_ = distance; }
    float FarClipPlane() const { return farClip_; }
    void SetFarClipPlane(float distance) { farClip_ = distance; }
    int IgnoreLayers() const { return ignoreLayers_; }
    void SetIgnoreLayers(int mask) { ignoreLayers_ = mask; }

    // World to the projector's unit box (see above).
    engine::Matrix4x4 WorldToProjector() const;
    // The height the picture lands at now; none when nothing receives it.
    std::optional<float> FindReceiverHeight() const;

    const engine::Mesh* MeshForDrawing() override;
    engine::Matrix4x4 MatrixForDrawing() const override { return engine::Matrix4x4::Identity(); }
    engine::Bounds WorldBounds() const override;

private:
    bool orthographic_ = true;
    float orthographicSize_ = 0.5f;
    float aspectRatio_ = 1.0f;
    float nearClip_ = 0.1f;
    float farClip_ = 100.0f;
    int ignoreLayers_ = 0;
    engine::Mesh quad_{"ProjectorQuad"};
};

} // namespace qv
