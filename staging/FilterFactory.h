#pragma once
// Makes the filter action of a filter id and switches a manuscript's filters off.
#include "manuscript/FilterActionBase.h"

#include "engine/Json.h"

#include <memory>
#include <optional>
#include <string>

namespace qv {

class FilterFactory {
public:
    // The post-processing kinds get their volume from the provided volume source. An id outside
    // the table gives a filter that keeps the one in force.
    static std::unique_ptr<FilterActionBase> GetFilterActionByType(int type);
    // From an instruction's "filter" parameter: its "id", or a filter that keeps the one in force
    // when there is no such object.
    static std::unique_ptr<FilterActionBase> GetFilterAction(const engine::Json& filter);
    // Every action off, in list order.
    static void Reset(const FilterActionList& filters);

    // The volume a filter id switches; none for the kinds without one.
    static std::optional<std::string> VolumeNameOf(int type);
};

} // namespace qv
