#pragma once
// Adds the asset node kinds (meshes, materials, textures, lights, cameras, colliders, animation and
// internal bundles) to a content builder, with records in the layouts their nodes read.
// Ids follow the builder's order, so a mesh's material (its child) gets its id after the mesh: patch
// the mesh's "materialID" with SetJson once the material exists, and a material's texture ids with
// SetMaterial.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contentfile/SerializedTypes.h"
#include "engine/Color.h"
#include "engine/Json.h"
#include "engine/Mesh.h"
#include "tools/qcf/QcfContentBuilder.h"

namespace qv::tools {

class QcfAssetBuilder {
public:
    using Handle = QcfContentBuilder::Handle;

    struct SkinnedMeshInfo {
        std::uint32_t materialID = 0;
        std::vector<std::string> bones;
        std::optional<std::string> rootBone;
        std::optional<std::string> probeAnchor;
        std::int32_t quality = 0;
        std::vector<float> blendShapeWeights;
    };

    explicit QcfAssetBuilder(QcfContentBuilder& builder) : b_(builder) {}

    Handle AddMesh(Handle object, const engine::Mesh& mesh, std::uint32_t materialID = 0);
    Handle AddSkinnedMesh(Handle object, const engine::Mesh& mesh, const SkinnedMeshInfo& info, bool saveTangents = false);
    Handle AddMaterial(Handle parent, const SerializedMaterial& material);
    void SetMaterial(Handle node, const SerializedMaterial& material);
    Handle AddMaterialPointer(Handle parent, std::uint32_t targetID);
    // textureFormat: 1 PVRTC 4 bits, 2 RGBA 32 bits, 3 RGB 24 bits, 4 ASTC 6 x 6.
    Handle AddTexture(Handle parent, std::int32_t width, std::int32_t height, std::int32_t textureFormat, Bytes texels,
                      std::optional<std::string> fieldName = std::nullopt);
    Handle AddLight(Handle object, const engine::Color& color, float kind, float intensity);
    Handle AddCamera(Handle object, const engine::Color& background, float fieldOfView, float aspect);
    Handle AddCollider(Handle object);
    Handle AddAnimator(Handle object, bool applyRootMotion, std::uint32_t avatarReferenceID);
    Handle AddAvatarReference(Handle animator, const std::string& avatarName);
    Handle AddAnimation(Handle object);
    Handle AddAnimationClip(Handle parent, const std::string& name, float frameRate, std::int32_t wrapMode,
                            const std::string& fieldName, const SerializedAnimationClip& clip);
    Handle AddAnimationClipPointer(Handle parent, std::uint32_t targetID, const std::string& fieldName);
    Handle AddLightProbes(Handle parent);
    Handle AddInternalBundle(Handle parent, const std::string& platform, Bytes archive);

    // Sets one key of a node's JSON metadata.
    void SetJson(Handle node, const std::string& key, const engine::Json& value);

    static SerializedMaterialProperty ColorProperty(float r, float g, float b, float a);
    static SerializedMaterialProperty FloatProperty(float value);
    static SerializedMaterialProperty VectorProperty(float x, float y, float z, float w);
    static SerializedMaterialProperty TextureProperty(std::uint32_t referenceID);

private:
    Handle AddJson(Handle parent, QCFResourceType kind, const engine::Json& meta, Bytes data);

    QcfContentBuilder& b_;
};

} // namespace qv::tools
