#include "contentfile/EngineAvatarReferenceNode.h"

#include "contentfile/NodeMetadata.h"
#include "engine/Log.h"

namespace qv {

EngineAvatarReferenceNode::EngineAvatarReferenceNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::AVATARREFERENCE, referenceID) {}

void EngineAvatarReferenceNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*,
                                            const ResponsePtr& resourceResponse, PostInstallActions&, bool) {
    if (isDeserialized_) return;
    isDeserialized_ = true;
    const auto record = GetRecord(dataBlocks);
    if (!record) return;
    const std::string avatarName = nodemeta::Text(ParseMetadata(*record, "avatar reference"), "avatarName");
    // The name is joined to a built-in folder; the resource lookup refuses paths that leave it.
    if (!avatarName.empty()) avatar_ = engine::Avatar::Load("Avatars/" + avatarName);
    if (!avatar_) {
        engine::Log::Warning(Describe() + ": no rig description \"Avatars/" + avatarName + "\"");
        return;
    }
    if (resourceResponse) {
        if (ResourceResponse* answer = resourceResponse->CanHandle(referenceID_)) answer->HandleAvatarResponse(avatar_);
    }
}

} // namespace qv
