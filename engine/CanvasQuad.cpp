/*
 * Draws a canvas into an image each late update, uploads it to a texture and shows that on a quad.
 * Awake creates the texture and material and attaches them with the mesh to the object's filter
 * and renderer, adding these where absent. The component owns mesh, texture and material, while
 * the filter and renderer only point at them, so OnDestroy detaches them.
 */
#include "engine/CanvasQuad.h"

#include "engine/Canvas.h"
#include "engine/Material.h"
#include "engine/Mesh.h"
#include "engine/Object.h"
#include "engine/Renderer.h"
#include "engine/Texture.h"

#include <algorithm>

namespace engine {

namespace {
constexpr int MAX_SIDE = 4096;
// Unlit, blended with the alpha of the picture, after the opaque queue.
constexpr const char* QUAD_SHADER = "Quorvane/FX/PremultUnlit-CG";
} // namespace

CanvasQuad::CanvasQuad() = default;
CanvasQuad::~CanvasQuad() = default;

void CanvasQuad::SetCanvasSize(int width, int height) {
    const Vector2 size(static_cast<float>(std::clamp(width, 1, MAX_SIDE)), static_cast<float>(std::clamp(height, 1, MAX_SIDE)));
    // The mesh check lets a call before Awake build the quad even when the size equals the
    // default.
    if (size.x == size_.x && size.y == size_.y && mesh_) return;
    size_ = size;
    BuildQuad();
}

void CanvasQuad::Awake() {
    if (!GetObject().GetComponent<Canvas>()) GetObject().AddComponent<Canvas>();
    texture_ = std::make_unique<Texture2D>(1, 1, TextureFormat::RGBA32, false);
    texture_->SetFilterMode(FilterMode::Bilinear);
    texture_->SetWrapMode(TextureWrapMode::Clamp);
    material_ = std::make_unique<Material>(QUAD_SHADER);
    material_->SetTexture("_MainTex", texture_.get());
    auto* filter = GetObject().GetComponent<MeshFilter>();
    if (!filter) filter = GetObject().AddComponent<MeshFilter>();
    auto* renderer = GetObject().GetComponent<MeshRenderer>();
    if (!renderer) renderer = GetObject().AddComponent<MeshRenderer>();
    renderer->SetShadowCasting(ShadowCastingMode::Off);
    renderer->SetReceiveShadows(false);
    renderer->SetSharedMaterial(material_.get());
    BuildQuad();
}

void CanvasQuad::BuildQuad() {
    if (!mesh_) mesh_ = std::make_unique<Mesh>("CanvasQuad");
    const float x = size_.x / 2.0f, y = size_.y / 2.0f;
    mesh_->SetVertices({{-x, -y, 0}, {-x, y, 0}, {x, y, 0}, {x, -y, 0}});
    mesh_->SetNormals(std::vector<Vector3>(4, Vector3(0, 0, -1)));
    // Pairs (0, 0) with the corner at -x, -y, in the same order as the vertices.
    mesh_->SetUv({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
    mesh_->SetTriangles({0, 1, 2, 0, 2, 3}, 0);
    mesh_->RecalculateBounds();
    if (auto* filter = GetObject().GetComponent<MeshFilter>()) filter->SetSharedMesh(mesh_.get());
}

void CanvasQuad::Refresh() {
    Canvas* canvas = GetObject().GetComponent<Canvas>();
    if (!canvas || !texture_) return;
    const int w = static_cast<int>(size_.x), h = static_cast<int>(size_.y);
    if (picture_.Width() != w || picture_.Height() != h) {
        picture_ = Image(w, h);
    } else {
        // Canvas::Render draws over what is there, so the last picture has to be wiped or moved
        // widgets would leave traces.
        picture_.Fill(Color32{});
    }
    canvas->Render(picture_);
    texture_->SetFromImage(picture_);
    texture_->Apply(false);
}

void CanvasQuad::LateUpdate() {
    if (GetObject().ActiveInHierarchy()) Refresh();
}

void CanvasQuad::OnDestroy() {
    if (auto* filter = GetObject().GetComponent<MeshFilter>()) {
        // Detaches only what this component put there; a mesh or material assigned by someone else
        // stays.
        if (filter->SharedMesh() == mesh_.get()) filter->SetSharedMesh(nullptr);
    }
    if (auto* renderer = GetObject().GetComponent<MeshRenderer>()) {
        if (renderer->SharedMaterial() == material_.get()) renderer->SetSharedMaterials({});
    }
}

} // namespace engine
