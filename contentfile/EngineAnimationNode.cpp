#include "contentfile/EngineAnimationNode.h"

namespace qv {

EngineAnimationNode::EngineAnimationNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::ANIMATION, referenceID) {}

void EngineAnimationNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr&,
                                      PostInstallActions& postInstallActions, bool optimizedLoad) {
    engine::Object* object = BeginOnParentObject(parentNode);
    if (!object) return;
    animation_ = object->AddComponent<engine::Animation>();
    engine::Ref<engine::Animation> animation = animation_;
    std::vector<PropertySetter> setters;
    setters.emplace_back("clip", [animation](const std::any& value) {
        const auto* clip = std::any_cast<std::shared_ptr<engine::AnimationClip>>(&value);
        if (engine::Animation* target = animation.Get()) target->SetClip(clip ? *clip : nullptr);
    });
    auto context = ResourceResponse::ForSetters(std::move(setters));
    DeserializeChildren(dataBlocks, context, postInstallActions, optimizedLoad);
}

} // namespace qv
