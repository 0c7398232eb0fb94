#pragma once
#include "contentfile/EngineNodeBase.h"
#include "engine/Collider.h"
#include "engine/Ref.h"

namespace qv {

// Adds a box collider to the parent's object, fitted to the object's mesh when it has one. Reads no record.
class EngineColliderNode : public EngineComponentNode {
public:
    EngineColliderNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    void Destroy(bool editorMode) override;
    const char* NodeClassName() const override { return "EngineColliderNode"; }

    engine::BoxCollider* GetCollider() const { return collider_.Get(); }

private:
    engine::Ref<engine::BoxCollider> collider_;
};

} // namespace qv
