#pragma once
// Where the animation metadata database gets its stored records: the animation-metadata content
// when it is loaded, or anything else that can hand over the lists.
#include "animation/MetaInfoItem.h"

#include <string_view>
#include <vector>

namespace qv {

class IAnimationMetaDataSource {
public:
    virtual ~IAnimationMetaDataSource() = default;
    // The records of one stored list, in stored order; the lists are "dialogueDatabase",
    // "listenDatabase", "idleDatabase", "actionDatabase", "ccDatabase" and "extraDatabase".
    // An unknown or missing list is empty.
    virtual std::vector<MetaInfoItem> ReadList(std::string_view listName) const = 0;
};

} // namespace qv
