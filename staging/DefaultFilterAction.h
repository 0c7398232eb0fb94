#pragma once
// The normal look: as an override it switches the filter in force off and shows the picture
// unfiltered.
#include "manuscript/FilterActionBase.h"

namespace qv {

class DefaultFilterAction : public FilterActionBase {
public:
    void Apply() override {}
    void Reset() override {}
    std::unique_ptr<FilterActionBase> Clone() const override { return std::make_unique<DefaultFilterAction>(); }
    void Initialize() override {}
};

} // namespace qv
