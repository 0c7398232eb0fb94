#pragma once
// A skeleton source for tests and tools without the creator item catalogue: the built-in figures'
// tree ("Transform" down) as a look places it, with an animator on the human avatar the figures
// use, so files written by CustomCharacterWriter for that look stand as written.
#include "characters/baked/IBakedSkeletonSource.h"
#include "tools/builtin_content/HumanoidActor.h"

namespace qv::tools {

class HumanoidSkeletonSource : public IBakedSkeletonSource {
public:
    explicit HumanoidSkeletonSource(ActorLook look);

    int made = 0;
    int released = 0;

    std::optional<Skeleton> CreateSkeleton(engine::Scene& scene, const std::string& skeletonId) override;

private:
    ActorLook look_;
};

} // namespace qv::tools
