#pragma once
// The baked characters' skeletons from the creator item catalogue: a copy of the skeleton item's
// tree with its animator, its bone table naming the copy's transforms. Main thread only.
#include "characters/baked/IBakedSkeletonSource.h"
#include "engine/Ref.h"

namespace qv {

class CharacterItemManager;

class CatalogueSkeletonSource : public IBakedSkeletonSource {
public:
    // The catalogue published as the creator's content database, looked up at each call.
    CatalogueSkeletonSource() = default;
    explicit CatalogueSkeletonSource(CharacterItemManager& catalogue);

    // None when the catalogue is gone, lacks the id, or the item has no tree. The scene is the
    // catalogue's own.
    std::optional<Skeleton> CreateSkeleton(engine::Scene& scene, const std::string& skeletonId) override;

private:
    CharacterItemManager* Catalogue() const;

    bool fixed_ = false;
    engine::Ref<CharacterItemManager> catalogue_;
};

} // namespace qv
