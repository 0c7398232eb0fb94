#pragma once
#include <memory>
#include <string>

#include "contentfile/EngineNodeBase.h"

namespace engine {
class Material;
}

namespace qv {

// A material for a mesh renderer: a copy of a precreated material, or a new one on a shader found by name,
// with the float, vector, colour and texture properties of the record's material message.
class EngineMaterialNode : public EngineComponentNode {
public:
    // Used when the message names neither a precreated material nor a known shader.
    static constexpr const char* FallbackShader = "Quorvane/QuorvaneMobile-Character-CG";

    EngineMaterialNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    void Destroy(bool editorMode) override;
    const void* GetObject() const override { return material_.get(); }
    const char* NodeClassName() const override { return "EngineMaterialNode"; }

    const std::shared_ptr<engine::Material>& GetMaterial() const { return material_; }
    bool UsesPrecachedMaterial() const { return usePrecachedMaterial_; }
    // The built-in resource "Materials/" + name; null when there is none.
    static std::shared_ptr<engine::Material> GetPrecreatedMaterial(const std::string& name);

private:
    std::shared_ptr<engine::Material> material_;
    bool usePrecachedMaterial_ = false;
};

} // namespace qv
