#include "contentfile/EngineAnimatorNode.h"

#include "contentfile/NodeAssets.h"
#include "contentfile/NodeMetadata.h"
#include "engine/Log.h"

namespace qv {

EngineAnimatorNode::EngineAnimatorNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::ANIMATOR, referenceID) {}

void EngineAnimatorNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr&,
                                     PostInstallActions& postInstallActions, bool optimizedLoad) {
    if (isDeserialized_) return;
    isDeserialized_ = true;
    engine::Object* object = parentNode ? parentNode->GetSceneObject() : nullptr;
    if (!object) {
        engine::Log::Warning(Describe() + " has no object to go on; skipped");
        return;
    }
    animator_ = object->AddComponent<engine::Animator>();
    std::uint32_t avatarReferenceID = 0;
    if (const auto record = GetRecord(dataBlocks)) {
        engine::Json meta;
        try {
            meta = nodemeta::Parse(*record);
        } catch (const engine::Json::exception& e) {
            Fail(std::string("animator metadata is not JSON: ") + e.what());
        }
        const auto root = meta.find("applyRootMotion");
        if (animator_) animator_->SetApplyRootMotion(root != meta.end() && root->is_boolean() && root->get<bool>());
        if (auto it = meta.find("avatarReferenceID"); it != meta.end() && it->is_number_unsigned()) {
            avatarReferenceID = it->get<std::uint32_t>();
        }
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
