#pragma once
// The filter choices sent to the editor page with an instruction: every filter, and the chosen one.
#include "staging/FilterType.h"

#include "engine/Json.h"

#include <string>
#include <utility>
#include <vector>

namespace qv {

class FilterOptions {
public:
    explicit FilterOptions(FilterType filter) : selectedFilter(filter) {}
    // From an instruction's "filter" parameter: its "id", or None without one.
    explicit FilterOptions(const engine::Json& filterParam);

    FilterType SelectedFilter() const { return selectedFilter; }
    void SetSelectedFilter(FilterType filter) { selectedFilter = filter; }

    // {"filters": [{"id", "name"} for all eight, None first], "selectedFilter": {"id", "name"}}.
    // An id outside the table behaves as None and is shown as None.
    engine::Json SerializeToJObject() const;

    // Filter type to display name, in table order.
    static const std::vector<std::pair<FilterType, std::string>>& niceNameMapping();

private:
    FilterType selectedFilter = FilterType::None;
};

} // namespace qv
