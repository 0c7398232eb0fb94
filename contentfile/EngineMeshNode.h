#pragma once
#include <memory>

#include "contentfile/EngineRendererNode.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"

namespace qv {

// Gives the parent's object a static mesh (decoded from the record's data) and a renderer whose material
// comes from the child material node whose reference id is the metadata's "materialID".
class EngineMeshNode : public EngineRendererNode {
public:
    EngineMeshNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    // The renderer only: the object and the children are left as they are.
    void SetActive(bool toggle) override;
    void Destroy(bool editorMode) override;
    const char* NodeClassName() const override { return "EngineMeshNode"; }

    engine::MeshRenderer* GetRenderer() const { return renderer_.Get(); }
    const std::shared_ptr<engine::Mesh>& GetMesh() const { return mesh_; }

private:
    engine::Ref<engine::MeshFilter> filter_;
    engine::Ref<engine::MeshRenderer> renderer_;
    std::shared_ptr<engine::Mesh> mesh_;
};

} // namespace qv
