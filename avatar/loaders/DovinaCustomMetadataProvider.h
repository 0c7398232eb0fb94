#pragma once
// A description put together by hand: from the platform's answer for a hash, else a default
// description text, then overridden by the listed properties (an engine object, texture or
// platform content each, or a content id). Also the rule both custom sources use to turn an
// asset into a property value: content by its path, anything else through the in-memory asset
// cache under the flag's name and the asset's instance number, as "$" and that key.
#include "avatarclient/metadata/DovinaMetadata.h"
#include "engine/Color.h"
#include "engine/Ref.h"
#include "engine/Routine.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {
class Object;
class Texture;
}

namespace qv {

class IDovinaContent;

class DovinaCustomMetadataProvider {
public:
    // One of these, or nothing.
    struct CustomAsset {
        engine::Ref<engine::Object> object;
        engine::Ref<engine::Texture> texture;
        std::shared_ptr<const IDovinaContent> content;
        bool IsSet() const;
        bool operator==(const CustomAsset& other) const;
    };
    struct CustomProperty {
        DovinaPropertyFlag flag = DovinaPropertyFlag::None;
        bool active = false;
        CustomAsset asset;
        std::string assetId;
        engine::Color color{1, 1, 1, 1};
    };
    using MetadataCallback = std::function<void(std::unique_ptr<DovinaMetadata>)>;

    std::vector<CustomProperty> allProperties;
    bool isBeta = false;
    std::string Hashcode;
    std::optional<std::string> DefaultMetadata;
    std::optional<std::string> Deformations;

    // The API host of the platform's test environment, used for isBeta; empty: none configured.
    static const std::string& BETA_HOST();
    static void SetBetaHost(std::string host);

    engine::Routine LoadMetadata(MetadataCallback callback) const;

    // The value a property takes for the asset; removing a cached one when there is none.
    static void SetAssetValue(DovinaMetadata& metadata, DovinaPropertyFlag flag, const CustomAsset& asset);
    // The text of the "character" member of the user endpoint's answer (a text, or an object
    // written out); empty, with the answer logged, when it has none.
    static std::string CharacterText(const std::string& answer);
    // Sends the user request for the hash to the host and waits for it (time-out bounded); the
    // answer's text, or empty.
    static engine::Routine FetchCharacter(std::string host, std::string hash, std::shared_ptr<std::string> text);
};

} // namespace qv
