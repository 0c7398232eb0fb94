#pragma once
// The asset request's types that the metadata already needs: the asset kinds, the reference-counted
// result, and the preload information of a loaded template object. Loading itself comes with the
// asset pipeline; until then results are made by whoever fetched the asset.
#include "avatarclient/DovinaEngineAsset.h"
#include "avatarclient/IDovinaDisposableAsset.h"
#include "avatarclient/IDovinaPreloadAsset.h"
#include "engine/HandleTable.h"
#include "engine/Ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <variant>
#include <vector>

namespace engine {
class Object;
class Texture;
}

namespace qv {

class DovinaAssetRequest {
public:
    enum class AssetType : std::int32_t {
        Bytes = 0,
        TextureWithChunk = 1,
        Texture = 2,
        HalfTexture = 3,
        QuadTexture = 4,
        TemplateObject = 5,
        Animation = 6,
        Eye = 7,
        MakeupSet = 8,
        BaseModel = 9,
    };

    struct RequestResult {
        std::variant<std::monostate, DovinaEngineAsset, std::vector<std::uint8_t>, std::shared_ptr<IDovinaDisposableAsset>>
            asset;
        bool CanRelease = true;
        std::int32_t referenceCount = 1;
        std::vector<std::function<void()>> Destroy;

        const DovinaEngineAsset* EngineAsset() const { return std::get_if<DovinaEngineAsset>(&asset); }
        // The template object when the asset is one and still alive.
        engine::Object* LiveObject() const {
            const auto* engineAsset = EngineAsset();
            return engineAsset ? engineAsset->object.Get() : nullptr;
        }
    };

    using PreloadFactory = std::function<std::shared_ptr<IDovinaPreloadAsset>(engine::Object&)>;

    // Paths of the file, address and asset-server kinds are read as bundles for these types.
    static bool IsAssetBundle(AssetType type) { return type == AssetType::TemplateObject || type == AssetType::BaseModel; }

    // The preload information of a template object, built once per object by the installed factory.
    static std::shared_ptr<IDovinaPreloadAsset> EnsurePreloadAsset(engine::Object& object);
    static void RemovePreloadAsset(engine::Object& object);
    static void SetPreloadFactory(PreloadFactory factory);
    static bool HasPreloadFactory();

private:
    struct HandleHash {
        std::size_t operator()(const engine::HandleId& id) const noexcept {
            return (static_cast<std::size_t>(id.generation) << 32) ^ id.slot;
        }
    };
    struct HandleEqual {
        bool operator()(const engine::HandleId& a, const engine::HandleId& b) const noexcept {
            return a.slot == b.slot && a.generation == b.generation;
        }
    };
    static std::unordered_map<engine::HandleId, std::shared_ptr<IDovinaPreloadAsset>, HandleHash, HandleEqual>& PreloadAssets();
    static PreloadFactory& Factory();
};

using DovinaRequestResult = DovinaAssetRequest::RequestResult;

} // namespace qv
