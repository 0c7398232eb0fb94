/*
 * Picks the filter in force before an index and switches from it to the next one.
 */
#include "manuscript/FilterActionBase.h"

#include <algorithm>

namespace qv {

FilterActionBase* FilterActionBase::GetLastOverride(const FilterActionList& filters, std::size_t currentIndex) {
    // Index 3 tests 2, 1, 0; an empty list tests nothing.
    for (std::size_t i = std::min(currentIndex, filters.size()); i-- > 0;) {
        if (filters[i] && filters[i]->IsOverride()) return filters[i].get();
    }
    return nullptr;
}

void FilterActionBase::ToggleFilterIfNeeded(FilterActionBase* previous, FilterActionBase* current) {
    if (current == nullptr || !current->IsOverride()) return;
    if (previous != nullptr) previous->Reset();
    current->Apply();
}

} // namespace qv
