#pragma once
// Once per run, the first actor whose loader gets the kit's internal bundle copies the settings of
// its materials onto the base model's materials of the same name (shader, keywords, the values it
// sets; the base keeps the rest).
#include "engine/Component.h"
#include "engine/Routine.h"

#include <memory>
#include <vector>

namespace engine {
class Material;
}

namespace qv {

class IDovinaPlatform;

class DovinaResourceLoader : public engine::Component {
public:
    // How long the bundle may take before this actor gives up (the next one tries again).
    static constexpr double BUNDLE_TIMEOUT_SECONDS = 60.0;

    inline static bool _isInitialized = false;

    void Start() override;
    // The copy itself: every base material with a shader takes the first bundle material of its
    // name, ignoring case; others stay as they are.
    static void UpdateBaseMaterials(const std::vector<engine::Material*>& baseMaterials,
                                    const std::vector<std::shared_ptr<engine::Material>>& bundleMaterials);

private:
    engine::Routine LoadInternalBundle();
};

} // namespace qv
