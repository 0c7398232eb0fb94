/*
 * Fixes the precision at two decimals: 1.25 gives 1 and 25.
 */
#pragma once
#include "host/helpers/FractionalNumber.h"

namespace qv {

class NumberConversions {
public:
    static FractionalNumber Float2FractionalNumber(float x) { return FractionalNumber(x, 100); }
};

} // namespace qv
