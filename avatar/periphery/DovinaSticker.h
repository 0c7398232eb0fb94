#pragma once
// A sticker: its artwork is a PNG whose private "dPTs" chunk holds a JSON record of the avatar's
// pose and face for it. Reading, writing and posing. Main thread only.
#include "avatar/periphery/IDovinaStickerContext.h"
#include "engine/Quaternion.h"
#include "engine/Vector3.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {
class Texture2D;
}

namespace qv {

class DovinaAssetRequest;

class DovinaSticker {
public:
    struct Decoration {
        std::string image;
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f, rotation = 0.0f;
    };

    std::string id;
    std::string name;
    std::vector<DovinaMetadata::BlendShapeItem> blendShapes;
    engine::Vector3 position = engine::Vector3::Zero();
    engine::Quaternion rotation = engine::Quaternion::Identity();
    std::vector<float> muscles;
    engine::Vector3 bodyPosition = engine::Vector3::Zero();
    engine::Quaternion bodyRotation = engine::Quaternion::Identity();
    std::string background;
    std::vector<Decoration> decorations;

    static const engine::Vector3 DefaultCameraPosition;
    static const engine::Quaternion DefaultCameraRotation;
    static constexpr const char* CACHE_CATEGORY = "stickers_cache";
    static constexpr const char* CHUNK_TYPE = "dPTs";
    // Bounds on what a record read from outside may hold.
    static constexpr std::size_t MaxJsonBytes = 1 << 20;
    static constexpr std::size_t MaxItems = 1024;
    static constexpr std::size_t MaxTextLength = 4096;

    // None for text that is not a record (wrong types, over the bounds, not JSON).
    static std::optional<DovinaSticker> FromJson(std::string_view json);
    std::string ToJson() const;

    // Waits on the PNG's bytes and decodes them once they are there.
    class Request {
    public:
        Request(std::string id, std::shared_ptr<DovinaAssetRequest> request, bool loadTexture);
        ~Request();
        Request(const Request&) = delete;
        Request& operator=(const Request&) = delete;

        bool keepWaiting() const;
        // Decodes once the asset request has finished; PngChunkError for bytes that are no PNG.
        void Ensure();
        // Decoding first if needed; null when there is none.
        const DovinaSticker* Sticker();
        engine::Texture2D* StickerTexture();
        // The artwork, handed over to the caller.
        std::unique_ptr<engine::Texture2D> TakeStickerTexture();

        std::shared_ptr<DovinaAssetRequest> request;

    private:
        std::unique_ptr<DovinaSticker> _sticker;
        std::unique_ptr<engine::Texture2D> _stickerTexture;
        bool _loadTexture = false;
        std::string _id;
        bool decoded_ = false;
    };

    // Asks the asset layer for the bytes at the address; a malformed address gives a request that
    // has already failed (null asset request).
    static std::unique_ptr<Request> Load(const std::string& id, const std::string& url, bool loadTexture);
    // Empty when the texture cannot be encoded.
    static std::vector<std::uint8_t> EncodeWithDPTSChunk(const engine::Texture2D& texture, const std::string& json);
    // False (no texture, empty json) for no bytes or an image that does not decode.
    static bool DecodeWithDPTSChunk(const std::vector<std::uint8_t>* encodedPNG, std::unique_ptr<engine::Texture2D>& texture,
                                    std::string& json);
    static void ApplyPoseAndBlendShapes(IDovinaStickerContext& context, const DovinaSticker* sticker, bool poseOnly,
                                        bool applyRootTransform);
};

} // namespace qv
