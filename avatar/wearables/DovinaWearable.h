#pragma once
// A worn skinned part bound to the body: its bones swapped for the body's of the same names, a
// part without bones skinned with the body's weights of the body vertex it lies on, face shapes
// that follow the body's, the body vertices it hides, and a per-vertex morph that keeps it on the
// deformed body surface, with the per-item translate and scale. The morph offsets are the part's
// own copy: the template's extra values, shared by every item made from it, stay as they are.
// The renderer and bones are held through weak handles. Main thread only.
#include "avatar/wearables/DovinaDeformable.h"
#include "avatar/files/DovinaExtraValue.h"
#include "avatar/wearables/WearableTarget.h"
#include "avatarclient/metadata/DovinaMetadata.h"
#include "avatarclient/metadata/DovinaModifierExpression.h"
#include "engine/Color.h"
#include "engine/Vector3.h"

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace engine {
class Material;
class Mesh;
class Object;
class SkinnedMeshRenderer;
class Transform;
}

namespace qv {

class IDovinaWearableContext;

class DovinaWearable : public DovinaDeformable {
public:
    using ExtraValue = DovinaExtraValue::SerializedValue;

    DovinaWearable(IDovinaWearableContext& context, engine::SkinnedMeshRenderer& renderer, std::shared_ptr<const ExtraValue> extraValue);
    ~DovinaWearable() override;

    virtual bool CanAutoRigging() const { return true; }
    virtual bool CanVertexMorph() const { return true; }
    bool NeedClonedMesh() const override { return isVertexMorphable || needRecalculatePoses; }
    // A part with bones named "_vertex_" + n (not at the start) places them on body vertex n
    // after every update; a necklace never does.
    bool NeedBakedModifier() const override;
    void ApplyBakedModifier(DovinaModifierContext& modifierContext) override;
    // The body vertex a bone name binds to: the whole number after "_vertex_" found after the first
    // character; none otherwise.
    static std::optional<int> VertexIndexOfBoneName(std::string_view name);
    // The parts to bind: (instance root, template root) first, then (instance child i, template
    // child i) for every direct child i of the instance with a skinned renderer of its own.
    static std::vector<WearableTarget> GetWearableTargets(engine::Object& instance, engine::Object* templateRoot);

    // Once: extra values, private mesh when needed, auto-rigging, bones, face shapes. Stays
    // uninitialised (retried later) without renderer or mesh.
    void InitializeDeformer();
    bool Initialized() const { return initialized; }
    void ApplyModifier(DovinaModifierContext& modifierContext) override;
    void Dispose() override;

    // The world position of the owner's parent, the origin the template's offsets are relative to.
    engine::Vector3 GetVertexMorphOrigin() const;
    // vertex i = bodyVertices[correspondence i] + the part's offset i.
    void ApplyMorph(std::vector<engine::Vector3>& vertices, const std::vector<engine::Vector3>& bodyVertices) const;
    void ApplyTransformModify(std::vector<engine::Vector3>& vertices, const engine::Vector3& translate, const engine::Vector3& scale,
                              const engine::Vector3& anchor) const;

    // The part's bounds fixed after a frame of off-screen updates, unless the avatar updates its own
    // off screen; called by the part's owner in the frame after initialisation.
    bool BoundsPending() const { return boundsPending_; }
    void FixBounds();
    // The main colour of the part's colourable copies (only parts that copy their materials).
    void ChangeColor(const engine::Color& color);
    // The main colour of the materials that follow the colour of the property flag.
    void ChangeDependencyColor(DovinaPropertyFlag flag, const engine::Color& color);
    const std::vector<engine::Material*>& ChangeableMaterials() const { return _changeableMaterials; }

    engine::SkinnedMeshRenderer* WearableRenderer() const;
    engine::Mesh* WearableMesh() const;
    bool IsVertexMorphable() const { return isVertexMorphable; }
    bool IsBoneIncluded() const { return isBoneIncluded; }
    const std::optional<std::vector<engine::Vector3>>& MorphOffsets() const { return morphOffsets; }
    const std::vector<int>& BlendShapeIndexMap() const { return _blendShapeIndexMap; }
    std::size_t VertexBoneCount() const { return _vertexBoneMap.size(); }
    // The item's own bone deformations (its root bone's "deformations" child), initialising it first.
    std::vector<DovinaMetadata::DeformationItem>* Deformations();
    std::size_t ExpressionTargetCount() const { return expressionTargets.size(); }
    std::size_t JointMappingCount() const { return _jointMappings.size(); }
    bool IgnoresTransform() const { return ignoreTransform; }
    std::size_t ExtraTransformCount() const { return extraTransforms.size(); }

protected:
    void InitializeExtraValues();
    // Read from the root bone's children "expressions", "deformations" and "transformations".
    void InitializeExpressions();
    void InitializeDeformations();
    void InitializeTransformations();
    virtual void AutoRigging();
    virtual void InitializeBones();
    void InitializeBlendShapes();
    // "skin" slots take the body material; hair copies its materials; "hair" slots of other items
    // follow the hair colour.
    void InitializeMaterials();
    void UpdateBounds();
    void CloneMeshIfNeeded();

    IDovinaWearableContext* context_;
    engine::Ref<engine::SkinnedMeshRenderer> wearableRenderer;
    std::unique_ptr<engine::Mesh> clonedMesh;
    bool meshCloned = false;
    bool initialized = false;
    bool isBoneIncluded = false;
    bool isVertexMorphable = false;
    bool needRecalculatePoses = false;
    bool hasHeadTransform = false;
    bool ignoreTransform = false;
    bool boundsPending_ = false;
    std::shared_ptr<const ExtraValue> extraValue;
    std::optional<std::vector<engine::Vector3>> morphOffsets;
    std::vector<engine::Vector3> wearableVertices;
    std::optional<std::vector<engine::Vector3>> originVertices;
    std::vector<int> _blendShapeIndexMap;
    std::vector<std::pair<int, engine::Ref<engine::Transform>>> _vertexBoneMap;
    std::vector<std::pair<DovinaExpression, engine::Ref<engine::Transform>>> expressionTargets;
    std::optional<std::vector<DovinaMetadata::DeformationItem>> deformations;
    engine::Ref<engine::Transform> transformAnchor;
    std::vector<std::pair<engine::Ref<engine::Transform>, engine::Ref<engine::Transform>>> _jointMappings;
    // The part's own bones moved under body bones; destroyed with the part.
    std::vector<engine::Ref<engine::Transform>> extraTransforms;
    std::unique_ptr<engine::Material> _bodyMaskMaterial;
    // Every material copy the part made, owned here; the lists below point into it.
    std::vector<std::unique_ptr<engine::Material>> materialCopies_;
    std::vector<engine::Material*> _clonedMaterials;
    std::vector<engine::Material*> _changeableMaterials;
    std::vector<std::pair<DovinaPropertyFlag, engine::Material*>> colorDependency;
};

} // namespace qv
