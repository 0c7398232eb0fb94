#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "contentfile/EngineRendererNode.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"

namespace qv {

// Gives the parent's object a skinned renderer. Its material comes from a child material node whose
// reference id is "materialID"; its mesh, bones, root bone and probe anchor are set once the whole tree
// exists (a post-install action), because the bones are transforms anywhere in the tree.
class EngineSkinnedMeshNode : public EngineRendererNode {
public:
    using TransformMap = std::map<std::string, engine::Transform*, std::less<>>;

    EngineSkinnedMeshNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    // The renderer only: the object and the children are left as they are.
    void SetActive(bool toggle) override;
    void Destroy(bool editorMode) override;
    const char* NodeClassName() const override { return "EngineSkinnedMeshNode"; }

    // Transform nodes below objects, transforms and the root, by name. A name met again keeps the first
    // transform (logged).
    static void FindTransformsInHierarchy(EngineNodeBase* node, TransformMap& mapping);

    engine::SkinnedMeshRenderer* GetRenderer() const { return renderer_.Get(); }
    const std::shared_ptr<engine::Mesh>& GetMesh() const { return mesh_; }

private:
    void Complete(EngineNodeBase& root, const std::shared_ptr<AssetResource>& record, bool optimizedLoad);

    engine::Ref<engine::SkinnedMeshRenderer> renderer_;
    std::shared_ptr<engine::Mesh> mesh_;
    std::vector<std::string> bones_;
    std::optional<std::string> rootBone_;
    std::optional<std::string> probeAnchor_;
    int quality_ = 0;
    std::vector<float> blendShapeWeights_;
};

} // namespace qv
