#pragma once
#include <memory>

#include "contentfile/EngineNodeBase.h"
#include "engine/Avatar.h"

namespace qv {

// Loads the built-in rig description "Avatars/" + "avatarName" and hands it to the response of its id.
class EngineAvatarReferenceNode : public EngineComponentNode {
public:
    EngineAvatarReferenceNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    const char* NodeClassName() const override { return "EngineAvatarReferenceNode"; }

    const std::shared_ptr<const engine::Avatar>& GetAvatar() const { return avatar_; }

private:
    std::shared_ptr<const engine::Avatar> avatar_;
};

} // namespace qv
