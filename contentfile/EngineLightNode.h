#pragma once
#include "contentfile/EngineNodeBase.h"
#include "engine/Light.h"
#include "engine/Ref.h"

namespace qv {

// Adds a light to the parent's object. Record data: six little-endian floats: colour (r, g, b, a), the
// light kind (truncated: 0 spot, 1 directional, 2 point, 3 area, 4 disc) and the intensity.
class EngineLightNode : public EngineComponentNode {
public:
    static constexpr std::size_t DataLength = 24;

    EngineLightNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    void Destroy(bool editorMode) override;
    const char* NodeClassName() const override { return "EngineLightNode"; }

    engine::Light* GetLight() const { return light_.Get(); }

private:
    engine::Ref<engine::Light> light_;
};

} // namespace qv
