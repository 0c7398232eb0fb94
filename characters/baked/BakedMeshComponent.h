#pragma once
// A skinned part of a baked character (the head, or the combined body under Top): its mesh from
// the file, skinned to the skeleton's bones its chunk names, with the mesh's own bind poses.
#include "characters/baked/BakedPartContext.h"
#include "characters/data/CharacterParts.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"

#include <memory>
#include <string>
#include <vector>

namespace qv {

class BakedMeshComponent {
public:
    // Invalid without the mesh element or its data; a chunk without bone names, or a mesh that
    // cannot be read, throws BakedCharacterError.
    BakedMeshComponent(BakedPartContext& context, CharacterParts part, QCDdataType type,
                       const QCDFileFormat::DataRepresentation& chunk);

    bool Validate() const { return valid_; }
    bool IsUpdated() const { return updated_; }
    // Adds the skinned renderer; a weight on a bone the skeleton lacks throws BakedCharacterError.
    void Update(BakedPartContext& context);

    CharacterParts Part() const { return part_; }
    engine::Object* ComponentObject() const { return componentGO_.Get(); }
    engine::SkinnedMeshRenderer* Renderer() const { return renderer_.Get(); }
    const std::vector<std::string>& BoundBones() const { return boundBones_; }
    const std::shared_ptr<engine::Mesh>& Mesh() const { return bakedMesh_; }

    static constexpr const char* kProbeAnchorBone = "Mid_Spine_Jnt_00";

private:
    CharacterParts part_;
    bool valid_ = false;
    bool updated_ = false;
    std::shared_ptr<engine::Mesh> bakedMesh_;
    std::vector<std::string> boundBones_;
    engine::Ref<engine::Object> componentGO_;
    engine::Ref<engine::SkinnedMeshRenderer> renderer_;
};

} // namespace qv
