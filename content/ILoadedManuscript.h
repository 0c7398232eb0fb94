#pragma once
// What a manuscript's load record needs of the manuscript it loads; the manuscript implements it.
#include "engine/Json.h"

namespace qv {

class ILoadedManuscript {
public:
    // The page form of the manuscript's instructions.
    virtual engine::Json SerializeInstructions() const = 0;

protected:
    virtual ~ILoadedManuscript() = default;
};

} // namespace qv
