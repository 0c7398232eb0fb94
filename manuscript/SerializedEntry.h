#pragma once
// One element of a manuscript's instruction list: the instruction's JSON object (shared, not
// copied), its position when the entry was made, and whether it was the selected one when the
// list was read.
#include "engine/Json.h"

#include <cstdint>
#include <memory>

namespace qv {

struct SerializedEntry {
    std::shared_ptr<engine::Json> jToken;
    std::int32_t index = 0;
    bool Selected = false;
};

} // namespace qv
