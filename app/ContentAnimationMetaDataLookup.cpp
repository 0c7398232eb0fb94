/*
 * Answers two lookups from global instances, a location's stance from the content catalogue and an
 * animation record from the AnimationMetaDatabase, with an empty result when a step on the way
 * finds nothing.
 */
#include "app/ContentAnimationMetaDataLookup.h"

#include "animation/AnimationMetaDatabase.h"
#include "content/SceneContent.h"
#include "host/startup/ContentServiceProvider.h"
#include "host/startup/IContentManager.h"

namespace qv {

std::optional<std::string> ContentAnimationMetaDataLookup::LocationStance(const std::string& sceneId,
                                                                          const std::string& locationId) {
    IContentManager<ContentBase>* catalogue = ContentServiceProvider::ContentDatabase();
    if (!catalogue) return std::nullopt;
    // An unknown id and an id of content that is not a scene end alike: dynamic_cast gives null
    // for both, and the lookup returns nullopt, which stays distinct from a location whose stance
    // is empty.
    const auto* scene = dynamic_cast<const SceneContent*>(catalogue->GetContentData(sceneId));
    const LocationContent* location = scene ? scene->GetLocation(locationId) : nullptr;
    if (!location) return std::nullopt;
    return location->Stance;
}

std::shared_ptr<const MetaInfoItem> ContentAnimationMetaDataLookup::GetMeta(const std::string& type, const std::string& actionId,
                                                                            const std::string& stance) {
    AnimationMetaDatabase* database = AnimationMetaDatabase::Instance();
    const MetaInfoItem* item = database ? database->GetMeta(type, actionId, stance) : nullptr;
    if (!item) return nullptr;
    return std::make_shared<const MetaInfoItem>(*item);
}

} // namespace qv
