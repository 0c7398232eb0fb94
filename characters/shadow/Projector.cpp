/*
 * Turns a projector into one horizontal quad per draw. MeshForDrawing asks FindReceiverHeight for
 * the surface, hands the material the matrix from WorldToProjector, and lays the quad where the
 * axis meets that height. WorldBounds gives the box that FindReceiverHeight uses to pick
 * candidates. The quad is built in world space, which is why the drawing matrix is the identity.
 */
#include "characters/shadow/Projector.h"

#include "engine/LayerMask.h"
#include "engine/Material.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/Quaternion.h"
#include "engine/Transform.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

// Below this the projector looks too far sideways for a level receiver.
constexpr float MIN_DOWNWARD = 0.1f;

// The floor on the aspect keeps the width above zero for a positive size, since WorldToProjector
// divides by it.
float HalfWidth(float size, float aspect) { return size * std::max(aspect, 0.0001f); }

} // namespace

engine::Matrix4x4 Projector::WorldToProjector() const {
    const engine::Transform& t = GetTransform();
    // Unit scale is used on purpose of the box: its size is in world units and does not grow with
    // a scaled parent joint.
    const engine::Matrix4x4 toLocal = engine::Matrix4x4::TRS(t.Position(), t.Rotation(), engine::Vector3::One()).Inverse();
    const float halfHeight = std::max(orthographicSize_, 0.0001f);
    const float halfWidth = HalfWidth(halfHeight, aspectRatio_);
    const float depth = std::max(farClip_ - nearClip_, 0.0001f);
    // Scales first, then shifts. With half-width 0.17, local x from -0.17 to 0.17 becomes -0.5 to
    // 0.5 and then 0 to 1; z maps the near plane to 0 and the far plane to 1.
    const engine::Matrix4x4 unit =
        engine::Matrix4x4::Translate({0.5f, 0.5f, -nearClip_ / depth}) *
        engine::Matrix4x4::Scale({0.5f / halfWidth, 0.5f / halfHeight, 1.0f / depth});
    return unit * toLocal;
}

engine::Bounds Projector::WorldBounds() const {
    const engine::Transform& t = GetTransform();
    const float halfHeight = orthographicSize_;
    const float halfWidth = HalfWidth(halfHeight, aspectRatio_);
    // Starts as a point at the projector, so the box includes its origin as well as the eight
    // corners.
    engine::Bounds box{t.Position(), engine::Vector3::Zero()};
    for (float x : {-halfWidth, halfWidth}) {
        for (float y : {-halfHeight, halfHeight}) {
            for (float z : {nearClip_, farClip_}) box.Encapsulate(t.Position() + t.Rotation() * engine::Vector3(x, y, z));
        }
    }
    return box;
}

std::optional<float> Projector::FindReceiverHeight() const {
    const engine::Transform& t = GetTransform();
    const engine::Vector3 forward = t.Forward();
    // Also guards the divisions by forward.y here and in MeshForDrawing, which runs its own only
    // after a height was found.
    if (!orthographic_ || forward.y > -MIN_DOWNWARD) return std::nullopt;
    const engine::Vector3 origin = t.Position();
    const engine::Bounds reach = WorldBounds();
    std::optional<float> best;
    for (engine::Renderer* r : GetScene().FindObjectsOfType<engine::Renderer>()) {
        // Projectors are renderers too and would otherwise turn up as receivers of each other.
        if (r == this || dynamic_cast<Projector*>(r) || !r->IsActiveAndEnabled()) continue;
        if (engine::LayerMask(ignoreLayers_).Contains(r->GetObject().Layer())) continue;
        const engine::Bounds box = r->WorldBounds();
        if (!box.Intersects(reach)) continue;
        const float top = box.Max().y;
        // Distance along the axis to the level of the box's top. From height 0.08 straight down to
        // a top at 0 it is 0.08; a tilted axis travels farther for the same drop.
        const float along = (origin.y - top) / -forward.y;
        if (along < nearClip_ || along > farClip_) continue;
        if (!best || top > *best) best = top;
    }
    return best;
}

const engine::Mesh* Projector::MeshForDrawing() {
    const std::optional<float> height = FindReceiverHeight();
    engine::Material* material = SharedMaterial();
    if (!height || !material) return nullptr;
    // Written to the material itself, so projectors sharing one material would overwrite each
    // other's matrix.
    material->SetMatrix("_Projector", WorldToProjector());

    const engine::Transform& t = GetTransform();
    const engine::Vector3 forward = t.Forward();
    const engine::Vector3 origin = t.Position();
    const engine::Vector3 centre = origin + forward * ((origin.y - *height) / -forward.y);
    // Wide enough for the picture however the projector is turned; the material clips the rest.
    const float reach = 1.5f * std::max(orthographicSize_, HalfWidth(orthographicSize_, aspectRatio_)) / -forward.y;
    const float y = *height + SURFACE_LIFT;
    quad_.Clear();
    quad_.SetVertices({{centre.x - reach, y, centre.z - reach},
                       {centre.x + reach, y, centre.z - reach},
                       {centre.x + reach, y, centre.z + reach},
                       {centre.x - reach, y, centre.z + reach}});
    quad_.SetNormals({engine::Vector3::Up(), engine::Vector3::Up(), engine::Vector3::Up(), engine::Vector3::Up()});
    quad_.SetUv({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    quad_.SetTriangles({0, 2, 1, 0, 3, 2});
    quad_.RecalculateBounds();
    // Points at a member that the next call refills, so the result holds only until then.
    return &quad_;
}

} // namespace qv
