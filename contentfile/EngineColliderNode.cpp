#include "contentfile/EngineColliderNode.h"

#include "contentfile/NodeAssets.h"
#include "engine/Renderer.h"

namespace qv {

EngineColliderNode::EngineColliderNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::COLLIDER, referenceID) {}

void EngineColliderNode::Deserialize(const QCFDataBlocks&, EngineNodeBase* parentNode, const ResponsePtr&,
                                     PostInstallActions&, bool) {
    engine::Object* object = BeginOnParentObject(parentNode);
    if (!object) return;
    collider_ = object->AddComponent<engine::BoxCollider>();
    // A new box collider takes the size of the object's mesh, as the engine does when one is added.
    if (auto* filter = object->GetComponent<engine::MeshFilter>(); filter && filter->SharedMesh() && collider_) {
        collider_->FitTo(filter->SharedMesh()->GetBounds());
    }
}

void EngineColliderNode::Destroy(bool editorMode) {
    nodeassets::DestroyComponent(collider_, editorMode);
    EngineNodeBase::Destroy(editorMode);
}

} // namespace qv
