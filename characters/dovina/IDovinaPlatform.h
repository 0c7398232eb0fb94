#pragma once
// The avatar platform's kit as the actor sees it: the metadata parser, the character loader, the
// base model's name, materials and default humanoid description, and the internal bundle's
// materials. The platform side implements it and installs it through DovinaPlatform.
#include "engine/Avatar.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Material;
class Object;
} // namespace engine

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

    // The name of the kit's base model (DovinaInitializer.BaseModel), the first bone of its
    // humanoid skeleton.
    virtual std::string BaseModelName() const = 0;
    // The kit's default humanoid description (DovinaCustomAvatarBuilder.CreateDefaultHumanDescription).
    virtual engine::HumanDescription CreateDefaultHumanDescription() const = 0;

    using MaterialsLoaded = std::function<void(bool loaded, std::vector<std::shared_ptr<engine::Material>> materials)>;
    // Requests the kit's internal bundle ("DOVINA-INTERNAL", shared by all requests) and answers,
    // in a later frame or at once, with all its materials; loaded false when it cannot be had.
    virtual void LoadInternalBundleMaterials(MaterialsLoaded done) = 0;
    // The materials of the base model's resources (DovinaInitializer.BASE_MODEL_RESOURCE), which
    // live as long as the kit.
    virtual std::vector<engine::Material*> BaseModelMaterials() = 0;
};

} // namespace qv
