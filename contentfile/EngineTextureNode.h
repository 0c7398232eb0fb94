#pragma once
#include <memory>

#include "contentfile/EngineNodeBase.h"

namespace engine {
class Texture2D;
}

namespace qv {

// Texel formats of texture records.
enum class TextureDataFormat : std::int32_t { PVRTC4BPP = 1, RGB32 = 2, RGB24 = 3, ASTC6X6 = 4 };

// A texture made from the raw texels of its record (mip level 0, no header), for a material's texture
// property or a named field. Metadata: JSON "width", "height", "textureFormat" and, optionally, "fieldName".
class EngineTextureNode : public EngineComponentNode {
public:
    // Sides beyond this mark a damaged record.
    static constexpr int MaxSide = 16384;

    EngineTextureNode(std::string name, QCFResourceType kind, std::uint32_t referenceID);
    void Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase* parentNode, const ResponsePtr& resourceResponse,
                     PostInstallActions& postInstallActions, bool optimizedLoad) override;
    // The texture only: children of a texture node are not its to destroy.
    void Destroy(bool editorMode) override;
    const void* GetObject() const override { return texture_.get(); }
    const char* NodeClassName() const override { return "EngineTextureNode"; }

    const std::shared_ptr<engine::Texture2D>& GetTexture() const { return texture_; }

private:
    std::shared_ptr<engine::Texture2D> texture_;
};

} // namespace qv
