#pragma once
// The image filter of one manuscript index. The manuscript keeps one per index in instruction
// order; a filter stays in force from the index that sets it until an index that sets another
// (an override). The on/off state lives in the renderer's volumes, not here.
#include <cstddef>
#include <memory>
#include <vector>

namespace qv {

class FilterActionBase;
using FilterActionList = std::vector<std::shared_ptr<FilterActionBase>>;

class FilterActionBase {
public:
    virtual ~FilterActionBase() = default;

    // Virtual operations, in slot order.
    virtual void Apply() = 0;
    virtual void Reset() = 0;
    virtual std::unique_ptr<FilterActionBase> Clone() const = 0;
    // An override replaces the filter in force.
    virtual bool IsOverride() const { return true; }
    virtual void Initialize() = 0;

    // The last override among positions 0 .. currentIndex - 1; none when there is none. An index
    // past the end counts as the list's length.
    static FilterActionBase* GetLastOverride(const FilterActionList& filters, std::size_t currentIndex);
    // When current is an override: previous (when there is one) off, then current on.
    static void ToggleFilterIfNeeded(FilterActionBase* previous, FilterActionBase* current);
};

} // namespace qv
