#pragma once
// The asset request's decoder of makeup sets and eyes, which the program installs. An eye's lens
// material is a copy of the base model's material "eye" (none: the eye is refused).
#include "avatarclient/requests/DovinaAssetRequest.h"

#include <functional>
#include <memory>
#include <span>

namespace engine {
class Material;
class Object;
}

namespace qv {

class DovinaDisposableAssetDecoder {
public:
    using EyeMaterialSource = std::function<const engine::Material*()>;

    static std::shared_ptr<IDovinaDisposableAsset> Decode(DovinaAssetRequest::AssetType type, std::span<const std::uint8_t> bytes);
    // Installs Decode with the source of the default eye material.
    static void Install(EyeMaterialSource eyeMaterial);
    // The material named "eye" (any case) of the renderers at or under the object.
    static const engine::Material* FindEyeMaterial(const engine::Object* baseModel);
};

} // namespace qv
