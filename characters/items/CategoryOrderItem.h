#pragma once
// One view of the creator page: its name, how the page shows it and the item categories in it.
#include <cstdint>
#include <string>
#include <vector>

namespace qv {

enum class CategoryDisplayType : std::int32_t {
    Normal = 0,
    Stacked = 1,
    Hidden = 2,
};

struct CategoryOrderItem {
    CategoryOrderItem(std::string name, CategoryDisplayType displayType = CategoryDisplayType::Normal,
                      std::vector<std::string> categories = {})
        : Name(std::move(name)), DisplayType(displayType), Categories(std::move(categories)) {}

    std::string Name;
    CategoryDisplayType DisplayType = CategoryDisplayType::Normal;
    std::vector<std::string> Categories;

    // Views are the same view when their names are.
    bool operator==(const CategoryOrderItem& other) const { return Name == other.Name; }
};

} // namespace qv
