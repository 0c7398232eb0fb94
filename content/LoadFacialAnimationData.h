#pragma once
// Loads the facial animation archive: its first asset becomes an object in the scene whose
// database component makes itself the single facial animation database. Reports no record.
#include "content/ContentBase.h"
#include "content/ContentLoadCommand.h"
#include "engine/AssetArchive.h"

#include <functional>

namespace engine {
class Object;
class Scene;
} // namespace engine

namespace qv {

class LoadFacialAnimationData : public ContentLoadCommand<ContentBase> {
public:
    // Makes the object of the archive's first asset; the animation subsystem builds on content, so
    // the program installs it.
    using Instantiator = std::function<engine::Object*(engine::Scene& scene, const engine::AssetArchive& archive)>;

    using ContentLoadCommand<ContentBase>::ContentLoadCommand;
    engine::Routine LoadContent() override;

    static void SetInstantiator(Instantiator instantiator);

private:
    static engine::Routine Run(LoadFacialAnimationData* self);
};

} // namespace qv
