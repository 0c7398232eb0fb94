#pragma once
// What choosing an instruction's animation metadata needs of the content catalogue and the
// animation metadata database. Those subsystems provide one implementation at start-up.
#include "animation/MetaInfoItem.h"

#include <memory>
#include <optional>
#include <string>

namespace qv {

class IAnimationMetaDataLookup {
public:
    virtual ~IAnimationMetaDataLookup() = default;
    // The stance of a scene's location; none when the catalogue has no such scene or the scene no
    // such location (location ids compare ignoring case).
    virtual std::optional<std::string> LocationStance(const std::string& sceneId, const std::string& locationId) = 0;
    // The record for an instruction type, an action id and a stance, or none.
    virtual std::shared_ptr<const MetaInfoItem> GetMeta(const std::string& type, const std::string& actionId,
                                                        const std::string& stance) = 0;

    // The provided lookup, or nullptr before start-up provides one.
    static IAnimationMetaDataLookup* Current();
    static void Provide(IAnimationMetaDataLookup* lookup);
};

} // namespace qv
