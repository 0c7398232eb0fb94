#include "contentfile/EngineCameraNode.h"

#include "contentfile/NodeAssets.h"

namespace qv {

EngineCameraNode::EngineCameraNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::CAMERA, referenceID) {}

void EngineCameraNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr&,
                                   PostInstallActions&, bool) {
    if (isDeserialized_) return;
    const std::vector<float> v = RecordFloats(dataBlocks, "camera", DataLength);
    isDeserialized_ = true;
    engine::Object* object = ParentObjectOrWarn(parentNode);
    if (!object) return;
    camera_ = object->AddComponent<engine::Camera>();
    engine::Camera* camera = camera_.Get();
    if (!camera) return;
    camera->SetBackgroundColor({v[0], v[1], v[2], v[3]});
    camera->SetFieldOfView(v[4]);
    camera->SetAspect(v[5]);
}

void EngineCameraNode::Destroy(bool editorMode) {
    nodeassets::DestroyComponent(camera_, editorMode);
    EngineNodeBase::Destroy(editorMode);
}

} // namespace qv
