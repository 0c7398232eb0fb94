#pragma once
#include "contentfile/EngineNodeBase.h"
#include "engine/Camera.h"
#include "engine/Ref.h"

namespace qv {

// Adds a camera to the parent's object. Record data: six little-endian floats: background colour
// (r, g, b, a), vertical field of view in degrees and aspect ratio (width / height).
class EngineCameraNode : public EngineComponentNode {
public:
    static constexpr std::size_t DataLength = 24;

    EngineCameraNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    void Destroy(bool editorMode) override;
    const char* NodeClassName() const override { return "EngineCameraNode"; }

    engine::Camera* GetCamera() const { return camera_.Get(); }

private:
    engine::Ref<engine::Camera> camera_;
};

} // namespace qv
