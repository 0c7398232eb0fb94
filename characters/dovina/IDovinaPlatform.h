#pragma once
// The avatar platform's kit as the actor sees it: the metadata parser and the character loader.
// The platform side implements it and installs it through DovinaPlatform.
#include <memory>
#include <string>

namespace engine {
class Object;
}

namespace qv {

class IDovinaCharacterLoader;
class IDovinaMetadata;

class IDovinaPlatform {
public:
    virtual ~IDovinaPlatform() = default;
    // A new default metadata with the text mapped onto it, every property dirty; null when the
    // text does not map.
    virtual std::shared_ptr<IDovinaMetadata> ParseMetadata(const std::string& text) = 0;
    // Adds the kit's loader fed with the metadata (null: it has none) to the host; it starts
    // loading when the engine starts it. Never null.
    virtual IDovinaCharacterLoader* AddCharacterLoader(engine::Object& host, std::shared_ptr<IDovinaMetadata> metadata) = 0;
};

} // namespace qv
