#pragma once
// No filter of its own: the filter in force stays.
#include "manuscript/FilterActionBase.h"

namespace qv {

class NoneFilterAction : public FilterActionBase {
public:
    void Apply() override {}
    void Reset() override {}
    std::unique_ptr<FilterActionBase> Clone() const override { return std::make_unique<NoneFilterAction>(); }
    bool IsOverride() const override { return false; }
    void Initialize() override {}
};

} // namespace qv
