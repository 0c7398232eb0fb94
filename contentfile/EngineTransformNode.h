#pragma once
#include "contentfile/EngineNodeBase.h"

namespace qv {

// Places its parent's object under the enclosing object with the stored local position, rotation and scale.
// Record data: three vectors of three little-endian floats (position, Euler angles in degrees, scale).
class EngineTransformNode : public EngineComponentNode {
public:
    static constexpr std::size_t DataLength = 36;

    EngineTransformNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    void Destroy(bool) override {}
    const char* NodeClassName() const override { return "EngineTransformNode"; }
};

// Stands for the transform of another node of the tree, inside a pointer collection.
// Record data: the target's reference id (little-endian uint32).
class EngineTransformPointerNode : public EngineComponentNode {
public:
    EngineTransformPointerNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    void Destroy(bool) override {}
    const char* NodeClassName() const override { return "EngineTransformPointerNode"; }
};

} // namespace qv
