#include "contentfile/EngineTextureNode.h"

#include <optional>
#include <span>

#include "contentfile/NodeAssets.h"
#include "contentfile/NodeMetadata.h"
#include "engine/Log.h"
#include "engine/Texture.h"

namespace qv {
namespace {

std::optional<engine::TextureFormat> FormatOf(std::int32_t value) {
    switch (static_cast<TextureDataFormat>(value)) {
        case TextureDataFormat::PVRTC4BPP: return engine::TextureFormat::PVRTC_RGBA4;
        case TextureDataFormat::RGB32: return engine::TextureFormat::RGBA32;
        // The texels are low dynamic range: an HDR format would read them wrongly.
        case TextureDataFormat::ASTC6X6: return engine::TextureFormat::ASTC_6x6;
        case TextureDataFormat::RGB24:
        default: return std::nullopt;
    }
}

} // namespace

EngineTextureNode::EngineTextureNode(std::string name, QCFResourceType, std::uint32_t referenceID)
    : EngineComponentNode(std::move(name), QCFResourceType::TEXTURE, referenceID) {}

void EngineTextureNode::Deserialize(const QCFDataBlocks& dataBlocks, EngineNodeBase*,
                                    const ResponsePtr& resourceResponse, PostInstallActions&, bool optimizedLoad) {
    if (isDeserialized_) return;
    const auto record = GetRecord(dataBlocks);
    if (!record) {
        if (resourceResponse) {
            if (ResourceResponse* answer = resourceResponse->CanHandle(referenceID_)) {
                answer->HandleTextureResponse(std::shared_ptr<engine::Texture2D>());
            }
        }
        return;
    }
    const engine::Json meta = ParseMetadata(*record, "texture");
    if (!meta.is_object()) Fail("texture metadata is not a JSON object");
    auto integer = [&](const char* key) -> std::int64_t {
        auto it = meta.find(key);
        if (it == meta.end() || !it->is_number_integer()) Fail(std::string("texture metadata has no integer \"") + key + "\"");
        return it->get<std::int64_t>();
    };
    const std::int64_t width = integer("width");
    const std::int64_t height = integer("height");
    const std::int64_t formatValue = integer("textureFormat");
    const bool hasField = nodemeta::Has(meta, "fieldName");
    const std::string fieldName = nodemeta::Text(meta, "fieldName");

    const bool in32 = formatValue == static_cast<std::int32_t>(formatValue);
    if (const auto format = in32 ? FormatOf(static_cast<std::int32_t>(formatValue)) : std::nullopt) {
        if (width < 1 || height < 1 || width > MaxSide || height > MaxSide) {
            Fail("texture of " + std::to_string(width) + " x " + std::to_string(height) + " texels");
        }
        const std::size_t need = engine::Texture2D::RawDataSize(*format, static_cast<int>(width), static_cast<int>(height), false);
        const auto& data = record->GetResourceData();
        const std::size_t size = data ? data->size() : 0;
        if (size < need) {
            Fail("texel data of " + std::to_string(size) + " bytes, " + std::to_string(need) + " needed for " +
                 std::to_string(width) + " x " + std::to_string(height));
        }
        texture_ = std::make_shared<engine::Texture2D>(static_cast<int>(width), static_cast<int>(height), *format, false);
        texture_->LoadRawTextureData(std::span<const std::uint8_t>(data->data(), need));
        // Compressed texels are never read back; the 32-bit ones stay readable unless the load is optimized.
        const bool release = engine::Texture2D::IsCompressed(*format) || optimizedLoad;
        texture_->Apply(false, release);
    } else {
        engine::Log::Warning(Describe() + ": texture format " + std::to_string(formatValue) + " is not loaded");
    }

    if (hasField) {
        StoreValue(resourceResponse, false, fieldName, texture_);
    } else if (resourceResponse) {
        if (ResourceResponse* answer = resourceResponse->CanHandle(referenceID_)) answer->HandleTextureResponse(texture_);
    }
    isDeserialized_ = true;
}

void EngineTextureNode::Destroy(bool editorMode) { nodeassets::ReleaseAsset(texture_, editorMode); }

} // namespace qv
