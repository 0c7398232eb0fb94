#include "contentfile/EngineTransformNode.h"

#include "contentfile/NodeBytes.h"

namespace qv {

EngineTransformNode::EngineTransformNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::TRANSFORM, referenceID) {}

void EngineTransformNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr&,
                                      PostInstallActions&, bool) {
    if (isDeserialized_) return;
    const auto record = GetRecord(dataBlocks);
    if (!record) Fail("no transform record");
    const auto& data = record->GetResourceData();
    const std::size_t size = data ? data->size() : 0;
    if (size < DataLength) Fail("transform data of " + std::to_string(size) + " bytes, 36 needed");
    auto vec = [&](std::size_t at) {
        return engine::Vector3{nodebytes::F32(*data, at), nodebytes::F32(*data, at + 4), nodebytes::F32(*data, at + 8)};
    };

    if (parentNode && parentNode->GetSceneObject()) transform_ = &parentNode->GetSceneObject()->GetTransform();
    if (transform_) {
        EngineNodeBase* enclosing = parentNode->ParentNode();
        if (engine::Transform* parent = enclosing ? enclosing->GetTransform() : nullptr) {
            transform_->SetParent(parent, false);
        }
        transform_->SetLocalPosition(vec(0));
        transform_->SetLocalEulerAngles(vec(12));
        transform_->SetLocalScale(vec(24));
    }
    isDeserialized_ = true;
}

EngineTransformPointerNode::EngineTransformPointerNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::TRANSFORMPOINTER, referenceID) {}

void EngineTransformPointerNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*,
                                             const ResponsePtr& resourceResponse, PostInstallActions&, bool) {
    if (isDeserialized_) return;
    const std::uint32_t target = PointerTarget(GetRecord(dataBlocks).get(), "transform pointer");
    if (resourceResponse && resourceResponse->GetReferencedNodes() && resourceResponse->GetFieldDeserializer()) {
        const auto& nodes = *resourceResponse->GetReferencedNodes();
        auto it = nodes.find(target);
        if (it != nodes.end() && it->second) {
            if (engine::Transform* t = it->second->GetTransform()) {
                resourceResponse->GetFieldDeserializer()->SetArrayItem(t, -1);
            }
        }
    }
    isDeserialized_ = true;
}

} // namespace qv
