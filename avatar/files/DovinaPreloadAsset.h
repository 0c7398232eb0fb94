#pragma once
// What the kit reads from a worn-item template before wearing it: its extra values (from the
// object's own "DovinaExtraValue" sprite) and the properties wearing it empties (its direct
// children named "EXCLUDE_" and a property name or number, in any case).
#include "avatar/files/DovinaExtraValue.h"
#include "avatarclient/requests/IDovinaPreloadAsset.h"
#include "engine/Ref.h"

#include <optional>
#include <vector>

namespace engine {
class Object;
}

namespace qv {

class DovinaPreloadAsset : public IDovinaPreloadAsset {
public:
    explicit DovinaPreloadAsset(engine::Object& sceneObject) : sceneObject_(&sceneObject) {}
    // Throws DovinaExtraValue::FormatError for extra values that do not read.
    void Initialize();
    const std::vector<DovinaPropertyFlag>* ExcludeProperties() const override {
        return excludeProperties ? &*excludeProperties : nullptr;
    }

    std::optional<DovinaExtraValue::SerializedValue> extraValue;
    std::optional<std::vector<DovinaPropertyFlag>> excludeProperties;

private:
    engine::Ref<engine::Object> sceneObject_;
};

} // namespace qv
