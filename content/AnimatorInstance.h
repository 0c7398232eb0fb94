#pragma once
// A live animator controller and the asset archive it came from.
#include "content/ContentInstance.h"
#include "engine/AnimatorController.h"
#include "engine/AssetArchive.h"

#include <memory>

namespace qv {

class AnimatorInstance : public ContentInstance {
public:
    AnimatorInstance(engine::AssetArchivePtr bundle, std::shared_ptr<const engine::AnimatorController> controller,
                     ResourceType type);

    std::shared_ptr<const engine::AnimatorController> AnimatorController;
    engine::AssetArchivePtr Bundle;

    bool IsActive() const override { return false; }
    // Drops the controller, then unloads the archive with every object loaded from it.
    void Destroy() override;
};

} // namespace qv
