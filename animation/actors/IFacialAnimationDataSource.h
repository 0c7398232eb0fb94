#pragma once
// Where the facial animation database gets its stored records: the facial-animation content when
// it is loaded, or anything else that can hand over the lists.
#include "animation/actors/FacialAnimationData.h"

#include <memory>
#include <string_view>
#include <vector>

namespace qv {

class IFacialAnimationDataSource {
public:
    using RecordList = std::vector<std::shared_ptr<const FacialAnimationData>>;

    virtual ~IFacialAnimationDataSource() = default;
    // The records of one stored list, in stored order; the lists are "dialogueDatabase",
    // "idleDatabase", "ccDatabase", "actionDatabase" and "extraDatabase". An unknown or missing
    // list is empty.
    virtual RecordList ReadList(std::string_view listName) const = 0;
};

} // namespace qv
