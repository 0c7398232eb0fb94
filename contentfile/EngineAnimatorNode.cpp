#include "contentfile/EngineAnimatorNode.h"

#include "contentfile/NodeAssets.h"
#include "contentfile/NodeMetadata.h"

namespace qv {

EngineAnimatorNode::EngineAnimatorNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::ANIMATOR, referenceID) {}

void EngineAnimatorNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr&,
                                     PostInstallActions& postInstallActions, bool optimizedLoad) {
    engine::Object* object = BeginOnParentObject(parentNode);
    if (!object) return;
    animator_ = object->AddComponent<engine::Animator>();
    std::uint32_t avatarReferenceID = 0;
    if (const auto record = GetRecord(dataBlocks)) {
        const engine::Json meta = ParseMetadata(*record, "animator");
        const auto root = meta.find("applyRootMotion");
        if (animator_) animator_->SetApplyRootMotion(root != meta.end() && root->is_boolean() && root->get<bool>());
        avatarReferenceID = nodemeta::Unsigned(meta, "avatarReferenceID");
    }
    engine::Ref<engine::Animator> animator = animator_;
    auto response = std::make_shared<ResourceResponse>(avatarReferenceID, [animator](ResourceResponse& r) {
        const auto* avatar = std::any_cast<std::shared_ptr<const engine::Avatar>>(&r.GetAvatarRequest());
        if (engine::Animator* target = animator.Get(); target && avatar) target->SetAvatar(*avatar);
    });
    DeserializeChildren(dataBlocks, response, postInstallActions, optimizedLoad);
}

void EngineAnimatorNode::Destroy(bool editorMode) {
    nodeassets::DestroyComponent(animator_, editorMode);
    EngineNodeBase::Destroy(editorMode);
}

} // namespace qv
