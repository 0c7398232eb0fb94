/*
 * Sorts the extras into groups of similar bias and draws from them for a location. LoadExtras
 * rebuilds the groups, and their order matters afterwards, since GetExtra pairs a location's
 * weight i with group i. The groups point to actor records they do not own, so the records must
 * outlive them or LoadExtras must run again.
 */
#include "content/ExtraCharacterDatabase.h"

#include "content/ActorContent.h"
#include "content/LocationContent.h"
#include "engine/Random.h"

#include <algorithm>
#include <cmath>

namespace qv {
namespace {

bool Used(const std::vector<std::string>& used, const std::string& id) {
    return std::find(used.begin(), used.end(), id) != used.end();
}

} // namespace

bool ExtraCharacterDatabase::ExtraBiasGroup::CompareExtraIDs(const ActorContent* first, const ActorContent* second) {
    return first->ID < second->ID;
}

void ExtraCharacterDatabase::ExtraBiasGroup::Sort() {
    std::stable_sort(ExtraCharacters.begin(), ExtraCharacters.end(), CompareExtraIDs);
}

void ExtraCharacterDatabase::ExtraBiasGroup::AddExtra(ActorContent* actor) {
    ExtraCharacters.push_back(actor);
    Sort();
    // The sum is kept so that the mean can be renewed without visiting all members. Biases (0, 0)
    // and (0.2, 0) give the mean (0.1, 0); an extra at (0.38, 0) is 0.28 away and still joins,
    // though it lies 0.38 from the first.
    totalBias = {totalBias.x + actor->ExtraBias.x, totalBias.y + actor->ExtraBias.y};
    const float count = static_cast<float>(ExtraCharacters.size());
    Bias = {totalBias.x / count, totalBias.y / count};
}

void ExtraCharacterDatabase::LoadExtras() { LoadExtras(source_ ? source_() : std::vector<ActorContent*>{}); }

void ExtraCharacterDatabase::LoadExtras(const std::vector<ActorContent*>& actors) {
    std::vector<ActorContent*> extras;
    for (ActorContent* actor : actors) {
        if (actor && actor->IsExtraCharacter) extras.push_back(actor);
    }
    extrasLoaded = !extras.empty();
    extraCharacterGroups.clear();
    for (ActorContent* extra : extras) {
        ExtraBiasGroup* target = nullptr;
        for (ExtraBiasGroup& group : extraCharacterGroups) {
            const float dx = group.Bias.x - extra->ExtraBias.x;
            const float dy = group.Bias.y - extra->ExtraBias.y;
            // The first group near enough wins, not the nearest one, so the grouping depends on
            // the order of the actors.
            if (std::sqrt(dx * dx + dy * dy) < BiasThreshold) {
                target = &group;
                break;
            }
        }
        // The pointer is used before the next emplace_back, which may move the groups in memory.
        if (!target) target = &extraCharacterGroups.emplace_back();
        target->AddExtra(extra);
    }
}

ActorContent* ExtraCharacterDatabase::GetExtra(LocationContent& location, std::vector<std::string>& used) {
    // The extra named by the location comes before any draw, provided it is not used yet.
    for (const ExtraBiasGroup& group : extraCharacterGroups) {
        for (ActorContent* extra : group.ExtraCharacters) {
            if (!Used(used, extra->ID) && extra->ID == location.ExtraID) {
                used.push_back(extra->ID);
                return extra;
            }
        }
    }
    auto& weights = location.LocationWeights.weights;
    float budget = location.LocationWeights.totalWeight;
    std::size_t drawn = 0;
    // Each pass zeroes one group's weight, so the loop ends after at most one pass per group.
    for (std::size_t pass = 0; budget > 0.000001f && pass <= weights.size(); ++pass) {
        // Weighted draw: with weights 2, 1, 1 and r = 2.5 the sums run 2, 3, so group 1 is drawn.
        // If all its extras are used, its weight becomes 0 and the budget 3, and the next pass
        // draws between groups 0 and 2.
        const float r = engine::Random::Range(0.0f, budget);
        float sum = 0.0f;
        for (std::size_t i = 0; i < weights.size(); ++i) {
            sum += weights[i];
            // The strict comparison keeps a group of weight zero from being drawn, as it does not
            // raise the sum.
            if (r < sum) {
                drawn = i;
                break;
            }
        }
        ActorContent* candidate = nullptr;
        if (drawn < extraCharacterGroups.size()) {
            for (ActorContent* extra : extraCharacterGroups[drawn].ExtraCharacters) {
                if (!Used(used, extra->ID)) {
                    candidate = extra;
                    used.push_back(extra->ID);
                    break;
                }
            }
        }
        if (drawn < weights.size()) {
            budget -= weights[drawn];
            weights[drawn] = 0.0f;
        }
        if (candidate) return candidate;
    }
    return nullptr;
}

} // namespace qv
