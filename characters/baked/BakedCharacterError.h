#pragma once
// A baked character that cannot be assembled from its file.
#include <stdexcept>

namespace qv {

class BakedCharacterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace qv
