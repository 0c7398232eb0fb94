/*
 * Reads the chosen filter from an instruction and writes it out as JSON beside the list of
 * choices. The list and the selection's display name both come from one mapping table, so an entry
 * added there shows up in both.
 */
#include "staging/FilterOptions.h"

#include "staging/DocumentTypeId.h"

namespace qv {

namespace {

engine::Json Entry(FilterType type, const std::string& name) {
    return engine::Json{{"id", static_cast<int>(type)}, {"name", name}};
}

} // namespace

// Built on the first call, then shared by reference. None has to stay first, because
// SerializeToJObject takes the front name as the name of None.
const std::vector<std::pair<FilterType, std::string>>& FilterOptions::niceNameMapping() {
    static const std::vector<std::pair<FilterType, std::string>> mapping = {
        {FilterType::None, "None"},           {FilterType::Default, "Default"}, {FilterType::BlackAndWhite, "Black and White"},
        {FilterType::Sepia, "Sepia"},         {FilterType::Blur, "Blur"},       {FilterType::Bloom, "Bloom"},
        {FilterType::Seventies, "Seventies"}, {FilterType::Vignette, "Vignette"},
    };
    return mapping;
}

FilterOptions::FilterOptions(const engine::Json& filterParam) {
    if (!filterParam.is_object()) return;
    auto id = filterParam.find("id");
    if (id == filterParam.end()) return;
    // The number is stored without a range check: an id of 42 stays 42 here and matches no table
    // entry later.
    if (const std::optional<int> type = DocumentTypeId(*id)) selectedFilter = static_cast<FilterType>(*type);
}

engine::Json FilterOptions::SerializeToJObject() const {
    engine::Json filters = engine::Json::array();
    // Kept when the loop below finds no match, so the output has a selection for any stored id.
    engine::Json selected = Entry(FilterType::None, niceNameMapping().front().second);
    for (const auto& [type, name] : niceNameMapping()) {
        filters.push_back(Entry(type, name));
        if (type == selectedFilter) selected = Entry(type, name);
    }
    engine::Json result = engine::Json::object();
    result["filters"] = std::move(filters);
    result["selectedFilter"] = std::move(selected);
    return result;
}

} // namespace qv
