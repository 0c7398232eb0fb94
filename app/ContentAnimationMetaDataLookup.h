#pragma once
// The animation metadata an instruction needs, from the published content catalogue (the stance
// of a scene's location) and the animation metadata database the content loads.
#include "manuscript/IAnimationMetaDataLookup.h"

namespace qv {

class ContentAnimationMetaDataLookup : public IAnimationMetaDataLookup {
public:
    std::optional<std::string> LocationStance(const std::string& sceneId, const std::string& locationId) override;
    // A copy of the database's record, so that it outlives a reload of the lists.
    std::shared_ptr<const MetaInfoItem> GetMeta(const std::string& type, const std::string& actionId,
                                                const std::string& stance) override;
};

} // namespace qv
