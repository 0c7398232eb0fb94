#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

#include "contentfile/EngineNodeBase.h"
#include "engine/Ref.h"
#include "engine/Renderer.h"

namespace qv {

// Base of the mesh kinds: each gives the parent's object a renderer whose material comes from the child
// material node whose reference id is the metadata's "materialID".
class EngineRendererNode : public EngineComponentNode {
public:
    using EngineComponentNode::EngineComponentNode;

protected:
    // The mesh of the record's data; none without data. Data that ends too soon ends the load, naming `what`;
    // other faults are logged and give none.
    std::shared_ptr<engine::Mesh> ReadMesh(const AssetResource& record, bool skinned, std::string_view what) const;
    // Deserializes the children with one response for them all: each answer only sets the renderer's material.
    void DeserializeMaterialChildren(const QCFDataBlocks& dataBlocks, std::uint32_t materialID,
                                     engine::Ref<engine::Renderer> renderer, PostInstallActions& postInstallActions,
                                     bool optimizedLoad);
};

} // namespace qv
