#pragma once
// The pool of background extras: the catalogue's extras grouped by their bias, and the pick of an
// unused extra for each extra location of a scene. Main thread only.
#include "engine/Vector2.h"

#include <functional>
#include <string>
#include <vector>

namespace qv {

class ActorContent;
class LocationContent;

class ExtraCharacterDatabase {
public:
    // The largest distance (exclusive) between an extra's bias and a group's mean for it to join.
    static constexpr float BiasThreshold = 0.3f;

    struct ExtraBiasGroup {
        engine::Vector2 Bias;
        std::vector<ActorContent*> ExtraCharacters; // sorted by id
        engine::Vector2 totalBias;

        void AddExtra(ActorContent* actor);
        void Sort();
        static bool CompareExtraIDs(const ActorContent* first, const ActorContent* second);
    };

    // Every actor record of the catalogue, in the catalogue's order.
    using ActorSource = std::function<std::vector<ActorContent*>()>;

    ExtraCharacterDatabase() = default;
    explicit ExtraCharacterDatabase(ActorSource source) : source_(std::move(source)) {}

    // Rebuilds the groups from the catalogue.
    void LoadExtras();
    void LoadExtras(const std::vector<ActorContent*>& actors);
    // An extra not yet in `used` for the location (appended to `used`), or null.
    ActorContent* GetExtra(LocationContent& location, std::vector<std::string>& used);
    const std::vector<ExtraBiasGroup>& GetGroups() const { return extraCharacterGroups; }
    bool ExtrasLoaded() const { return extrasLoaded; }

private:
    ActorSource source_;
    std::vector<ExtraBiasGroup> extraCharacterGroups;
    bool extrasLoaded = false;
};

} // namespace qv
